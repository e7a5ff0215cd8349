#pragma once
// The one place where text changes encoding (Windows only). Captions are UTF-8 in the source and
// go to the wide-character functions; file names are ANSI byte strings in the system's code page.
#include <string>
#include <string_view>

std::wstring Utf8ToWide(std::string_view S);
std::string WideToUtf8(std::wstring_view S);
std::wstring AnsiToWide(std::string_view S);
// Characters the code page cannot hold become its default character.
std::string WideToAnsi(std::wstring_view S);
std::string Utf8ToAnsi(std::string_view S);
std::string AnsiToUtf8(std::string_view S);
// A message of unknown origin: UTF-8 when it is valid UTF-8, ANSI otherwise (messages that carry a
// file name are ANSI).
std::wstring MessageToWide(std::string_view S);
