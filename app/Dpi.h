#pragma once
// Scaling the layout, given at 96 DPI, to the DPI of the window's monitor.
namespace lv {

inline constexpr int DesignDpi = 96;

// Value * Dpi / 96, rounded half away from zero as Windows' MulDiv rounds.
int ScaleToDpi(int Value, int Dpi);

struct TDpiRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TDpiRect&) const = default;
};

// A rect of the 96-DPI layout at Dpi. Always scale from the 96-DPI rect, never from an already
// scaled one, so that moving between monitors does not accumulate rounding.
TDpiRect ScaleRect(const TDpiRect& Rect96, int Dpi);

} // namespace lv

#ifdef _WIN32
#include <windows.h>

namespace lv {

struct TPixelSize {
    int Width = 0, Height = 0;
};

// The real pixel size of the monitor the window is on (the nearest one when it is on none).
TPixelSize MonitorPixelSize(HWND Window);

// The DPI that windows of this process get before they are placed on a monitor.
int SystemDpi();
// The DPI of the window's monitor as this process sees it (the system's when it is not aware
// of each monitor's own).
int WindowDpi(HWND Window);

} // namespace lv
#endif
