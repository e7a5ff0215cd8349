#pragma once
// Picture file names (UTF-8): the upper-casing and the extension tests that choose a decoder.
#include <string>

// The name with ASCII "a"-"z" made "A"-"Z"; every other character is copied unchanged.
std::string DBCSUpperCase(const std::string& Name);
// The text from the last "." after the last "\" and ":" to the end, "." included; empty when
// there is none.
std::string PictureFileExt(const std::string& Name);
// Extension ".BMP" or ".SYS", in any letter case.
bool IsBitmapFile(const std::string& Name);
// Extension ".JPG" or ".JPEG", in any letter case.
bool IsJpegFile(const std::string& Name);

namespace lv {

// The decoder's path a picture takes, found once per change from its name.
enum class TPictureKind { Bitmap, Jpeg, Other };
TPictureKind PictureKind(const std::string& Name);

} // namespace lv
