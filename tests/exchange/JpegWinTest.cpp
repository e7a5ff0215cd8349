/*
 * Checks that a bitmap takes over a loaded JPEG through Assign and StretchDraw with the picture
 * the right way up, and that a JPEG whose load failed is assigned as an empty bitmap.
 */
#include <gtest/gtest.h>

#include "JpegFixture.h"
#include "WinTestSupport.h"
#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"

namespace {

using wintest::Near;
using wintest::PixelOf;

TEST(JpegWin, BitmapReceivesTheDecodedPicture) {
    TJPEGImage j;
    TMemoryStream s(jpegfixture::Make(32, 9, jpegfixture::Blocks));
    j.LoadFromStream(s);
    TBitmap b;
    b.Assign(&j);
    ASSERT_EQ(b.GetWidth(), 32);
    ASSERT_EQ(b.GetHeight(), 9);
    EXPECT_PRED3(Near, PixelOf(b, 0, 0), RGB(255, 0, 0), 6);
    EXPECT_PRED3(Near, PixelOf(b, 17, 8), RGB(0, 0, 255), 6) << "bottom row, third block";

    TBitmap t;
    wintest::WhiteTarget(t, 8, 8);
    // Shrinking 32 columns to 8 makes each target pixel cover four, so x 0 falls in the red block
    // and x 7 in the white one.
    t.Canvas()->StretchDraw({0, 0, 8, 8}, &j);
    EXPECT_PRED3(Near, PixelOf(t, 0, 0), RGB(255, 0, 0), 6);
    EXPECT_PRED3(Near, PixelOf(t, 7, 7), RGB(255, 255, 255), 6);
}

TEST(JpegWin, ABadFileReachesTheBitmapAsAnError) {
    TJPEGImage j;
    TMemoryStream s(std::vector<std::uint8_t>{'B', 'M', 1, 2, 3});
    EXPECT_THROW(j.LoadFromStream(s), EInvalidGraphic);
    TBitmap b;
    b.Assign(&j);
    EXPECT_TRUE(b.GetEmpty()) << "an empty JPEG gives an empty bitmap";
}

} // namespace
