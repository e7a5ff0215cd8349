/*
 * Lays out one bitmap that spans the reported monitors and prepares it, and the desktop's registry
 * values, for display. ComposeLayout turns monitors into places within a bounding box, and the
 * fill functions colour what the places leave free. For a tiled desktop, WrapForTiling then turns
 * the finished bitmap by the layout's origin. SetSpanningPosition and RestoreDesktopPosition
 * exchange the user's position values for the program's and back, with a stored mark telling
 * whether the user's are being kept.
 */
#include "app/Monitors.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/Language.h"
#include "app/Settings.h"
#include "toolkit/Registry.h"

namespace lv {

namespace {

bool HasArea(const TMonitor& M) {
    return M.Width > 0 && M.Height > 0;
}

// Shared edges count as within, so two equal monitors lie within each other; ComposeLayout settles
// that tie. The sums are 64-bit because Left + Width can exceed an int.
bool Within(const TMonitor& Inner, const TMonitor& Outer) {
    const auto right = [](const TMonitor& M) { return std::int64_t{M.Left} + M.Width; };
    const auto bottom = [](const TMonitor& M) { return std::int64_t{M.Top} + M.Height; };
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && right(Inner) <= right(Outer) &&
           bottom(Inner) <= bottom(Outer);
}

// Writes Count pixels in the bitmap's byte order, blue first: 0x112233 is stored as 33 22 11.
void Fill(std::uint8_t* Row, int Count, std::uint32_t Colour) {
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(Colour),
                                 static_cast<std::uint8_t>(Colour >> 8),
                                 static_cast<std::uint8_t>(Colour >> 16)};
    for (int x = 0; x < Count; ++x) std::memcpy(Row + std::ptrdiff_t{x} * 3, bgr, 3);
}

// The screen's 0 in a box that starts at Start and is Size long: -Start, or, when that lies
// beyond an int (no primary monitor among the reported ones), the same place modulo Size.
int Origin(std::int64_t Start, std::int64_t Size) {
    const std::int64_t origin = -Start;
    if (origin >= INT_MIN && origin <= INT_MAX) return static_cast<int>(origin);
    // Reached when Start is INT_MIN, whose negative is one more than an int holds: with a Size of
    // 1920, 2147483648 leaves 128. Adding Size before the second remainder keeps the result from
    // being negative.
    return static_cast<int>((origin % Size + Size) % Size);
}

} // namespace

TMonitorLayout ComposeLayout(const std::vector<TMonitor>& Reported) {
    TMonitorLayout layout;
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (std::size_t i = 0; i < Reported.size(); ++i) {
        const TMonitor& m = Reported[i];
        if (!HasArea(m)) continue;
        const std::int64_t r = std::int64_t{m.Left} + m.Width, b = std::int64_t{m.Top} + m.Height;
        // The first monitor with an area sets the box outright. Starting from the zeros above
        // would stretch the box of a lone monitor at 1920 back to 0.
        left = any ? std::min<std::int64_t>(left, m.Left) : m.Left;
        top = any ? std::min<std::int64_t>(top, m.Top) : m.Top;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
        // A copy of an earlier one, or a mirror inside another, shows that one's pixels.
        bool shown = true;
        // Of two equal monitors only the later one is dropped, by j < i; without that test each
        // would hide the other and neither would get a picture.
        for (std::size_t j = 0; j < Reported.size() && shown; ++j)
            if (j != i && HasArea(Reported[j]) && Within(m, Reported[j]) &&
                (!(m == Reported[j]) || j < i))
                shown = false;
        if (shown) layout.Monitors.push_back(m);
    }
    // Must precede the calls to Origin, which may divide by the box's sides.
    if (!any) return layout;
    const std::int64_t w = right - left, h = bottom - top;
    // The limits themselves are allowed: 32768 x 8192 is exactly 2^28 pixels and passes, one row
    // more is refused.
    if (w > MaxVirtualSide || h > MaxVirtualSide || w * h > MaxVirtualPixels)
        throw EMonitorLayout(
            Text("Monitors.TooLarge", std::to_string(w) + " x " + std::to_string(h)));
    std::stable_sort(layout.Monitors.begin(), layout.Monitors.end(),
                     [](const TMonitor& a, const TMonitor& b) {
                         return a.Left != b.Left ? a.Left < b.Left : a.Top < b.Top;
                     });
    // Cut after sorting, so the rightmost monitors lose their pictures. They still count in the
    // box, and their area is left to FillUncovered.
    if (layout.Monitors.size() > MaxMonitors) layout.Monitors.resize(MaxMonitors);
    layout.Width = static_cast<int>(w);
    layout.Height = static_cast<int>(h);
    layout.OriginX = Origin(left, w);
    layout.OriginY = Origin(top, h);
    // Within the box, so each place fits an int whatever the monitors' coordinates.
    for (const TMonitor& m : layout.Monitors)
        layout.Places.push_back(
            {static_cast<int>(m.Left - left), static_cast<int>(m.Top - top), m.Width, m.Height});
    return layout;
}

