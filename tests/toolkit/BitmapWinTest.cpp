/*
 * Checks bitmaps, palettes and canvases against what GDI itself reports. Most bitmap files are
 * built by setting the fields of a fixture::Info and calling File(); Load then reads them through
 * a memory stream, and PixelOf looks at the outcome through the canvas's device context. The
 * pictures are mostly 2 x 2 with known corner colours, so swapped rows, a wrong byte order or a
 * wrong palette index shows at once. Good files are compared corner by corner, while bad ones must
 * throw and leave the earlier picture in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BmpFixture.h"
#include "WinTestSupport.h"
#include "toolkit/SysUtils.h"

namespace {

using fixture::Bytes;
using wintest::Near;
using wintest::PixelOf;

constexpr COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255),
                   White = RGB(255, 255, 255), Black = RGB(0, 0, 0);

// A reader's exception passes through to the caller, which the tests of bad files depend on.
void Load(TBitmap& b, const Bytes& file) {
    TMemoryStream s(file);
    b.LoadFromStream(s);
}

TEST(Bitmap, ResizingKeepsTheTopLeftPartAndEmptyHasNoHandle) {
    TBitmap b;
    EXPECT_TRUE(b.GetEmpty());
    EXPECT_EQ(b.GetHandle(), nullptr);
    // Height first, then width, as callers that copy a size do.
    b.SetHeight(3);
    EXPECT_EQ(b.GetHandle(), nullptr);
    // The handle appears only now that both sizes are above zero.
    b.SetWidth(4);
    ASSERT_NE(b.GetHandle(), nullptr);
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(b.GetHeight(), 3);
    EXPECT_EQ(PixelOf(b, 3, 2), White) << "a new bitmap is white";
    SetPixel(b.Canvas()->GetHandle(), 0, 0, Red);
    SetPixel(b.Canvas()->GetHandle(), 3, 2, Blue);
    // The picture goes from 4 x 3 to 8 x 3 and then to 8 x 2. Pixel (7, 1) lies in the added
    // columns, so it must be white.
    b.SetWidth(8);
    b.SetHeight(2);
    EXPECT_EQ(PixelOf(b, 0, 0), Red);
    EXPECT_EQ(PixelOf(b, 7, 1), White);
    // The blue pixel at (3, 2) was cut off at height 2. If the old row were still kept somewhere,
    // blue would come back here.
    b.SetHeight(3);
    EXPECT_EQ(PixelOf(b, 3, 2), White) << "the cut-off row is gone";
    BITMAP bm{};
    ASSERT_NE(GetObjectW(b.GetHandle(), sizeof bm, &bm), 0);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL)) << "a device bitmap";
    ReleaseDC(nullptr, screen);
    // One size of zero is enough to make the bitmap empty, although the height is still 3.
    b.SetWidth(0);
    EXPECT_TRUE(b.GetEmpty());
}

// 2 x 2 pictures: bottom row A B, top row C D.
struct Picture {
    // The letters follow the order of rows in a bottom-up file, so a and b are read at y = 1, c
    // and d at y = 0. The tolerance serves 16-bit files: a full channel of 31 may widen to 248 or
    // to 255, which differ by 7.
    const char* name;
    Bytes file;
    COLORREF a, b, c, d;
    int tolerance = 0;
};

// A colour table entry is stored as blue, green, red and a zero byte, the reverse of the order of
// RGB's arguments.
Bytes Quad(COLORREF c) {
    return {GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

Bytes Table(std::initializer_list<COLORREF> colours) {
    Bytes t;
    for (COLORREF c : colours) {
        Bytes q = Quad(c);
        t.insert(t.end(), q.begin(), q.end());
    }
    return t;
}

// Builds one file for each supported layout, with the colours expected at the corners. Pixel bytes
// are given in file order, and each uncompressed row is padded to a multiple of 4 bytes.
std::vector<Picture> GoodPictures() {
    std::vector<Picture> p;
    const Bytes four = Table({Red, Green, Blue, White});
    auto info = [](int bits, Bytes table, Bytes pixels) {
        fixture::Info i;
        i.width = 2;
        i.height = 2;
        i.bitCount = static_cast<std::uint16_t>(bits);
        i.table = std::move(table);
        i.pixels = std::move(pixels);
        return i;
    };
    {
        // The highest bit is the leftmost pixel: 0x40 starts with bits 0, 1 and gives red, white;
        // 0x80 starts with 1, 0 and gives white, red.
        fixture::Info i = info(1, Table({Red, White}), {0x40, 0, 0, 0, 0x80, 0, 0, 0});
        p.push_back({"1 bit", i.File(), Red, White, White, Red});
    }
    {
        // The high half of a byte is the left pixel, so 0x01 is indices 0, 1 and 0x23 is 2, 3. The
        // table has 4 entries instead of the full 16, so clrUsed has to state the count.
        fixture::Info i = info(4, four, {0x01, 0, 0, 0, 0x23, 0, 0, 0});
        i.clrUsed = 4;
        p.push_back({"4 bits, 4 colours", i.File(), Red, Green, Blue, White});
    }
    {
        fixture::Info i = info(8, four, {0, 1, 0, 0, 2, 3, 0, 0});
        i.clrUsed = 4;
        p.push_back({"8 bits", i.File(), Red, Green, Blue, White});
    }
    {
        // Little-endian words with 5 bits per channel: 0x7C00 is red, 0x03E0 green, 0x001F blue
        // and 0x7FFF white.
        fixture::Info i = info(16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F});
        p.push_back({"16 bits 5-5-5", i.File(), Red, Green, Blue, White, 8});
    }
    {
        // Green has 6 bits here, so red moves up to 0xF800 and green is 0x07E0. Compression 3
        // means that the three masks tell the reader where each channel lies.
        fixture::Info i = info(16, {}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF});
        i.compression = 3;
        i.masks = {0xF800, 0x07E0, 0x001F};
        p.push_back({"16 bits 5-6-5 bit fields", i.File(), Red, Green, Blue, White, 8});
    }
    // Two pixels of blue, green, red take 6 bytes, and 2 bytes of padding bring each row to 8.
    const Bytes rows24{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    p.push_back({"24 bits", info(24, {}, rows24).File(), Red, Green, Blue, White});
    // The declared file size plays no part: the rows at the pixel offset do.
    p.push_back(
        {"24 bits, file size too small", info(24, {}, rows24).File(20), Red, Green, Blue, White});
    {
        fixture::Info i = info(24, {}, rows24);
        // A negative height means that the first stored row is the top one, so red and green are
        // expected in c and d instead of a and b.
        i.height = -2;
        p.push_back({"24 bits top-down", i.File(), Blue, White, Red, Green});
    }
    {
        fixture::Info i = info(24, {}, rows24);
        i.headerSize = 108;
        // 17 values of 4 bytes are 68 bytes, which extend the usual 40-byte header to 108.
        i.masks.assign(17, 0); // the rest of the 108-byte header
        p.push_back({"24 bits, 108-byte header", i.File(), Red, Green, Blue, White});
    }
    {
        fixture::Info i =
            info(32, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
        p.push_back({"32 bits", i.File(), Red, Green, Blue, White});
        // The masks describe the layout that plain 32-bit pixels already have, so the same pixel
        // bytes must give the same picture.
        i.compression = 3;
        i.masks = {0xFF0000, 0xFF00, 0xFF};
        p.push_back({"32 bits bit fields", i.File(), Red, Green, Blue, White});
    }
    {
        // Pairs of count and index: one pixel of 0, one of 1, then 0, 0 ends the row; one of 2,
        // one of 3, then 0, 1 ends the picture.
        fixture::Info i = info(8, four, {1, 0, 1, 1, 0, 0, 1, 2, 1, 3, 0, 1});
        i.compression = 1;
        i.clrUsed = 4;
        p.push_back({"RLE8", i.File(), Red, Green, Blue, White});
    }
    {
        // A run takes its indices in turn from the high and low halves of its byte: one pixel of
        // 0x10 gives 1, and two pixels of 0x23 give 2, 3.
        fixture::Info i = info(4, four, {1, 0x00, 1, 0x10, 0, 0, 2, 0x23, 0, 1});
        i.compression = 2;
        i.clrUsed = 4;
        p.push_back({"RLE4", i.File(), Red, Green, Blue, White});
    }
    {
        // Runs and a delta that leave the picture are clipped, not written elsewhere.
        fixture::Info i = info(8, four, {255, 2, 0, 2, 200, 200, 255, 1, 0, 3, 5, 6, 7, 0, 1});
        // The first run fills the bottom row with index 2 and its other 253 pixels are dropped.
        // The delta of 200, 200 then leaves the picture, so the next run and the three literal
        // pixels paint nothing. The top row stays at index 0, which is red.
        i.compression = 1;
        i.clrUsed = 4;
        p.push_back({"RLE8 with runs off the picture", i.File(), Blue, Blue, Red, Red});
    }
    {
        // A core header (12 bytes) with a table of 3-byte entries.
        Bytes f{'B', 'M'};
        // The file size adds the file header, the core header, two table entries of 3 bytes and
        // two rows of 4 bytes, 40 in all. The pixel offset below leaves out the rows and is 32.
        fixture::Put32(f, 14 + 12 + 6 + 8);
        fixture::Put32(f, 0);
        fixture::Put32(f, 14 + 12 + 6);
        fixture::Put32(f, 12);
        // A core header holds width, height, planes and bit count as 16-bit values, unlike the
        // 32-bit sizes of the longer headers.
        fixture::Put16(f, 2);
        fixture::Put16(f, 2);
        fixture::Put16(f, 1);
        fixture::Put16(f, 1);
        f.insert(f.end(), {255, 0, 0, 0, 255, 0}); // blue, green
        f.insert(f.end(), {0x40, 0, 0, 0, 0x80, 0, 0, 0});
        p.push_back({"core header, 1 bit", f, Blue, Green, Green, Blue});
    }
    return p;
}

TEST(Bitmap, ReadsEveryKindOfBitmapFile) {
    for (const Picture& p : GoodPictures()) {
        TBitmap b;
        // Catching the exception names the failing kind and lets the remaining kinds still be
        // tried.
        try {
            Load(b, p.file);
        } catch (const Exception& e) {
            ADD_FAILURE() << p.name << ": " << e.Message();
            continue;
        }
        ASSERT_EQ(b.GetWidth(), 2) << p.name;
        ASSERT_EQ(b.GetHeight(), 2) << p.name;
        EXPECT_PRED3(Near, PixelOf(b, 0, 1), p.a, p.tolerance) << p.name;
        EXPECT_PRED3(Near, PixelOf(b, 1, 1), p.b, p.tolerance) << p.name;
        EXPECT_PRED3(Near, PixelOf(b, 0, 0), p.c, p.tolerance) << p.name;
        EXPECT_PRED3(Near, PixelOf(b, 1, 0), p.d, p.tolerance) << p.name;
    }
}

TEST(Bitmap, IndexedFilesBringTheirPalette) {
    fixture::Info i;
    i.width = i.height = 1;
    i.bitCount = 8;
    i.clrUsed = 3;
    i.table = Table({Red, Green, Blue});
    i.pixels = {2, 0, 0, 0};
    TBitmap b;
    Load(b, i.File());
    ASSERT_NE(b.GetPalette(), nullptr);
    PALETTEENTRY e[4]{};
    // Four entries are asked for and 3 come back, so the palette has the file's own count of
    // colours and is not filled up to 256.
    EXPECT_EQ(GetPaletteEntries(b.GetPalette(), 0, 4, e), 3u);
    EXPECT_EQ(e[2].peBlue, 255);
}

TEST(Bitmap, RefusesBadFilesAndKeepsThePicture) {
    fixture::Info ok;
    ok.width = ok.height = 2;
    ok.bitCount = 8;
    ok.clrUsed = 2;
    ok.table = Table({Red, Green});
    // Two rows of 2 pixels padded to 4 bytes, all of index 1, so the good picture is green
    // throughout.
    ok.pixels = Bytes(8, 1);
    // Makes a single case's change to a copy of the good file, so that the refusal can be put down
    // to that change.
    auto with = [&](auto change) {
        fixture::Info i = ok;
        change(i);
        return i.File();
    };
    Bytes truncated = ok.File();
    truncated.pop_back();
    Bytes offsetPast = ok.File();
    // Bytes 10 and 11 are the low half of the pixel offset, which becomes at least 65535 and so
    // lies far beyond this small file.
    offsetPast[10] = 0xFF;
    offsetPast[11] = 0xFF;
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"no signature", ok.File()},
        {"pixel data one byte short", truncated},
        {"pixel offset past the end", offsetPast},
        {"width 0", with([](fixture::Info& i) { i.width = 0; })},
        {"height 0", with([](fixture::Info& i) { i.height = 0; })},
        {"2 planes", with([](fixture::Info& i) { i.planes = 2; })},
        {"7 bits", with([](fixture::Info& i) { i.bitCount = 7; })},
        {"RLE8 on 4 bits", with([](fixture::Info& i) {
             i.bitCount = 4;
             i.compression = 1;
         })},
        {"bit fields on 8 bits", with([](fixture::Info& i) { i.compression = 3; })},
        {"top-down RLE8", with([](fixture::Info& i) {
             i.compression = 1;
             i.height = -2;
         })},
        {"header of 20 bytes", with([](fixture::Info& i) { i.headerSize = 20; })},
        {"bit fields without masks", with([](fixture::Info& i) {
             i.bitCount = 16;
             i.compression = 3;
             // Table and pixels go as well, so that no bytes after the header could be read as the
             // missing masks.
             i.table.clear();
             i.pixels.clear();
         })},
        {"huge picture, little data", with([](fixture::Info& i) {
             // At 8 bits this needs 10,000,000,000 bytes, more than a 32-bit size can hold.
             i.width = 100000;
             i.height = 100000;
         })},
        {"RLE8 of 4 bytes for 20000 x 15000", with([](fixture::Info& i) {
             i.width = 20000;
             i.height = 15000;
             i.compression = 1;
             // The codes are well formed, an end of row and an end of picture, but 4 bytes cannot
             // account for 300,000,000 pixels.
             i.pixels = {0, 0, 0, 1};
         })},
        {"picture past 2 GiB", with([](fixture::Info& i) {
             // Rounding this width up to a multiple of 4 already exceeds a signed 32-bit value,
             // before the height comes in.
             i.width = 0x7FFFFFFF;
             i.height = 0x7FFFFFFF;
         })},
    };
    // Up to here this case is still the good file; without the changed first byte it would load.
    cases[0].file[0] = 'X';
    // 20 bytes hold the 14-byte file header and only 6 bytes of the header that follows.
    Bytes header(cases[1].file.begin(), cases[1].file.begin() + 20);
    TBitmap b;
    Load(b, ok.File());
    // Blue does not occur in the file, so finding it after a refusal shows that the old picture
    // was neither cleared nor replaced.
    SetPixel(b.Canvas()->GetHandle(), 0, 0, Blue);
    for (const Case& c : cases) {
        EXPECT_THROW(Load(b, c.file), EInvalidGraphic) << c.name;
        EXPECT_EQ(b.GetWidth(), 2) << c.name;
        EXPECT_EQ(PixelOf(b, 0, 0), Blue) << c.name;
    }
    EXPECT_THROW(Load(b, header), EInvalidGraphic) << "file cut inside the header";
    // EXPECT_THROW checks only the type, so the file is loaded again to compare the message.
    // Should nothing be thrown, this block says nothing; the loop above reports that.
    try {
        Load(b, truncated);
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Bitmap image is not valid: pixel data too short");
    }
    for (const Case& c : cases) {
        if (std::string(c.name).rfind("RLE8 of 4 bytes", 0) != 0) continue;
        try {
            Load(b, c.file);
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Bitmap image is not valid: pixel data too short");
        }
    }
}

TEST(Bitmap, SavesAFileItReadsBackAndCopiesPictureAndPalette) {
    fixture::Info i;
    i.width = i.height = 2;
    i.bitCount = 8;
    i.clrUsed = 4;
    i.table = Table({Red, Green, Blue, White});
    i.pixels = {0, 1, 0, 0, 2, 3, 0, 0};
    TBitmap a;
    Load(a, i.File());
    TMemoryStream s;
    a.SaveToStream(s);
    // Saving leaves the position behind the written data, so reading has to begin with a rewind.
    s.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(s);
    EXPECT_EQ(PixelOf(b, 0, 1), Red);
    EXPECT_EQ(PixelOf(b, 1, 0), White);

    TBitmap c;
    c.Assign(&a);
    EXPECT_EQ(PixelOf(c, 1, 1), Green);
    ASSERT_NE(c.GetPalette(), nullptr);
    EXPECT_NE(c.GetPalette(), a.GetPalette()) << "each bitmap owns its palette";
    c.Assign(nullptr);
    EXPECT_TRUE(c.GetEmpty());
}

TEST(Bitmap, CopyPaletteMakesAnIndependentCopy) {
    EXPECT_EQ(CopyPalette(nullptr), nullptr);
    // LOGPALETTE already contains one entry, so room for two more makes three.
    BYTE buf[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)]{};
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf);
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[2] = {1, 2, 3, 0};
    HPALETTE p = CreatePalette(lp);
    HPALETTE q = CopyPalette(p);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    // The original goes before the copy is read; a copy that merely shared its handle would fail
    // below.
    DeleteObject(p);
    PALETTEENTRY e[3]{};
    EXPECT_EQ(GetPaletteEntries(q, 0, 3, e), 3u);
    EXPECT_EQ(e[2].peBlue, 3);
    DeleteObject(q);
}

TEST(Canvas, FillRectAndDrawingAGraphic) {
    TBitmap target, source;
    wintest::WhiteTarget(target, 6, 6);
    target.Canvas()->BrushColor = RGB(0, 0, 255);
    // The right and bottom edges are not part of the rectangle: pixels 1 and 2 are filled in each
    // direction, and (3, 3) stays white.
    target.Canvas()->FillRect({1, 1, 3, 3});
    EXPECT_EQ(PixelOf(target, 1, 1), Blue);
    EXPECT_EQ(PixelOf(target, 3, 3), White);
    source.SetWidth(1);
    source.SetHeight(1);
    SetPixel(source.Canvas()->GetHandle(), 0, 0, Red);
    // Draw keeps the source's size of 1 x 1, so only (4, 4) changes.
    target.Canvas()->Draw(4, 4, &source);
    EXPECT_EQ(PixelOf(target, 4, 4), Red);
    EXPECT_EQ(PixelOf(target, 5, 5), White);
    // The single source pixel is spread over x 0 to 1 and y 4 to 5, so the far corner (1, 5) must
    // be red.
    target.Canvas()->StretchDraw({0, 4, 2, 6}, &source);
    EXPECT_EQ(PixelOf(target, 1, 5), Red);
    // A canvas that belongs to no bitmap has no device context to give, and asking for one throws
    // instead of returning null.
    TCanvas bare;
    EXPECT_THROW(bare.GetHandle(), EInvalidOperation);
}

} // namespace
