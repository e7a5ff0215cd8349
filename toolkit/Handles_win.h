#pragma once
// A kernel object handle (mutex, event, process, token, file) closed with CloseHandle when its
// owner goes (Windows only). Owners move and do not copy.
#include <windows.h>

#include <utility>

namespace tk {

class THandle {
public:
    THandle() = default;
    // Takes a handle as the system gives it: null and INVALID_HANDLE_VALUE both mean none.
    explicit THandle(HANDLE Handle) : FHandle(Handle == INVALID_HANDLE_VALUE ? nullptr : Handle) {}
    ~THandle() { Reset(); }
    THandle(THandle&& Other) noexcept : FHandle(std::exchange(Other.FHandle, nullptr)) {}
    THandle& operator=(THandle&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FHandle = std::exchange(Other.FHandle, nullptr);
        }
        return *this;
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    HANDLE Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    void Reset() {
        if (FHandle) CloseHandle(std::exchange(FHandle, nullptr));
    }

private:
    HANDLE FHandle = nullptr;
};

} // namespace tk
