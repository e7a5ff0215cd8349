/*
 * Loads, queries and frees DLLs through the Windows loader, taking UTF-8 names as wide strings and
 * letting a null handle pass through lookup and release.
 */
#include "sys/DynLib.h"

#include <windows.h>

#include "sys/Text.h"

namespace sys {

TLibHandle LoadDynLib(const std::string& FileName) {
    return LoadLibraryW(FileNameToWide(FileName).c_str());
}

void* DynLibSymbol(TLibHandle Lib, const char* Name) {
    if (!Lib) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Lib), Name));
}

void FreeDynLib(TLibHandle Lib) {
    if (Lib) FreeLibrary(static_cast<HMODULE>(Lib));
}

} // namespace sys
