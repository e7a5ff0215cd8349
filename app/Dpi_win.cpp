/*
 * Asks Windows for monitor sizes and DPI, with an older call behind each newer or failing one.
 * Both DPI functions end in ScreenDpi when their User32 function is absent or returns 0.
 */
#include "app/Dpi.h"

#include "toolkit/GdiOwners_win.h"

namespace lv {

namespace {

// Functions of Windows 10 (1607) and later, looked up so that older systems still start.
template <class F> F User32Function(const char* Name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, Name)))
                  : nullptr;
}

int ScreenDpi(HWND Window) {
    const TWindowDC dc(Window);
    if (!dc.Get()) return DesignDpi;
    const int dpi = GetDeviceCaps(dc.Get(), LOGPIXELSX);
    return dpi > 0 ? dpi : DesignDpi;
}

} // namespace

TPixelSize MonitorPixelSize(HWND Window) {
    MONITORINFO mi{};
    // GetMonitorInfoW fails unless the size is set first.
    mi.cbSize = sizeof mi;
    HMONITOR m = MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST);
    // Edges are subtracted because a monitor left of the primary has negative ones: -1920 to 0 is
    // 1920 wide.
    if (m && GetMonitorInfoW(m, &mi))
        return {mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

int SystemDpi() {
    // Looked up once; a null result is kept too.
    static const auto getDpiForSystem = User32Function<UINT(WINAPI*)()>("GetDpiForSystem");
    if (getDpiForSystem)
        if (const UINT dpi = getDpiForSystem()) return static_cast<int>(dpi);
    return ScreenDpi(nullptr);
}

int WindowDpi(HWND Window) {
    static const auto getDpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(Window)) return static_cast<int>(dpi);
    return ScreenDpi(Window);
}

} // namespace lv
