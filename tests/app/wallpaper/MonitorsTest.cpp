// A picture per monitor: which monitors get one, in what order, where each lies in the composed
// bitmap; the desktop's colour around them, the turn for a tiling desktop, and the desktop's
// position values with the user's own kept aside.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Language.h"
#include "app/Monitors.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"

namespace {

using lv::TFitRect;
using lv::TMonitor;

TEST(ComposeLayout, PlacesEachMonitorsPictureInTheComposedBitmap) {
    const struct {
        const char* Layout;
        std::vector<TMonitor> Reported;
        int Width, Height, OriginX, OriginY;
        std::vector<TFitRect> Places; // in the order of the pictures
    } cases[] = {
        {"side by side",
         {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}},
         2304,
         1024,
         0,
         0,
         {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}}},
        {"reported right one first",
         {{1280, 0, 1024, 768}, {0, 0, 1280, 1024}},
         2304,
         1024,
         0,
         0,
         {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}}},
        {"stacked",
         {{0, 1080, 1920, 1080}, {0, 0, 1920, 1080}},
         1920,
         2160,
         0,
         0,
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}},
        {"left of and above the primary",
         {{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}},
         3200,
         1280,
         1280,
         200,
         {{0, 0, 1280, 1024}, {1280, 200, 1920, 1080}}},
        {"above the primary, same left",
         {{0, 0, 1920, 1080}, {0, -1080, 1920, 1080}},
         1920,
         2160,
         0,
         1080,
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}},
        {"three sizes, the last upright",
         {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {4480, 0, 1080, 1920}},
         5560,
         1920,
         0,
         0,
         {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {4480, 0, 1080, 1920}}},
        {"a mirror inside the primary",
         {{0, 0, 1920, 1080}, {0, 0, 1280, 720}},
         1920,
         1080,
         0,
         0,
         {{0, 0, 1920, 1080}}},
        {"the same monitor twice",
         {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
         1920,
         1080,
         0,
         0,
         {{0, 0, 1920, 1080}}},
        {"a gap between them",
         {{0, 0, 800, 600}, {1000, 100, 800, 600}},
         1800,
         700,
         0,
         0,
         {{0, 0, 800, 600}, {1000, 100, 800, 600}}},
        {"a monitor of no size",
         {{0, 0, 800, 600}, {800, 0, 0, 600}, {800, 0, 640, 0}},
         800,
         600,
         0,
         0,
         {{0, 0, 800, 600}}},
        // No primary among them: the screen's (0, 0) is 2^31 pixels away, kept modulo the size.
        {"one monitor at the far corner",
         {{INT_MIN, INT_MIN, 100, 50}},
         100,
         50,
         48,
         48,
         {{0, 0, 100, 50}}},
        {"none", {}, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout);
        const lv::TMonitorLayout l = lv::ComposeLayout(c.Reported);
        EXPECT_EQ(l.Width, c.Width);
        EXPECT_EQ(l.Height, c.Height);
        EXPECT_EQ(l.OriginX, c.OriginX);
        EXPECT_EQ(l.OriginY, c.OriginY);
        ASSERT_EQ(l.Places.size(), c.Places.size());
        ASSERT_EQ(l.Monitors.size(), c.Places.size());
        for (std::size_t i = 0; i < c.Places.size(); ++i) {
            EXPECT_EQ(l.Places[i], c.Places[i]) << i;
            // The place is the monitor's rectangle moved by the origin (modulo the size).
            EXPECT_EQ((std::int64_t{l.Monitors[i].Left} + l.OriginX - l.Places[i].Left) % l.Width,
                      0)
                << i;
            EXPECT_EQ((std::int64_t{l.Monitors[i].Top} + l.OriginY - l.Places[i].Top) % l.Height, 0)
                << i;
        }
    }
}

