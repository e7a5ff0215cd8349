/*
 * Scales lengths in 64-bit integers, a rectangle field by field.
 */
#include "app/Dpi.h"

#include <cstdint>

namespace lv {

int ScaleToDpi(int Value, int Dpi) {
    if (Dpi <= 0) return Value;
    const std::int64_t p = static_cast<std::int64_t>(Value) * Dpi;
    const std::int64_t half = DesignDpi / 2;
    // Division truncates toward zero, so a negative product is rounded as a positive one: -3 at
    // 144 gives (432 + 48) / 96 = 5, hence -5.
    const std::int64_t q = p >= 0 ? (p + half) / DesignDpi : -((-p + half) / DesignDpi);
    return static_cast<int>(q);
}

TDpiRect ScaleRect(const TDpiRect& Rect96, int Dpi) {
    return {ScaleToDpi(Rect96.Left, Dpi), ScaleToDpi(Rect96.Top, Dpi),
            ScaleToDpi(Rect96.Width, Dpi), ScaleToDpi(Rect96.Height, Dpi)};
}

} // namespace lv
