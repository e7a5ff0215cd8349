#include "app/Dpi.h"

namespace lv {

TPixelSize MonitorPixelSize(HWND Window) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR m = MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST);
    if (m && GetMonitorInfoW(m, &mi))
        return {mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace lv
