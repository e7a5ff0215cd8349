/*
 * Both results depend on the arguments alone.
 */
#include "app/Wallpaper.h"

#include "sys/AnsiText.h"

std::string TempWallpaperPath(const std::string& WindowsDir) {
    std::string path = WindowsDir;
    if (!sys::EndsWithDelimiter(path)) path += '\\';
    return path + "TEMP\\Lorvande.bmp";
}

bool WritesTempWallpaper(int PaletteSize, bool More256, bool Decoded) {
    // With More256 set and Decoded false, 3 entries give false, 4 true.
    return (PaletteSize > 3 && More256) || Decoded;
}
