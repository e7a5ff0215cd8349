#pragma once
// Loaded libraries: LoadLibraryW/GetProcAddress/FreeLibrary on Windows, dlopen/dlsym/dlclose
// elsewhere. File names are UTF-8 on Windows.
#include <string>
#include <utility>

namespace sys {

using TLibHandle = void*;

// The loaded library, or null when it cannot be loaded.
TLibHandle LoadDynLib(const std::string& FileName);
// The export of that exact name, or null when the library lacks it.
void* DynLibSymbol(TLibHandle Lib, const char* Name);
void FreeDynLib(TLibHandle Lib);

// Owns one loaded library; the last owner unloads it.
class TDynLib {
public:
    TDynLib() = default;
    explicit TDynLib(const std::string& FileName) : FHandle(LoadDynLib(FileName)) {}
    ~TDynLib() { Reset(); }
    TDynLib(TDynLib&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
    TDynLib& operator=(TDynLib&& other) noexcept {
        if (this != &other) {
            Reset();
            FHandle = std::exchange(other.FHandle, nullptr);
        }
        return *this;
    }
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;

    TLibHandle Handle() const { return FHandle; }
    // Reads as the bare handle where the loader's routines take one.
    operator TLibHandle() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    // Null when the library is not loaded or lacks the export.
    void* Symbol(const char* Name) const { return DynLibSymbol(FHandle, Name); }
    void Reset() { FreeDynLib(std::exchange(FHandle, nullptr)); }
    // Gives the handle up without unloading the library.
    TLibHandle Release() { return std::exchange(FHandle, nullptr); }

private:
    TLibHandle FHandle = nullptr;
};

} // namespace sys