TEST(ComposeLayout, SixteenMonitorsAtMostAndAVirtualScreenWithinLimits) {
    std::vector<TMonitor> row;
    for (int i = 16; i >= 0; --i) row.push_back({i * 100, 0, 100, 50});
    const lv::TMonitorLayout l = lv::ComposeLayout(row);
    ASSERT_EQ(l.Monitors.size(), 16u);
    EXPECT_EQ(l.Places.front().Left, 0);
    EXPECT_EQ(l.Places.back().Left, 1500);
    // The seventeenth still counts for the box: it shows the desktop's colour.
    EXPECT_EQ(l.Width, 1700);

    // At the limits, and one pixel past them.
    EXPECT_EQ(lv::ComposeLayout({{0, 0, 16384, 8192}, {16384, 0, 16384, 8192}}).Width, 32768);
    const std::vector<TMonitor> refused[] = {
        {{0, 0, 16384, 100}, {16384, 0, 16385, 100}},            // a side past 32768
        {{0, 0, 100, 20000}, {0, -12769, 100, 100}},             // upwards too
        {{0, 0, 16384, 8192}, {16384, 0, 16384, 8193}},          // past 2^28 pixels
        {{-2147483647, 0, 100, 100}, {2147483000, 0, 600, 100}}, // no overflow on the way
        {{INT_MIN, INT_MIN, 100, 100}, {0, 0, 100, 100}},
    };
    for (const auto& r : refused) {
        try {
            lv::ComposeLayout(r);
            ADD_FAILURE() << "accepted " << r[1].Left << "," << r[1].Top;
        } catch (const lv::EMonitorLayout& e) {
            EXPECT_NE(e.Message().find("大きすぎる"), std::string::npos) << e.Message();
        }
    }
    // The message speaks the window's language.
    lv::SetLanguage(lv::TLanguage::English);
    try {
        lv::ComposeLayout(refused[0]);
        ADD_FAILURE();
    } catch (const lv::EMonitorLayout& e) {
        EXPECT_EQ(e.Message(),
                  "The screens together (32769 x 100) are too large for a picture on each screen");
    }
    lv::SetLanguage(lv::TLanguage::Japanese);
}

// A small picture of 24-bit pixels, each its own number, in a bottom-up or top-down buffer with
// padding at the end of each row.
struct TPixels {
    int Width, Height;
    bool BottomUp;
    std::ptrdiff_t Stride;
    std::vector<std::uint8_t> Bytes;
    TPixels(int W, int H, bool Up)
        : Width(W), Height(H), BottomUp(Up), Stride((W * 3 + 3) / 4 * 4),
          Bytes(static_cast<std::size_t>(Stride * H), 0xEE) {}
    dib::TBgrDest Rows() {
        return BottomUp ? dib::BottomUpRows(Bytes.data(), Stride, Width, Height)
                        : dib::TBgrDest{Bytes.data(), Stride, Width, Height};
    }
    std::uint32_t At(int X, int Y) {
        const std::uint8_t* p = Rows().Row(Y) + X * 3;
        return std::uint32_t{p[2]} << 16 | p[1] << 8 | p[0];
    }
    void Set(int X, int Y, std::uint32_t C) {
        std::uint8_t* p = Rows().Row(Y) + X * 3;
        p[0] = static_cast<std::uint8_t>(C), p[1] = static_cast<std::uint8_t>(C >> 8),
        p[2] = static_cast<std::uint8_t>(C >> 16);
    }
};

TEST(FillUncovered, OnlyWhatNoMonitorShowsTakesTheDesktopsColour) {
    // Two monitors with a gap and different heights, overlapping a third.
    const std::vector<TFitRect> places = {{0, 0, 3, 2}, {5, 1, 2, 3}, {2, 0, 2, 1}};
    TPixels p(7, 5, true);
    lv::FillUncovered(p.Rows(), places, 0x123456);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            bool covered = false;
            for (const TFitRect& r : places)
                covered |=
                    x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height;
            EXPECT_EQ(p.At(x, y), covered ? 0xEEEEEEu : 0x123456u) << x << "," << y;
        }
    // The row padding is left alone.
    EXPECT_EQ(p.Bytes[21], 0xEE);
}

TEST(WrapForTiling, TheScreensOriginBecomesTheTopLeftPixel) {
    for (bool up : {true, false})
        for (const auto& [ox, oy] : {std::pair{2, 1}, {0, 3}, {4, 0}, {0, 0}, {5, 4}}) {
            SCOPED_TRACE(std::to_string(ox) + "," + std::to_string(oy) + (up ? " up" : " down"));
            TPixels p(5, 4, up);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x) p.Set(x, y, static_cast<std::uint32_t>(y * 16 + x));
            lv::WrapForTiling(p.Rows(), ox, oy);
            // The desktop tiles from the screen's (0, 0): the tile at (X, Y) shows what the
            // composed picture has at the origin plus (X, Y), around the edges.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(p.At(x, y),
                              static_cast<std::uint32_t>((y + oy) % 4 * 16 + (x + ox) % 5))
                        << x << "," << y;
        }
}

