#pragma once
// A picture for every screen: which monitors get one and in what order, where each picture lies
// in the one bitmap that spans them all, and the desktop's position values that show that bitmap
// across the monitors. Portable: the window hands in the monitors the system reports.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Extended.h"
#include "dib/LmDIBResample.h"
#include "sys/Registry.h"
#include "toolkit/SysUtils.h"

namespace lv {

// A monitor in the virtual screen's physical pixels; the primary one's top-left is (0, 0).
struct TMonitor {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TMonitor&, const TMonitor&) = default;
};

inline constexpr int MaxMonitors = 16;
// Beyond these the composed bitmap is refused: no desktop needs it, and the file would not fit
// the bitmap file's limits on every system.
inline constexpr int MaxVirtualSide = 32768;
inline constexpr std::int64_t MaxVirtualPixels = std::int64_t{1} << 28;

// The one bitmap for every monitor.
struct TMonitorLayout {
    // The monitors that get a picture each, in the order they get it: left to right, then top
    // to bottom. A monitor of no size, one reported twice and one that lies wholly within
    // another (a mirrored display, which shows the other's pixels) get none; neither do the
    // monitors past the sixteenth.
    std::vector<TMonitor> Monitors;
    // Where each of them lies in the bitmap, in the same order.
    std::vector<TFitRect> Places;
    // The bounding box of every monitor: the bitmap's size, and the screen's point (0, 0) in it
    // (modulo the size when it lies beyond an int, which is all that tiling needs).
    int Width = 0, Height = 0;
    int OriginX = 0, OriginY = 0;
};

// Raised when the virtual screen is too large to compose.
LM_DECLARE_EXCEPTION(EMonitorLayout, Exception);

// The layout for the monitors as the system reports them. No monitor with an area gives an
// empty layout. A bounding box past MaxVirtualSide on a side or MaxVirtualPixels in all raises
// EMonitorLayout.
TMonitorLayout ComposeLayout(const std::vector<TMonitor>& Reported);

// Fills the pixels of Picture (the layout's whole bitmap) that no place covers with Colour
// (0xRRGGBB), so the places themselves are written only once.
void FillUncovered(const dib::TBgrDest& Picture, const std::vector<TFitRect>& Places,
                   std::uint32_t Colour);

// Fills Part outside Inner (given within Part) with Colour (0xRRGGBB).
void FillAround(const dib::TBgrDest& Part, const TFitRect& Inner, std::uint32_t Colour);

// Turns the composed picture for a desktop that tiles it from the screen's (0, 0): afterwards
// the pixel at (OriginX, OriginY) is the top-left one, and what lay left of and above it comes
// after the right and bottom edges. In place.
void WrapForTiling(const dib::TBgrDest& Picture, int OriginX, int OriginY);

// The desktop's position values under HKEY_CURRENT_USER "Control Panel\Desktop" that show the
// composed picture across the monitors: spanned ("WallpaperStyle" "22", "TileWallpaper" "0"),
// or tiled ("0", "1") where the system has no span. The user's own values are kept in the
// program's section "Extended" the first time; RestoreDesktopPosition writes them back and
// forgets them. Registry errors raise ERegistryException.
inline constexpr const char* DesktopKey = "Control Panel\\Desktop";
void SetSpanningPosition(sys::TRegKey& Root, bool Tiled);
void RestoreDesktopPosition(sys::TRegKey& Root);

} // namespace lv
