#pragma once
// Byte-level helpers for the two encodings names meet: UTF-8, which the program holds names in,
// and the Shift-JIS code page (932) of the design's ANSI texts (a plug-in's, a locale's).
#include <string>

namespace sys {

// The first byte of a Shift-JIS double-byte character, whose trail byte (which may be 0x5C,
// the code of "\") is never a character of its own.
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Whether the last character of the UTF-8 Text is Delim.
bool EndsWithDelimiter(const std::string& Text, char Delim = '\\');

} // namespace sys
