/*
 * Carries in-memory JPEGs through a TJPEGImage into a TBitmap and compares single pixels with the
 * colours expected from the fixture. Loading and decoding fail at different points: a wrong
 * signature is refused by LoadFromStream, whereas missing picture data shows up only at Assign.
 * Comparisons allow a difference of 6 because JPEG coding is lossy.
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
    t.Canvas()->StretchDraw({0, 0, 8, 8}, &j);
    EXPECT_PRED3(Near, PixelOf(t, 0, 0), RGB(255, 0, 0), 6);
    // Four source columns shrink into one, so target column 7 covers source columns 28 to 31, the
    // fourth block.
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

namespace {

// Blocks of 8 x 8, two across and three down: red, green / blue, white / black, yellow.
std::uint8_t Stored(int x, int y, int c) {
    static const std::uint8_t colours[3][2][3] = {
        {{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}, {{0, 0, 0}, {255, 255, 0}}};
    // Valid for x from 0 to 15 and y from 0 to 23; (12, 2) picks row 0, column 1, which is green.
    return colours[y / 8][x / 8][c];
}

TEST(JpegWin, APhotoTurnedByTheCameraReachesTheBitmapUpright) {
    jpegfixture::Options o;
    // Exif orientation 6 calls for a quarter turn clockwise: stored (12, 2) is shown at (23 - 2,
    // 12) = (21, 12), in the green block.
    o.app1 = {jpegfixture::Exif(6, true)};
    TJPEGImage j;
    TMemoryStream s(jpegfixture::Make(16, 24, Stored, o));
    j.LoadFromStream(s);
    TBitmap b;
    b.Assign(&j);
    // Turned a quarter clockwise: black, blue, red / yellow, white, green.
    ASSERT_EQ(b.GetWidth(), 24);
    ASSERT_EQ(b.GetHeight(), 16);
    const COLORREF want[2][3] = {{RGB(0, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)},
                                 {RGB(255, 255, 0), RGB(255, 255, 255), RGB(0, 255, 0)}};
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx)
            EXPECT_PRED3(Near, PixelOf(b, bx * 8 + 2, by * 8 + 5), want[by][bx], 6)
                << bx << "," << by;

    // This acts on the picture already loaded: the next Assign gives the stored layout without
    // another load.
    j.SetAutoOrient(false);
    TBitmap stored;
    stored.Assign(&j);
    ASSERT_EQ(stored.GetWidth(), 16);
    EXPECT_PRED3(Near, PixelOf(stored, 12, 2), RGB(0, 255, 0), 6);
}

TEST(JpegWin, ATruncatedFileLeavesTheBitmapAsItWas) {
    TBitmap b;
    {
        TJPEGImage whole;
        TMemoryStream s(jpegfixture::Make(8, 8, jpegfixture::Blocks));
        whole.LoadFromStream(s);
        b.Assign(&whole);
    }
    jpegfixture::Bytes file = jpegfixture::Make(64, 48, [](int x, int y, int c) {
        return std::uint8_t((x * 37 + y * 91 + c * 53) ^ (x * y));
    });
    // Enough is left for LoadFromStream to succeed, so the error must come from Assign, before b
    // loses its earlier picture.
    file.resize(file.size() / 2);
    TJPEGImage j;
    TMemoryStream s(file);
    j.LoadFromStream(s);
    EXPECT_THROW(b.Assign(&j), EInvalidGraphic);
    EXPECT_EQ(b.GetWidth(), 8);
    EXPECT_PRED3(Near, PixelOf(b, 0, 0), RGB(255, 0, 0), 6);
}

} // namespace
