#pragma once
// Shared helpers of the Windows exchange tests: pixels read back through GDI.
#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/Bitmap.h"

namespace wintest {

inline COLORREF PixelOf(TBitmap& b, int x, int y) {
    return GetPixel(b.Canvas()->GetHandle(), x, y);
}

// Channels equal within `tolerance` (16-bit sources widen 5 bits to 8 in more than one way).
inline bool Near(COLORREF a, COLORREF b, int tolerance = 0) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A white target of the given size to draw on.
inline void WhiteTarget(TBitmap& t, int w, int h) {
    t.SetWidth(w);
    t.SetHeight(h);
}

} // namespace wintest
