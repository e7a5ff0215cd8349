#include "app/SystemServices.h"

#include "sys/Wallpaper.h"

namespace lv {

namespace {

class TWindowsServices : public TSystemServices {
public:
    std::string WindowsDirectory() override { return sys::WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& FileName) override {
        return sys::SetDeskWallpaper(FileName);
    }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override { return sys::CurrentUserKey(); }
};

} // namespace

namespace {

BOOL CALLBACK AddMonitor(HMONITOR Monitor, HDC, LPRECT, LPARAM Sizes) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(Monitor, &mi))
        reinterpret_cast<std::vector<TPixelSize>*>(Sizes)->push_back(
            {mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top});
    return TRUE;
}

} // namespace

std::vector<TPixelSize> TSystemServices::MonitorSizes() {
    std::vector<TPixelSize> sizes;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&sizes));
    return sizes;
}

TPixelSize TSystemServices::WindowMonitorSize(HWND Window) {
    return MonitorPixelSize(Window);
}

TSystemServices& SystemServices() {
    static TWindowsServices services;
    return services;
}

} // namespace lv
