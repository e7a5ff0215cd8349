#include "sys/DynLib.h"

#include <dlfcn.h>

namespace sys {

TLibHandle LoadDynLib(const std::string& FileName) {
    // A bare name would be searched on the library path only; Windows also looks in the current
    // folder, so make it relative to that.
    std::string name = FileName;
    if (!name.empty() && name.find('/') == std::string::npos) name = "./" + name;
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DynLibSymbol(TLibHandle Lib, const char* Name) {
    if (!Lib) return nullptr;
    return dlsym(Lib, Name);
}

void FreeDynLib(TLibHandle Lib) {
    if (Lib) dlclose(Lib);
}

} // namespace sys
