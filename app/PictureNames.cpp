#include "app/PictureNames.h"

#include "sys/AnsiText.h"

// Names are UTF-8, where no byte of a multi-byte character is an ASCII one: upper-casing the
// ASCII letters alone leaves every other character as it is, as the design's Shift-JIS rule
// left its double-byte characters, and a "\", ":" or "." byte is always that character.

std::string DBCSUpperCase(const std::string& Name) {
    return sys::AsciiUpper(Name);
}

std::string PictureFileExt(const std::string& Name) {
    const std::size_t delim = Name.find_last_of("\\:");
    const std::size_t dot = Name.rfind('.');
    if (dot == std::string::npos || (delim != std::string::npos && dot < delim)) return {};
    return Name.substr(dot);
}

bool IsBitmapFile(const std::string& Name) {
    return lv::PictureKind(Name) == lv::TPictureKind::Bitmap;
}

bool IsJpegFile(const std::string& Name) {
    return lv::PictureKind(Name) == lv::TPictureKind::Jpeg;
}

namespace lv {

TPictureKind PictureKind(const std::string& Name) {
    const std::string ext = PictureFileExt(DBCSUpperCase(Name));
    if (ext == ".SYS" || ext == ".BMP") return TPictureKind::Bitmap;
    if (ext == ".JPG" || ext == ".JPEG") return TPictureKind::Jpeg;
    return TPictureKind::Other;
}

} // namespace lv
