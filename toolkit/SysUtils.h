#pragma once
// The exception classes of the run-time library and the toolkit that the program raises or
// lets through. Each carries its message; the class tells what went wrong.
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

#define LM_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    }

LM_DECLARE_EXCEPTION(EOutOfMemory, Exception);
LM_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);
LM_DECLARE_EXCEPTION(EConvertError, Exception);
LM_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
LM_DECLARE_EXCEPTION(EInvalidOperation, Exception);
LM_DECLARE_EXCEPTION(EStreamError, Exception);
LM_DECLARE_EXCEPTION(EReadError, EStreamError);
LM_DECLARE_EXCEPTION(EWriteError, EStreamError);
LM_DECLARE_EXCEPTION(EFOpenError, EStreamError);
LM_DECLARE_EXCEPTION(EFCreateError, EStreamError);
