#include "sys/Wallpaper.h"

#include <windows.h>

namespace sys {

std::string WindowsDirectory() {
    char buf[260] = {};
    const UINT n = GetWindowsDirectoryA(buf, sizeof buf);
    // 0 is a failure; a result past the buffer is the size that would have been needed.
    if (n == 0 || n >= sizeof buf) return {};
    return std::string(buf, n);
}

bool SetDeskWallpaper(const std::string& FileName) {
    // The system takes a non-constant pointer but does not write through it.
    std::string name = FileName;
    return SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, name.data(),
                                 SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE) != 0;
}

std::string GetDeskWallpaper() {
    char buf[MAX_PATH + 1] = {};
    if (!SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof buf - 1, buf, 0)) return {};
    return buf;
}

} // namespace sys
