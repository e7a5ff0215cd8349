#include "sys/Wallpaper.h"

#include <windows.h>

#include "sys/Text.h"

namespace sys {

std::string WindowsDirectory() {
    wchar_t buf[MAX_PATH + 1] = {};
    const UINT n = GetWindowsDirectoryW(buf, MAX_PATH + 1);
    // 0 is a failure; a result past the buffer is the size that would have been needed.
    if (n == 0 || n > MAX_PATH) return {};
    return WideToUtf8(std::wstring_view(buf, n));
}

bool SetDeskWallpaper(const std::string& FileName) {
    // The system takes a non-constant pointer but does not write through it.
    std::wstring name = Utf8ToWide(FileName);
    return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, name.data(),
                                 SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE) != 0;
}

std::string GetDeskWallpaper() {
    wchar_t buf[MAX_PATH + 1] = {};
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, buf, 0)) return {};
    return WideToUtf8(buf);
}

} // namespace sys