void FillUncovered(const dib::TBgrDest& Picture, const std::vector<TFitRect>& Places,
                   std::uint32_t Colour) {
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < Picture.Height; ++y) {
        spans.clear();
        for (const TFitRect& p : Places)
            if (y >= p.Top && y < p.Top + p.Height && p.Width > 0)
                spans.emplace_back(std::max(p.Left, 0), std::min(p.Left + p.Width, Picture.Width));
        std::sort(spans.begin(), spans.end());
        std::uint8_t* row = Picture.Row(y);
        int x = 0;
        for (const auto& [from, to] : spans) {
            // Spans 10-40 and 30-60 in a row of 100 fill 0-10, nothing between them, then 60-100
            // after the loop.
            if (from > x) Fill(row + std::ptrdiff_t{x} * 3, from - x, Colour);
            // The maximum keeps x from moving back when a span ends inside an earlier one.
            x = std::max(x, to);
        }
        if (x < Picture.Width) Fill(row + std::ptrdiff_t{x} * 3, Picture.Width - x, Colour);
    }
}

void FillAround(const dib::TBgrDest& Part, const TFitRect& Inner, std::uint32_t Colour) {
    FillUncovered(Part, {Inner}, Colour);
}

void WrapForTiling(const dib::TBgrDest& Picture, int OriginX, int OriginY) {
    const int w = Picture.Width, h = Picture.Height;
    if (w <= 0 || h <= 0) return;
    // Brings any origin into the picture, negative ones too: -1 with a width of 100 becomes 99.
    const int x = (OriginX % w + w) % w, y = (OriginY % h + h) % h;
    if (x)
        for (int r = 0; r < h; ++r) {
            std::uint8_t* row = Picture.Row(r);
            // Moves whole pixels of three bytes: A B C D with x = 1 becomes B C D A. Padding after
            // the last pixel stays where it is.
            std::rotate(row, row + std::ptrdiff_t{x} * 3, row + std::ptrdiff_t{w} * 3);
        }
    if (!y) return;
    // Whole rows move; in memory they are Stride bytes apart, upwards or downwards.
    const std::ptrdiff_t stride = Picture.Stride < 0 ? -Picture.Stride : Picture.Stride;
    std::uint8_t* first = Picture.Stride < 0 ? Picture.Row(h - 1) : Picture.Row(0);
    // Rows move with their padding, so the last row in memory needs its full stride as well.
    std::uint8_t* last = first + stride * h;
    // Top-down memory: row y moves to the top. Bottom-up: the picture's rows lie reversed.
    const std::ptrdiff_t shift = Picture.Stride < 0 ? stride * (h - y) : stride * y;
    std::rotate(first, first + shift, last);
}

namespace {

constexpr const char* StyleValue = "WallpaperStyle";
constexpr const char* TileValue = "TileWallpaper";
constexpr const char* SavedMark = "DesktopPositionSaved";
constexpr const char* SavedStyle = "UserWallpaperStyle";
constexpr const char* SavedTile = "UserTileWallpaper";

} // namespace

void SetSpanningPosition(sys::TRegKey& Root, bool Tiled) {
    TRegIniFile desktop(Root, "Control Panel");
    TRegIniFile store(Root, StoreKey);
    if (!ReadExtendedBool(store, SavedMark, false)) {
        // A value the user never had is saved as empty and comes back as the system's "0".
        store.WriteString(ExtendedSection, SavedStyle,
                          desktop.ReadString("Desktop", StyleValue, ""));
        store.WriteString(ExtendedSection, SavedTile, desktop.ReadString("Desktop", TileValue, ""));
        // Written after both values: if saving fails halfway, the next call saves them again. Once
        // set, the mark stops a second call from saving the program's own values as the user's.
        store.WriteBool(ExtendedSection, SavedMark, true);
    }
    desktop.WriteString("Desktop", StyleValue, Tiled ? "0" : "22");
    desktop.WriteString("Desktop", TileValue, Tiled ? "1" : "0");
}

// Without the mark nothing is touched, so a call with no earlier SetSpanningPosition, or a
// repeated one, leaves the desktop alone.
void RestoreDesktopPosition(sys::TRegKey& Root) {
    TRegIniFile store(Root, StoreKey);
    if (!ReadExtendedBool(store, SavedMark, false)) return;
    TRegIniFile desktop(Root, "Control Panel");
    const auto back = [&](const char* Saved, const char* Value) {
        const std::string v = ReadExtendedString(store, Saved, "");
        desktop.WriteString("Desktop", Value, v.empty() ? "0" : v);
    };
    back(SavedStyle, StyleValue);
    back(SavedTile, TileValue);
    // Cleared last, so a failed write above leaves the mark and the saved values for another
    // attempt.
    store.WriteBool(ExtendedSection, SavedMark, false);
}

} // namespace lv
