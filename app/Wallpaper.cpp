#include "app/Wallpaper.h"

#include "app/PictureNames.h"

namespace {
// The last character is a "\" of its own, not the trail byte of a double-byte character such as
// 表 (0x95 0x5C).
bool EndsInBackslash(const std::string& s) {
    bool last = false;
    for (size_t p = 0; p < s.size();) {
        const auto b = static_cast<unsigned char>(s[p]);
        const auto next = p + 1 < s.size() ? static_cast<unsigned char>(s[p + 1]) : 0;
        if (IsDBCSPair(b, next)) {
            last = false;
            p += 2;
        } else {
            last = b == '\\';
            p += 1;
        }
    }
    return last;
}
} // namespace

std::string TempWallpaperPath(const std::string& WindowsDir) {
    std::string path = WindowsDir;
    if (!EndsInBackslash(path)) path += '\\';
    return path + "TEMP\\Lorvande.bmp";
}

bool WritesTempWallpaper(int PaletteSize, bool More256, bool Decoded) {
    return (PaletteSize > 3 && More256) || Decoded;
}