std::string Value(sys::TMemoryRegistry& Reg, const std::string& Key, const char* Name) {
    sys::TRegData d;
    if (!Reg.GetValue(Key, Name, d)) return "(missing)";
    return d.Bytes.substr(0, d.Bytes.find('\0'));
}

TEST(DesktopPosition, SpanningKeepsTheUsersValuesAndRestoresThem) {
    const std::string desktop = "Control Panel\\Desktop";
    const std::string extended = std::string(lv::StoreKey) + "\\Extended";
    sys::TMemoryRegistry reg;
    reg.SetValue(desktop, "WallpaperStyle", sys::regSz, std::string("10") + '\0');
    reg.SetValue(desktop, "TileWallpaper", sys::regSz, std::string("0") + '\0');
    auto root = reg.Root();

    lv::SetSpanningPosition(*root, false);
    EXPECT_EQ(Value(reg, desktop, "WallpaperStyle"), "22");
    EXPECT_EQ(Value(reg, desktop, "TileWallpaper"), "0");
    // Again, and tiled: the user's values saved the first time stay saved.
    lv::SetSpanningPosition(*root, true);
    EXPECT_EQ(Value(reg, desktop, "WallpaperStyle"), "0");
    EXPECT_EQ(Value(reg, desktop, "TileWallpaper"), "1");
    EXPECT_EQ(Value(reg, extended, "UserWallpaperStyle"), "10");

    lv::RestoreDesktopPosition(*root);
    EXPECT_EQ(Value(reg, desktop, "WallpaperStyle"), "10");
    EXPECT_EQ(Value(reg, desktop, "TileWallpaper"), "0");
    // Nothing saved any more: a second restore leaves what the user sets since then.
    reg.SetValue(desktop, "WallpaperStyle", sys::regSz, std::string("6") + '\0');
    lv::RestoreDesktopPosition(*root);
    EXPECT_EQ(Value(reg, desktop, "WallpaperStyle"), "6");

    // Values the user never had come back as the system reads their absence.
    sys::TMemoryRegistry bare;
    auto r2 = bare.Root();
    lv::SetSpanningPosition(*r2, false);
    EXPECT_EQ(Value(bare, desktop, "WallpaperStyle"), "22");
    lv::RestoreDesktopPosition(*r2);
    EXPECT_EQ(Value(bare, desktop, "WallpaperStyle"), "0");
    EXPECT_EQ(Value(bare, desktop, "TileWallpaper"), "0");
}

// The mark that the user's values are kept, of the wrong kind, reads as not kept: the change
// still reaches the desktop (in this and every later session, as the mark is written again as
// text) and the user's values still come back.
TEST(DesktopPosition, AMarkOfAnotherTypeStopsNoChange) {
    const std::string desktop = "Control Panel\\Desktop";
    const std::string extended = std::string(lv::StoreKey) + "\\Extended";
    sys::TMemoryRegistry reg;
    reg.SetValue(extended, "DesktopPositionSaved", sys::regDWord, std::string("\1\0\0\0", 4));
    reg.SetValue(extended, "UserTileWallpaper", sys::regBinary, std::string("\1", 1));
    reg.SetValue(desktop, "WallpaperStyle", sys::regSz, std::string("2") + '\0');
    auto root = reg.Root();
    ASSERT_NO_THROW(lv::SetSpanningPosition(*root, false));
    EXPECT_EQ(Value(reg, desktop, "WallpaperStyle"), "22");
    sys::TRegData d;
    ASSERT_TRUE(reg.GetValue(extended, "DesktopPositionSaved", d));
    EXPECT_EQ(d.Type, sys::regSz);
    reg.SetValue(extended, "UserTileWallpaper", sys::regMultiSz, std::string("1\0\0", 3));
    ASSERT_NO_THROW(lv::RestoreDesktopPosition(*root));
    EXPECT_EQ(Value(reg, desktop, "WallpaperStyle"), "2");
    EXPECT_EQ(Value(reg, desktop, "TileWallpaper"), "0");
}

} // namespace
