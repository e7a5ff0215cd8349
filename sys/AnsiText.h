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

// Text with the ASCII letters made capitals (or small letters); every other byte as it is, so in
// UTF-8 every other character is left as it is.
inline std::string AsciiUpper(std::string Text) {
    for (char& c : Text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Text;
}
inline std::string AsciiLower(std::string Text) {
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

// Whether the last character of the UTF-8 Text is Delim.
bool EndsWithDelimiter(const std::string& Text, char Delim = '\\');

} // namespace sys
