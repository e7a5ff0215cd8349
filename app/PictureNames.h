#pragma once
// Picture file names: upper-casing that leaves Shift-JIS double-byte characters alone, and the
// extension tests that choose a decoder.
#include <string>

// True when the two bytes form a double-byte character: a lead byte in 0x80-0x9F or 0xE0-0xFF
// and a trail byte in 0x40-0x7E or 0x80-0xFC.
bool IsDBCSPair(unsigned char Lead, unsigned char Trail);
// The name with ASCII "a"-"z" made "A"-"Z"; double-byte characters are copied unchanged.
std::string DBCSUpperCase(const std::string& Name);
// The text from the last "." after the last "\" and ":" to the end, "." included; empty when
// there is none. Trail bytes of double-byte characters are never delimiters.
std::string PictureFileExt(const std::string& Name);
// Extension ".BMP" or ".SYS", in any letter case.
bool IsBitmapFile(const std::string& Name);
// Extension ".JPG" or ".JPEG", in any letter case.
bool IsJpegFile(const std::string& Name);
