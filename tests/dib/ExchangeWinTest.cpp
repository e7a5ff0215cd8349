/*
 * Checks how a DIB trades pictures with GDI bitmaps, palettes and drawing surfaces. Make24 and
 * Section build sources with known pixels, which pass through Assign, Draw or a DIB canvas; the
 * result is read back from the target bitmap or straight from the DIB's buffer. Counts of live
 * file maps taken around an operation show that temporary DIBs are released. The halftone tests
 * rest on a fixed set of 215 colours, and the canvas tests on the rule that a shared store is
 * split before it is drawn on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "DibTestSupport.h"
#include "WinTestSupport.h"
#include "dib/LmDIBCanvas.h"
#include "sys/FileMap.h"

namespace {

using dibtest::ExpectRaises;
using wintest::PixelOf;

constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), White = RGB(255, 255, 255);

// A bottom-up 24-bit DIB whose pixels come from Colour(x, y), y counted from the top.
void Make24(TLmDIB& d, int w, int h, const std::function<COLORREF(int, int)>& Colour) {
    d.SetBitCount(24);
    d.SetWidth(w);
    d.SetHeight(h);
    // Taken after the three setters, so that Bits belongs to the store of the final shape.
    const TDIBInfos& i = d.InternalDIB->Infos;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are padded to four bytes and the top row is stored last: in a 3 x 3 picture the
            // stride is 12, so pixel (2, 0) lies at 2 * 12 + 6 = 30.
            std::uint8_t* p = i.Bits + (h - 1 - y) * RowStride(w, 24) + 3 * x;
            const COLORREF c = Colour(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
}

// Mirrors the address sum in Make24, so it holds for bottom-up 24-bit pictures alone. The pointer
// goes into the DIB's own buffer and must be fetched again once the store has been replaced; its
// bytes run blue, green, red.
const std::uint8_t* Pixel24(TLmDIB& d, int x, int y) {
    const TDIBInfos& i = d.InternalDIB->Infos;
    return i.Bits + (d.GetHeight() - 1 - y) * RowStride(d.GetWidth(), 24) + 3 * x;
}

// A DIB-section bitmap of the given depth, so that the source's depth does not depend on the
// display. Pixels are index 1 (or grey 0x80 in every byte) everywhere.
HBITMAP Section(int bits, int w, int h) {
    // BITMAPINFO declares room for a single colour; this struct has the same layout with all 256,
    // so that the cast below gives CreateDIBSection a full table.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi{};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = w;
    bi.h.biHeight = h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = static_cast<WORD>(bits);
    // Entry k has blue k and green 255 - k, so a colour read back later tells which entry it came
    // from: entry 200 must show green 55.
    for (int k = 0; k < 256; ++k)
        bi.c[k] = {static_cast<BYTE>(k), static_cast<BYTE>(255 - k), 7, 0};
    void* p = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p,
                                 nullptr, 0);
    const int stride = (w * bits + 31) / 32 * 4;
    // One byte value serves a whole row: 0xFF is eight 1-bit indices of 1, 0x11 is two 4-bit ones,
    // and 1 is a single 8-bit one.
    const BYTE fill = bits == 1 ? 0xFF : bits == 4 ? 0x11 : bits == 8 ? 1 : 0x80;
    memset(p, fill, static_cast<size_t>(stride * h));
    return b;
}

TEST(Exchange, AssignFromBitmapsOfEveryDepth) {
    // Depths up to 8 bits keep their depth and get a full table of 2, 16 or 256 colours; 16 and 32
    // bits both arrive as 24 without a table.
    struct Case {
        int bits, dibBits, paletteSize;
    } cases[] = {{1, 1, 2}, {4, 4, 16}, {8, 8, 256}, {16, 24, 0}, {24, 24, 0}, {32, 24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TBitmap b;
        b.SetHandle(Section(c.bits, 3, 2));
        TLmDIB d;
        int changes = 0;
        d.OnChange = [&](TObject*) { ++changes; };
        d.Assign(&b);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(d.GetWidth(), 3);
        EXPECT_EQ(d.GetHeight(), 2);
        EXPECT_EQ(d.GetBitCount(), c.dibBits);
        EXPECT_EQ(d.GetPaletteSize(), c.paletteSize);
        const TDIBInfos& i = d.InternalDIB->Infos;
        if (c.bits == 8) {
            // GetDIBits filled the colour table from the bitmap's own colours.
            EXPECT_EQ(i.ColorTable[1].rgbBlue, 1);
            EXPECT_EQ(i.ColorTable[1].rgbGreen, 254);
            EXPECT_EQ(i.ColorTable[200].rgbGreen, 55);
            EXPECT_EQ(i.Bits[0], 1);
        }
        // The 16-bit source is left out because 0x8080 read as 5-5-5 has zero in its low five
        // bits, so its blue is 0 and not near 0x80.
        if (c.bits >= 24) {
            EXPECT_NEAR(i.Bits[0], 0x80, 8);
        }
    }
}

TEST(Exchange, AssignFromTheScreensBitmapGivesTrueColour) {
    TBitmap b;
    b.SetWidth(2);
    b.SetHeight(2);
    SetPixel(b.Canvas()->GetHandle(), 0, 0, Red);
    TLmDIB d;
    d.Assign(&b);
    EXPECT_EQ(d.GetBitCount(), 24);
    EXPECT_EQ(d.GetPaletteSize(), 0);
    const std::uint8_t* topLeft = Pixel24(d, 0, 0);
    EXPECT_EQ(topLeft[2], 255);
    EXPECT_EQ(topLeft[0], 0);
    EXPECT_EQ(Pixel24(d, 1, 1)[0], 255) << "white elsewhere";
}

TEST(Exchange, AssignFromAnEmptyBitmapKeepsThePicture) {
    TLmDIB d;
    Make24(d, 3, 3, [](int, int) { return Red; });
    TBitmap empty;
    // The bitmap has no size to make a DIB from. The exception must come before d gives up its old
    // store, which the two checks after it confirm.
    ExpectRaises<ELmDIBInvalidDIBPara>([&] { d.Assign(&empty); },
                                       "TLmInternalDIB.CreateDIB: Invalid Parameters");
    EXPECT_EQ(d.GetWidth(), 3);
    EXPECT_EQ(Pixel24(d, 2, 2)[2], 255);
}

TEST(Exchange, AssignToBitmapGivesSizePixelsAndAPaletteOfItsOwn) {
    TBitmap b;
    {
        TLmDIB d;
        d.SetWidth(3);
        d.SetHeight(2);
        TRGBQuad* t = d.InternalDIB->Infos.ColorTable;
        t[0] = {0, 0, 255, 0};            // red
        t[1] = {255, 0, 0, 0};            // blue
        d.InternalDIB->Infos.Bits[0] = 1; // bottom-left
        // With this mode on, GetPalette would hand out the halftone palette. The assignment has to
        // put the mode aside to give the bitmap the DIB's own colours, then set it back.
        d.HalftoneMode = 1;
        b.Assign(&d); // the bitmap asks the DIB to assign itself
        EXPECT_EQ(d.HalftoneMode, 1) << "restored";
        EXPECT_EQ(b.GetWidth(), 3);
        EXPECT_EQ(b.GetHeight(), 2);
        ASSERT_NE(b.GetPalette(), nullptr);
        EXPECT_NE(static_cast<void*>(b.GetPalette()), d.InternalDIB->PaletteHandle);
    }
    // The DIB and its palette are gone; the bitmap's copy lives on with the DIB's own colours.
    PALETTEENTRY e[2]{};
    EXPECT_EQ(GetPaletteEntries(b.GetPalette(), 0, 2, e), 2u);
    // Entry 1 tells the two palettes apart: it is pure blue in the DIB's own table, while the
    // halftone cube has blue 64 there.
    EXPECT_EQ(e[1].peBlue, 255);
    EXPECT_EQ(PixelOf(b, 0, 1), Blue);
    EXPECT_EQ(PixelOf(b, 2, 0), Red);
}

TEST(Exchange, DrawStretchesAndMirrors) {
    TLmDIB d;
    Make24(d, 2, 1, [](int x, int) { return x == 0 ? Red : Blue; });
    struct Case {
        const char* name;
        TRect rect;
        int x0, y0;
        COLORREF at0;
        int x1, y1;
        COLORREF at1;
    } cases[] = {
        {"stretched", {1, 1, 9, 9}, 1, 1, Red, 8, 8, Blue},
        // A negative width runs leftwards from Left; points clear of the edges, which the
        // system may place one pixel either way.
        {"mirrored", {10, 1, 2, 9}, 4, 1, Blue, 8, 8, Red},
    };
    // Both modes must give the same picture, since red and blue are themselves colours of the
    // halftone cube and leave no error to spread to neighbours.
    for (std::uint8_t mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode ? " halftone" : ""));
            d.HalftoneMode = mode;
            TBitmap t;
            wintest::WhiteTarget(t, 10, 10);
            t.Canvas()->StretchDraw(c.rect, &d);
            EXPECT_EQ(PixelOf(t, c.x0, c.y0), c.at0);
            EXPECT_EQ(PixelOf(t, c.x1, c.y1), c.at1);
            // Both corners lie outside the drawn rows 1 to 8, whichever way the width runs, so
            // they must keep the target's white.
            EXPECT_EQ(PixelOf(t, 0, 0), White);
            EXPECT_EQ(PixelOf(t, 9, 9), White);
        }
    }
}

TEST(Exchange, DrawOneRedPixelFillsTheRectangle) {
    TLmDIB d;
    Make24(d, 1, 1, [](int, int) { return Red; });
    EXPECT_EQ(d.GetPalette(), nullptr);
    TBitmap t;
    wintest::WhiteTarget(t, 10, 10);
    d.Draw(t.Canvas(), {0, 0, 10, 10});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(PixelOf(t, x, y), Red) << x << "," << y;
}

TEST(Exchange, HalftoneModesDrawOnlyTheirPalettesColours) {
    TLmDIB d;
    // Green 100 falls between the cube's levels 85 and 128, so no source pixel is itself a cube
    // colour and mode 1 has to mix.
    Make24(d, 8, 8, [](int x, int y) { return RGB(100 + 3 * x, 100, 90 + 2 * y); });
    const int before = sys::LiveFileMapCount();
    std::set<COLORREF> cube;
    const int greens[] = {0, 43, 85, 128, 171, 214, 255}, blues[] = {0, 64, 128, 192, 255};
    for (int r = 0; r < 6; ++r)
        for (int g : greens)
            for (int b : blues) cube.insert(RGB(r * 51, g, b));
    for (COLORREF c : {RGB(128, 0, 0), RGB(128, 128, 0), RGB(128, 0, 128), RGB(192, 192, 192),
                       RGB(128, 128, 128)})
        cube.insert(c);
    // Six reds, seven greens and five blues make 210, and the five extra colours are not among
    // them because 128 and 192 are not multiples of 51.
    ASSERT_EQ(cube.size(), 215u);
    for (std::uint8_t mode : {1, 2, 3}) {
        SCOPED_TRACE(int(mode));
        d.HalftoneMode = mode;
        TBitmap t;
        wintest::WhiteTarget(t, 16, 16);
        // A marker that is in neither the cube nor black and white: modes 1 and 2 must paint over
        // it, and mode 3 must leave it standing.
        SetPixel(t.Canvas()->GetHandle(), 3, 3, RGB(1, 2, 3));
        d.Draw(t.Canvas(), {0, 0, 16, 16});
        std::set<COLORREF> seen;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) seen.insert(PixelOf(t, x, y));
        if (mode == 1) {
            for (COLORREF c : seen) EXPECT_TRUE(cube.count(c)) << std::hex << c;
            EXPECT_GT(seen.size(), 1u) << "error diffusion mixes neighbours";
        } else if (mode == 2) {
            EXPECT_EQ(seen, (std::set<COLORREF>{0, White}));
        } else {
            EXPECT_EQ(PixelOf(t, 3, 3), RGB(1, 2, 3)) << "any other mode draws nothing";
        }
        EXPECT_EQ(d.HalftoneMode, mode);
    }
    EXPECT_EQ(sys::LiveFileMapCount(), before) << "the temporary DIB is gone";
}

TEST(Exchange, HalftonePaletteHasTheCubeColours) {
    TLmDIB a, b;
    a.HalftoneMode = b.HalftoneMode = 1;
    HPALETTE p = static_cast<HPALETTE>(a.GetPalette());
    // Two separate DIBs get the same handle, so the halftone palette is shared and does not belong
    // to either of them.
    ASSERT_EQ(p, b.GetPalette());
    PALETTEENTRY e[256]{};
    ASSERT_EQ(GetPaletteEntries(p, 0, 256, e), 215u);
    // Blue runs fastest, then green, then red, so a red step is 7 * 5 = 35 entries. The index is
    // 70 + 15 + 1 = 86, and red level 2 is 2 * 51 = 102.
    const PALETTEENTRY& c = e[2 * 35 + 3 * 5 + 1]; // red level 2, green 3, blue 1
    EXPECT_EQ(c.peRed, 102);
    EXPECT_EQ(c.peGreen, 128);
    EXPECT_EQ(c.peBlue, 64);
    // The five extra colours follow the 210 of the cube, and the grey of 192 is the fourth of
    // them: 210 + 3 = 213.
    EXPECT_EQ(e[213].peRed, 192);
    a.HalftoneMode = 2;
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(a.GetPalette()), 0, 256, e), 2u);
}

TEST(DIBCanvas, DrawingLandsInTheDIBsOwnPixels) {
    TLmDIB d, other;
    Make24(d, 4, 4, [](int, int) { return White; });
    other.Assign(&d); // shared until the canvas makes d's store private
    const std::uint8_t* mine = d.InternalDIB->Infos.Bits;
    int changes = 0;
    d.OnChange = [&](TObject*) { ++changes; };
    {
        TLmDIBCanvas c(&d);
        // Creating the canvas has already split the store, before anything is drawn, so the other
        // DIB is now the sole user of the old one.
        EXPECT_EQ(other.InternalDIB->RefCount, 1);
        mine = d.InternalDIB->Infos.Bits;
        c.BrushColor = RGB(255, 0, 0);
        c.FillRect({1, 1, 3, 3});
        // The change is not reported while the canvas lives; one single event follows when the
        // block ends and the canvas is destroyed.
        EXPECT_EQ(changes, 0);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d.InternalDIB->Infos.Bits, mine) << "no copy";
    EXPECT_EQ(Pixel24(d, 1, 1)[2], 255);
    EXPECT_EQ(Pixel24(d, 1, 1)[0], 0);
    EXPECT_EQ(Pixel24(d, 3, 3)[0], 255) << "outside stays white";
    EXPECT_EQ(Pixel24(other, 1, 1)[0], 255) << "the other user keeps its picture";
}

TEST(DIBCanvas, IndexedDIBTakesPaletteIndices) {
    TLmDIB d;
    d.SetWidth(4);
    d.SetHeight(4);
    d.InternalDIB->Infos.ColorTable[5] = {0, 0, 255, 0};
    // Index 5 has to lie within the used part of the table for the canvas to find red there, so
    // the count is raised before the canvas is made.
    d.InternalDIB->Infos.Header.biClrUsed = 256;
    {
        TLmDIBCanvas c(&d);
        c.BrushColor = RGB(255, 0, 0);
        c.FillRect({0, 0, 4, 4});
    }
    EXPECT_EQ(d.InternalDIB->Infos.Bits[0], 5);
}

TEST(DIBCanvas, RunLengthDIBCannotBeDrawnOn) {
    TLmDIB d;
    d.SetWidth(64); // wide enough for run-length data to be the smaller
    d.SetHeight(4);
    d.SetPixelFormat(lmpf8BitRLE);
    // Counted after the switch to run-length form, so that the difference shows what the failed
    // constructor alone left behind.
    const int before = sys::LiveFileMapCount();
    ExpectRaises<EOutOfResources>([&] { TLmDIBCanvas c(&d); },
                                  "TLmDIBCanvas.Create: Cannot Create Memory DC");
    EXPECT_EQ(sys::LiveFileMapCount(), before);
    // It still draws, through the system's own run-length reader.
    TBitmap t;
    wintest::WhiteTarget(t, 4, 4);
    d.Draw(t.Canvas(), {0, 0, 4, 4});
    EXPECT_EQ(PixelOf(t, 0, 0), RGB(0, 0, 0));
}

} // namespace
