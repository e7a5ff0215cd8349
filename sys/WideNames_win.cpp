#include "sys/WideNames.h"

#include <windows.h>

namespace sys {

// The names are in the system's code page, as the rest of sys/ hands them to the system.
std::wstring WideName(std::string_view Name) {
    if (Name.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_ACP, 0, Name.data(), static_cast<int>(Name.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, Name.data(), static_cast<int>(Name.size()), w.data(), n);
    return w;
}

std::string NarrowName(std::wstring_view Name) {
    if (Name.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, Name.data(), static_cast<int>(Name.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, Name.data(), static_cast<int>(Name.size()), s.data(), n,
                            nullptr, nullptr);
    return s;
}

} // namespace sys
