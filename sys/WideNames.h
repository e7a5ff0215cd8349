#pragma once
// Names on their way to and from the system's wide-character calls (Windows only). Names are
// byte strings inside the program; this is where sys/ turns them into UTF-16 and back, in the
// names' own encoding.
#ifdef _WIN32
#include <string>
#include <string_view>

namespace sys {

std::wstring WideName(std::string_view Name);
std::string NarrowName(std::wstring_view Name);

} // namespace sys
#endif
