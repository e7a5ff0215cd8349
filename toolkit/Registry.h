#pragma once
// The registry with the interface of an INI file: one key of the current user stands for the
// file, its subkeys for the sections, and every value is a string. Integers are stored as
// decimal text, booleans as "0" and "1".
#include <memory>
#include <string>
#include <vector>

#include "sys/Registry.h"
#include "toolkit/SysUtils.h"

LM_DECLARE_EXCEPTION(ERegistryException, Exception);

class TRegIniFile {
public:
    // Opens FileName (a key path) below Root, creating it when missing; raises
    // ERegistryException when that fails. Root must outlive this object.
    TRegIniFile(sys::TRegKey& Root, const std::string& FileName);
    // Over Key, already open as FileName (for reading only, say): nothing is made.
    TRegIniFile(std::unique_ptr<sys::TRegKey> Key, const std::string& FileName)
        : FFileName(FileName), FKey(std::move(Key)) {}
    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Each access opens its section and closes it again. A section or value that is missing
    // or cannot be read (access denied, ...) reads as the default; only a value of a type other
    // than a string raises ERegistryException.
    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default);
    // The default also when the text is no decimal integer of 32 bits.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
    // Any non-zero integer is true.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    bool ValueExists(const std::string& Section, const std::string& Ident);

    // Writing creates the section when missing; failures raise ERegistryException.
    void WriteString(const std::string& Section, const std::string& Ident,
                     const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    // Deletes the section with everything below it; a missing section is no error.
    void EraseSection(const std::string& Section);
    // The names of the section's values; none when the section is missing or unreadable.
    std::vector<std::string> ReadSection(const std::string& Section);
    // The section's own key, opened for reading; null when it is missing or unreadable.
    std::unique_ptr<sys::TRegKey> OpenSectionKey(const std::string& Section) {
        return OpenSection(Section, false);
    }

private:
    // Null when the section is missing.
    std::unique_ptr<sys::TRegKey> OpenSection(const std::string& Section, bool Create);
    // The value's data; false when the section or the value is missing, the registry error
    // for any other failure.
    bool QueryValue(const std::string& Section, const std::string& Ident, sys::TRegData& Data);
    // False when the value is missing; the text when it is a string.
    bool TryReadString(const std::string& Section, const std::string& Ident, std::string& Value);

    std::string FFileName;
    std::unique_ptr<sys::TRegKey> FKey;
};

// Reads one string value of an existing key without creating anything: empty when the key or
// the value is missing or cannot be read. Raises ERegistryException for a value that is not a
// string.
std::string ReadRegistryString(sys::TRegKey& Root, const std::string& KeyPath,
                               const std::string& Name);

namespace tk {
// A decimal integer of 32 bits with an optional sign, or false.
bool TryStrToInt(const std::string& Text, int& Value);
// The text of a string value (up to its first zero byte); false for a value of another type.
bool StringFromData(const sys::TRegData& Data, std::string& Text);
// How a read of a value of another type than a string fails.
[[noreturn]] void RaiseInvalidType(const std::string& Ident);
} // namespace tk
