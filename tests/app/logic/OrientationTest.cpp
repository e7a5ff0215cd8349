/*
 * Checks which way up a picture stands, told from the first bytes of its file, and whether that
 * suits a monitor. Shape hands lv::PictureShape a reader over bytes held in memory, so no test
 * touches the disk, and the small builders make JPEG and bitmap files of a given size. The tests
 * then run tables of such files through it with the camera's turn applied or ignored, and measure
 * how far into a file the reads go. Files that are damaged, cut short or of no known format must
 * come out as Unknown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "BmpFixture.h"
#include "JpegFixture.h"
#include "PictureBytes.h"
#include "app/Orientation.h"

namespace {

using lv::TPictureShape;
using Bytes = std::vector<std::uint8_t>;

// The shape of bytes in memory; Furthest notes the end of the furthest read.
TPictureShape Shape(const Bytes& File, bool Turn = true, std::uint64_t* Furthest = nullptr) {
    return lv::PictureShape(
        [&](std::uint64_t Offset, void* Buffer, std::size_t Count) -> std::size_t {
            // Must come before the subtraction below: both sides are unsigned, so an offset past
            // the end would wrap to a huge count and memcpy would run off the buffer. At the end
            // itself 0 bytes are returned, and a read across it is cut to what is left.
            if (Offset >= File.size()) return 0;
            const std::size_t n = std::min<std::size_t>(Count, File.size() - Offset);
            std::memcpy(Buffer, File.data() + Offset, n);
            // The maximum is kept, not the last value, since a later read may lie nearer the
            // start.
            if (Furthest) *Furthest = std::max<std::uint64_t>(*Furthest, Offset + n);
            return n;
        },
        Turn);
}

Bytes Jpeg(int W, int H, std::vector<Bytes> App1 = {}) {
    jpegfixture::Options o;
    o.app1 = std::move(App1);
    return jpegfixture::Make(
        W, H, [](int x, int y, int c) { return std::uint8_t(x + y + c); }, o);
}

// A negative H gives a bitmap stored top-down; its height is the absolute value, so 20 by -40
// counts as tall.
Bytes Bmp(std::int32_t W, std::int32_t H) {
    fixture::Info i;
    i.width = W;
    i.height = H;
    i.bitCount = 24;
    return i.File();
}

TEST(PictureShape, JpegsStandAsTheCameraWasHeld) {
    // An APP1 body that is not Exif. Placed before the Exif one, it checks that the search goes on
    // to the next APP1 segment.
    const Bytes xmp{'h', 't', 't', 'p', 0};
    const struct {
        const char* What;
        Bytes File;
        TPictureShape Turned, AsStored;
    } cases[] = {
        {"tall", Jpeg(16, 24), TPictureShape::Portrait, TPictureShape::Portrait},
        {"wide", Jpeg(24, 16), TPictureShape::Landscape, TPictureShape::Landscape},
        {"square", Jpeg(16, 16), TPictureShape::Square, TPictureShape::Square},
        {"wide, turned a quarter", Jpeg(24, 16, {xmp, jpegfixture::Exif(6)}),
         TPictureShape::Portrait, TPictureShape::Landscape},
        {"wide, turned back", Jpeg(24, 16, {jpegfixture::Exif(8, true)}), TPictureShape::Portrait,
         TPictureShape::Landscape},
        {"wide, upside down", Jpeg(24, 16, {jpegfixture::Exif(3)}), TPictureShape::Landscape,
         TPictureShape::Landscape},
        {"tall, not an orientation", Jpeg(16, 24, {jpegfixture::Exif(9)}), TPictureShape::Portrait,
         TPictureShape::Portrait},
    };
    // Orientations 6 and 8 are quarter turns and swap the sides, so 24x16 is shown as 16x24,
    // Portrait; 3 is a half turn and swaps nothing. 9 is outside Exif's 1 to 8 and leaves the
    // stored shape.
    for (const auto& c : cases) {
        EXPECT_EQ(Shape(c.File, true), c.Turned) << c.What;
        EXPECT_EQ(Shape(c.File, false), c.AsStored) << c.What;
    }
}

TEST(PictureShape, OnlyTheJpegsHeaderIsRead) {
    const Bytes file = Jpeg(400, 600, {jpegfixture::Exif(6)});
    // The frame header comes before the scan's data: the reads stop at its end.
    std::size_t sos = 0;
    // Starts at 2, past the two bytes of the start marker, and looks for the scan marker FF DA. If
    // sos stays 0 none was found, and the comparisons below would mean nothing.
    for (std::size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    ASSERT_GT(sos, 0u);
    std::uint64_t furthest = 0;
    // Stored 400x600 is tall; the quarter turn makes it 600x400, so Landscape also proves that the
    // Exif segment was read within these bytes.
    EXPECT_EQ(Shape(file, true, &furthest), TPictureShape::Landscape);
    EXPECT_LT(furthest, sos);
    // So a file cut off after its headers still tells its shape.
    EXPECT_EQ(Shape(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(sos))),
              TPictureShape::Landscape);
}

TEST(PictureShape, BitmapsAndTheSizeReadersFormats) {
    Bytes core{'B', 'M'};
    core.resize(14);
    for (unsigned v : {12u, 0u}) fixture::Put32(core, v);
    // Leaves the 14 bytes of the file header and the 4-byte header size, 12. The old core header
    // holds its sides in 16 bits, so 30 and 50 follow directly as width and height.
    core.resize(18);
    for (unsigned v : {30u, 50u, 1u, 24u}) fixture::Put16(core, v);
    const struct {
        const char* What;
        Bytes File;
        TPictureShape Expected;
    } cases[] = {
        {"bitmap, wide", Bmp(30, 20), TPictureShape::Landscape},
        {"bitmap, tall, top-down", Bmp(20, -40), TPictureShape::Portrait},
        {"bitmap, square", Bmp(8, 8), TPictureShape::Square},
        {"bitmap, core header, tall", core, TPictureShape::Portrait},
        {"bitmap, no width", Bmp(0, 10), TPictureShape::Unknown},
        {"bitmap, cut short", Bytes{'B', 'M', 0, 0}, TPictureShape::Unknown},
        {"PNG, tall", picturebytes::PngBlack(10, 20), TPictureShape::Portrait},
        {"GIF, wide", picturebytes::Gif(20, 10, {{0, 0, 20, 10, {}}}), TPictureShape::Landscape},
        {"PNG too large", picturebytes::PngBlack(70000, 70000), TPictureShape::Unknown},
        {"empty", Bytes{}, TPictureShape::Unknown},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, TPictureShape::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(Shape(c.File), c.Expected) << c.What;
}

TEST(PictureShape, DamagedOrHostileJpegHeadersHaveNoShape) {
    const Bytes good = Jpeg(16, 24);
    Bytes fills{0xFF, 0xD8};
    fills.insert(fills.end(), 100000, 0xFF); // fill bytes without end
    Bytes segments{0xFF, 0xD8};
    // Each segment's length of 2 counts only the length field itself, so a walk gains just four
    // bytes a step and never meets a frame.
    for (int i = 0; i < 1000; ++i) segments.insert(segments.end(), {0xFF, 0xE2, 0x00, 0x02});
    Bytes shortLength = good;
    shortLength[4] = 0, shortLength[5] = 1; // the first segment's length below its own field
    Bytes noFrame{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
    Bytes dnl = good; // a frame of height 0: the height comes after the scan
    for (std::size_t i = 2; i + 8 < dnl.size(); ++i)
        if (dnl[i] == 0xFF && dnl[i + 1] == 0xC0) {
            // After the marker come two bytes of length and one of precision, so the height is at
            // i + 5 and i + 6; the width behind it stays intact.
            dnl[i + 5] = dnl[i + 6] = 0;
            break;
        }
    const struct {
        const char* What;
        Bytes File;
    } cases[] = {
        {"endless fill bytes", fills},
        {"empty segments", segments},
        {"a length too short", shortLength},
        {"a scan before any frame", noFrame},
        {"the height after the scan", dnl},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 30)},
    };
    for (const auto& c : cases) EXPECT_EQ(Shape(c.File), TPictureShape::Unknown) << c.What;
}

TEST(PictureShape, APictureSuitsAMonitorOfItsOrientationSquaresSuitBoth) {
    const struct {
        TPictureShape Shape;
        int W, H;
        bool Suits;
    } cases[] = {
        {TPictureShape::Portrait, 1080, 1920, true},  {TPictureShape::Portrait, 1920, 1080, false},
        {TPictureShape::Landscape, 1920, 1080, true}, {TPictureShape::Landscape, 1080, 1920, false},
        {TPictureShape::Square, 1080, 1920, true},    {TPictureShape::Square, 1920, 1080, true},
        {TPictureShape::Portrait, 1024, 1024, true},  {TPictureShape::Landscape, 1024, 1024, true},
        {TPictureShape::Unknown, 1920, 1080, false},  {TPictureShape::Unknown, 1024, 1024, false},
    };
    // On a 1024x1024 monitor both Portrait and Landscape suit, but Unknown suits no monitor, not
    // even a square one.
    for (const auto& c : cases)
        EXPECT_EQ(lv::ShapeSuits(c.Shape, c.W, c.H), c.Suits)
            << static_cast<int>(c.Shape) << " on " << c.W << "x" << c.H;
}

} // namespace
