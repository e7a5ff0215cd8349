#pragma once
// ANSI byte strings in the Shift-JIS code page (932): file names, registry names, tool tips.
// A lead byte takes the next byte with it, and that trail byte (which may be 0x5C, the code of
// "\") is never a character of its own.
#include <string>

namespace sys {

// The first byte of a double-byte character.
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Whether the last character of Text is Delim, a character of its own and not the trail byte
// of a double-byte character such as 表 (0x95 0x5C).
bool EndsWithDelimiter(const std::string& Text, char Delim = '\\');

} // namespace sys
