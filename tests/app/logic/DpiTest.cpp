// Scaling the 96-DPI layout to a monitor's DPI.
#include <gtest/gtest.h>

#include "app/Dpi.h"

using lv::TDpiRect;

TEST(Dpi, ScalesLikeMulDiv) {
    const struct {
        int Value, Dpi, Expected;
    } cases[] = {
        {569, 96, 569},  {569, 120, 711}, {569, 144, 854}, {569, 192, 1138}, {25, 120, 31},
        {1, 144, 2},                    // 1.5 rounds up
        {-12, 144, -18}, {-1, 144, -2}, // half away from zero, as MulDiv
        {-15, 120, -19}, {0, 144, 0},     {337, 168, 590}, {17, 72, 13},     {32767, 480, 163835},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lv::ScaleToDpi(c.Value, c.Dpi), c.Expected) << c.Value << " at " << c.Dpi;
}

TEST(Dpi, RectAtDesignDpiIsUnchanged) {
    const TDpiRect button3{448, 8, 83, 25};
    EXPECT_EQ(lv::ScaleRect(button3, 96), button3);
    EXPECT_EQ(lv::ScaleRect(button3, 144), (TDpiRect{672, 12, 125, 38}));
}

TEST(Dpi, MovingBetweenMonitorsDoesNotDrift) {
    // The window moves 96 -> 144 -> 120 -> 168 -> 96; each step scales the design rect again.
    const TDpiRect radio{16, 152, 281, 17};
    const int path[] = {144, 120, 168, 96, 144};
    const TDpiRect at[] = {
        {24, 228, 422, 26}, {20, 190, 351, 21}, {28, 266, 492, 30}, radio, {24, 228, 422, 26}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lv::ScaleRect(radio, path[i]), at[i]) << path[i];
}
