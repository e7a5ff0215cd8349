#pragma once
// The one place where text changes encoding. Names and texts are UTF-8 inside the program; the
// Windows seam hands them to the wide-character functions as UTF-16. The system's ANSI code page
// is met only where an outside party speaks it (a plug-in's own texts).
#include <string>
#include <string_view>

namespace sys {

#ifdef _WIN32
// Ill-formed input (invalid UTF-8, unpaired surrogates) becomes U+FFFD: such a text names no
// file, so the system's own "not found" reports it.
std::wstring Utf8ToWide(std::string_view S);
std::string WideToUtf8(std::wstring_view S);
// The system's ANSI code page.
std::wstring AnsiToWide(std::string_view S);
// Characters the code page cannot hold become its default character.
std::string WideToAnsi(std::wstring_view S);
std::string Utf8ToAnsi(std::string_view S);
std::string AnsiToUtf8(std::string_view S);
// A message of unknown origin: UTF-8 when it is valid UTF-8, ANSI otherwise.
std::wstring MessageToWide(std::string_view S);
// A file or folder name for the wide file functions. A full path of MAX_PATH characters or more
// gets the "\\?\" form, which the system takes at any length even where long paths are not
// enabled for the process; shorter names pass as they are.
std::wstring FileNameToWide(std::string_view Name);
#endif

} // namespace sys
