#pragma once
// Loaded libraries: LoadLibraryA/GetProcAddress/FreeLibrary on Windows, dlopen/dlsym/dlclose
// elsewhere. Names are ANSI byte strings.
#include <string>

namespace sys {

using TLibHandle = void*;

// The loaded library, or null when it cannot be loaded.
TLibHandle LoadDynLib(const std::string& FileName);
// The export of that exact name, or null when the library lacks it.
void* DynLibSymbol(TLibHandle Lib, const char* Name);
void FreeDynLib(TLibHandle Lib);

} // namespace sys
