/*
 * Exercises the conversions between pixel formats, both through the DIB's SetPixelFormat and by
 * calling single converters. Fill and FillTrueColour set up known pixels and colours, a conversion
 * runs, and PixelsOf gives the resulting bytes with their row padding for comparison. Setting a
 * format may run several steps in a row, with a temporary buffer between them. The tests therefore
 * also watch the count of live file maps, the sharing of stores, and the change and progress
 * events, on failure as well as on success.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DibTestSupport.h"
#include "dib/LmDIBConvert.h"

namespace {

using namespace fixture;
using dibtest::ExpectRaises;

const char* const FormatError = "TLmIntenalDIB.SetPixelsFormat: PixelFormat Error";

// A DIB of the given shape whose pixel bytes are `pixels` (row after row, strides included).
void Fill(TLmDIB& d, int width, int height, int bits, const Bytes& pixels, int colours = -1) {
    // A negative height makes the picture top-down, and a negative colour count leaves biClrUsed
    // as the setters left it.
    d.SetBitCount(bits);
    d.SetWidth(width);
    d.SetHeight(height);
    TDIBInfos& i = d.InternalDIB->Infos;
    // Guards the copy below. A failure here ends this helper but not the calling test, which runs
    // on with an unfilled picture.
    ASSERT_EQ(static_cast<size_t>(i.ImageSize), pixels.size());
    std::memcpy(i.Bits, pixels.data(), pixels.size());
    if (colours >= 0) i.Header.biClrUsed = static_cast<std::uint32_t>(colours);
    // Entry k is blue k, green 255 - k and red k * 7 cut to eight bits, so entry 200 has green 55
    // and red 1400 - 1280 = 120.
    for (int k = 0; k < 256; ++k)
        i.ColorTable[k] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                           static_cast<std::uint8_t>(k * 7), 0};
}

// Returns a copy, so it can be held across a conversion that replaces the store and compared
// afterwards.
Bytes PixelsOf(TLmDIB& d) {
    const TDIBInfos& i = d.InternalDIB->Infos;
    return Bytes(i.Bits, i.Bits + i.ImageSize);
}

TEST(PixelFormat, IsReadOffBitCountAndCompression) {
    struct Case {
        std::uint16_t bits;
        std::uint32_t compression;
        int format; // -1: error
        const char* message;
    } cases[] = {
        {1, 0, lmpf1Bit, nullptr},
        {1, 1, -1, "TLmInternalDIB.GetPixelFormat: Invalid DIB(1Bit)"},
        {4, 0, lmpf4Bit, nullptr},
        {4, 2, lmpf4BitRLE, nullptr},
        {4, 1, -1, "TLmInternalDIB.GetPixelFormat: Invalid DIB(4Bit)"},
        {8, 0, lmpf8Bit, nullptr},
        {8, 1, lmpf8BitRLE, nullptr},
        {8, 2, -1, "TLmInternalDIB.GetPixelFormat: Invalid DIB(8Bit)"},
        {8, 3, -1, "TLmInternalDIB.GetPixelFormat: Invalid DIB(8Bit)"},
        {24, 0, lmpf24Bit, nullptr},
        {24, 1, -1, "TLmInternalDIB.GetPixelFormat: Invalid DIB(24Bit)"},
        {16, 0, -1, "TLmInternalDIB.GetPixelFormat: Invalid DIB(Illegal BitCount)"},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        // The fields are written directly, past the setters, to reach combinations such as 1 bit
        // with compression 1. The buffer does not change to match, so nothing but the format may
        // be asked for.
        d.InternalDIB->Infos.Header.biBitCount = k.bits;
        d.InternalDIB->Infos.Header.biCompression = k.compression;
        if (k.format >= 0)
            EXPECT_EQ(d.GetPixelFormat(), k.format) << k.bits << "/" << k.compression;
        else
            ExpectRaises<ELmDIBInvalidDIB>([&] { d.GetPixelFormat(); }, k.message);
    }
}

TEST(Unpack, OneBitToEightKeepsTableAndIndices) {
    TLmDIB d;
    // 10 x 2, top-down: row 0 = 1011 0000 01, row 1 = 0100 1111 10
    Fill(d, 10, -2, 1, {0xB0, 0x40, 0, 0, 0x4F, 0x80, 0, 0}, 2);
    d.SetPixelFormat(lmpf8Bit);
    const TDIBInfos& i = d.InternalDIB->Infos;
    EXPECT_EQ(i.Header.biBitCount, 8);
    EXPECT_EQ(i.Header.biClrUsed, 2u);
    EXPECT_EQ(i.Header.biHeight, -2);
    EXPECT_EQ(i.ColorTable[1].rgbGreen, 254);
    // The source rows are 4 bytes and the new ones 10 padded to 12. The bytes 0xB0 0x40 are the
    // bits 1011 0000 01, one index each, in the same row order as before.
    const Bytes expected = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, //
                            0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(PixelsOf(d), expected);
}

TEST(Unpack, FourBitToEightAndOneBitToFourWithOddWidths) {
    TLmDIB four;
    // The low half of 0xB7 lies beyond the third pixel. Its 7 must not show up in the result,
    // where padding is zero.
    Fill(four, 3, 1, 4, {0x9A, 0xB7, 0, 0});
    four.SetPixelFormat(lmpf8Bit);
    EXPECT_EQ(PixelsOf(four), (Bytes{9, 10, 11, 0}));

    TLmDIB one;
    // 0xA0 starts with the bits 101, which become the nibbles 1, 0, 1. The odd third pixel fills
    // the high half of the second byte and leaves the low half zero.
    Fill(one, 3, 1, 1, {0xA0, 0, 0, 0});
    one.SetPixelFormat(lmpf4Bit);
    EXPECT_EQ(PixelsOf(one), (Bytes{0x10, 0x10, 0, 0}));
    EXPECT_EQ(one.GetPaletteSize(), 2); // unpacking keeps the colour count
}

TEST(Unpack, IndexedToTrueColourLooksUpTheTable) {
    struct Case {
        int bits;
        Bytes pixels; // 2 x 1
        std::uint8_t first, second;
    } cases[] = {
        {1, {0x40, 0, 0, 0}, 0, 1},
        {4, {0x3C, 0, 0, 0}, 3, 12},
        {8, {200, 7, 0, 0}, 200, 7},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        Fill(d, 2, 1, k.bits, k.pixels);
        d.SetPixelFormat(lmpf24Bit);
        const std::uint8_t a = k.first, b = k.second;
        // Two pixels of blue, green and red make 6 bytes, padded to 8. Index 200 gives 200, 55,
        // 120.
        const Bytes expected = {a,
                                static_cast<std::uint8_t>(255 - a),
                                static_cast<std::uint8_t>(a * 7),
                                b,
                                static_cast<std::uint8_t>(255 - b),
                                static_cast<std::uint8_t>(b * 7),
                                0,
                                0};
        EXPECT_EQ(PixelsOf(d), expected) << k.bits;
        EXPECT_EQ(d.InternalDIB->Infos.Header.biSizeImage, 0u);
    }
}

TEST(Unpack, WrongSourcesAreRefusedBeforeAnythingIsMade) {
    using Fn = void (*)(const TDIBInfos&, TDIBInfos&);
    struct Case {
        Fn convert;
        std::uint16_t goodBits;
        const char* name;
    } cases[] = {
        {Convert1BitRGBTo4BitRGB, 1, "Convert1BitRGBTo4BitRGB"},
        {Convert1BitRGBTo8BitRGB, 1, "Convert1BitRGBTo8BitRGB"},
        {Convert4BitRGBTo8BitRGB, 4, "Convert4BitRGBTo8BitRGB"},
        {Convert1BitRGBToTrueColor, 1, "Convert1BitRGBToTrueColor"},
        {Convert4BitRGBToTrueColor, 4, "Convert4BitRGBToTrueColor"},
        {Convert8BitRGBToTrueColor, 8, "Convert8BitRGBToTrueColor"},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        // First comes a wrong depth without compression, then further down the right depth with a
        // compression set, so each half of the check is tested by itself.
        d.SetBitCount(k.goodBits == 1 ? 8 : 1);
        const int maps = sys::LiveFileMapCount();
        TDIBInfos out;
        const std::string message =
            std::string(k.name) + ": Invalid Bitcount & Compression Combination";
        ExpectRaises<ELmDIBBadDIBType>([&] { k.convert(d.InternalDIB->Infos, out); }, message);
        d.SetBitCount(k.goodBits);
        d.InternalDIB->Infos.Header.biCompression = k.goodBits == 4 ? biRLE4 : biRLE8;
        ExpectRaises<ELmDIBBadDIBType>([&] { k.convert(d.InternalDIB->Infos, out); }, message);
        // The output is still empty and no map was added, so the refusal came before any target
        // buffer was allocated.
        EXPECT_EQ(out.Bits, nullptr);
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
    }
}

TEST(Unpack, SourceShorterThanItsRowsIsAMisuse) {
    TLmDIB d;
    Fill(d, 8, 2, 8, Bytes(16, 1));
    // The size is lowered in a separate infos value, one byte under the two rows of 8 that the
    // header calls for, so the last row would run past the end.
    TDIBInfos src = d.InternalDIB->Infos.View();
    src.ImageSize = 15;
    TDIBInfos out;
    ExpectRaises<ELmDIBAssert>([&] { Convert8BitRGBToTrueColor(src, out); },
                               "Convert8BitRGBToTrueColor: Pixel Buffer Too Small");
}

TEST(Dispatcher, SettingTheCurrentFormatChangesNothing) {
    TLmDIB a;
    TLmDIB b;
    b.Assign(&a);
    int changes = 0, progress = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&,
                       const std::string&) { ++progress; };
    b.SetPixelFormat(lmpf8Bit);
    // The two still share one store: an unneeded conversion must not split it.
    EXPECT_EQ(b.InternalDIB, a.InternalDIB);
    EXPECT_EQ(a.InternalDIB->RefCount, 2);
    EXPECT_EQ(changes + progress, 0);
}

TEST(Dispatcher, RefusesTargetsItHasNoChainFor) {
    TLmDIB d;
    const TStepEvent none;
    // This calls the inner method directly. The outer one returns early when the format is already
    // set, but here the current format is refused just like the numbers that are no target at all.
    for (int target : {int{lmpf8Bit}, 8, 200})
        ExpectRaises<ELmDIBAssert>(
            [&] { d.InternalDIB->SetPixelFormat(static_cast<TLmPixelFormat>(target), 0, 0, none); },
            FormatError);
    EXPECT_EQ(d.GetWidth(), 1);
}

TEST(Dispatcher, ConvertingOneSharerLeavesTheOtherAndDropsTheCachedPalette) {
    TLmDIB a;
    Fill(a, 4, 1, 1, {0x50, 0, 0, 0}, 2);
    // The handle is kept to follow its life: it must survive the conversion of b, which leaves a's
    // store alone, and die when a itself is converted.
    sys::TPaletteHandle old = a.GetPalette();
    TLmDIB b;
    b.Assign(&a);
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.SetPixelFormat(lmpf8Bit);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.GetBitCount(), 8);
    EXPECT_EQ(a.GetBitCount(), 1);
    EXPECT_EQ(a.GetPalette(), old);
    a.SetPixelFormat(lmpf4Bit);
    EXPECT_FALSE(sys::IsLivePalette(old));
    EXPECT_NE(a.GetPalette(), nullptr);
}

TEST(Progress, PercentagesFollowTheStepCount) {
    TLmDIB d;
    d.SetWidth(3);
    std::vector<int> percents;
    std::vector<TProgressStage> stages;
    // The rectangle covers the whole picture, 3 x 1, and redraw is asked for in the ending event
    // alone.
    d.OnProgress = [&](TObject* s, TProgressStage st, std::uint8_t pct, bool redraw, const TRect& r,
                       const std::string& m) {
        EXPECT_EQ(s, &d);
        EXPECT_EQ(r.Right, 3);
        EXPECT_EQ(r.Bottom, 1);
        EXPECT_EQ(m, "job");
        EXPECT_EQ(redraw, st == psEnding);
        stages.push_back(st);
        percents.push_back(pct);
    };
    d.InitProgress(16, "job");
    d.BeginProgress();
    for (int k = 0; k < 16; ++k) d.StepProgress(nullptr);
    d.EndProgress();
    // Percentages are rounded down: step 1 gives 100 / 16 = 6 and step 15 gives 93. The sixteenth
    // step has no event of its own; the 100 comes with the end, so 17 values are reported.
    const std::vector<int> expected = {0,  6,  12, 18, 25, 31, 37, 43, 50,
                                       56, 62, 68, 75, 81, 87, 93, 100};
    EXPECT_EQ(percents, expected);
    EXPECT_EQ(stages.front(), psStarting);
    EXPECT_EQ(stages.back(), psEnding);
    EXPECT_EQ(d.ProgressCount, 16);
}

} // namespace

namespace {

// A 24-bit picture of w x h with a few colours in an asymmetric pattern.
void FillTrueColour(TLmDIB& d, int w, int h) {
    d.SetBitCount(24);
    d.SetWidth(w);
    d.SetHeight(h);
    TDIBInfos& i = d.InternalDIB->Infos;
    // Rows are filled in stored order, so y = 0 is the first row in memory. At 7 x 5 the largest
    // values are 6 * 40 and 4 * 60, both 240, so no byte wraps.
    const std::int64_t stride = RowStride(w, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = i.Bits + y * stride + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 40);
            p[1] = static_cast<std::uint8_t>(y * 60);
            p[2] = static_cast<std::uint8_t>((x + y) % 3 * 100);
        }
}

TEST(Dispatcher, ReductionReportsOneStartEveryStepButTheLastAndOneEnd) {
    TLmDIB d;
    FillTrueColour(d, 7, 5);
    int starting = 0, running = 0, ending = 0, last = -1;
    std::string message;
    d.OnProgress = [&](TObject*, TProgressStage st, std::uint8_t pct, bool, const TRect&,
                       const std::string& m) {
        message = m;
        if (st == psStarting) {
            ++starting;
            EXPECT_EQ(pct, 0);
        }
        if (st == psRunning) {
            ++running;
            last = pct;
        }
        if (st == psEnding) {
            ++ending;
            EXPECT_EQ(pct, 100);
        }
    };
    d.SetPixelFormat(lmpf8Bit);
    EXPECT_EQ(starting, 1);
    // The reduction counts 256 steps and the last is not reported as running, so 255 remain; the
    // final one shows 255 * 100 / 256 = 99.
    EXPECT_EQ(running, 255);
    EXPECT_EQ(last, 99);
    EXPECT_EQ(ending, 1);
    EXPECT_EQ(message, "PixelFormat 24Bit -> 8Bit");
    EXPECT_EQ(d.GetPixelFormat(), lmpf8Bit);

    running = 0;
    d.SetPixelFormat(lmpf24Bit); // unpacking reports nothing
    // The start and the end counted in the first conversion are the 2; nothing is added by the way
    // back to 24 bits.
    EXPECT_EQ(running + starting + ending, 2);
}

TEST(Dispatcher, UnknownReductionMethodIsRefusedButKeyColourStillWorks) {
    TLmDIB d;
    FillTrueColour(d, 6, 2);
    // Selects a method that the reduction to 8 bits has no chain for. The reduction to 1 bit by
    // key colour does not consult it and must go on working.
    d.ConvertMethod = 2;
    int ending = 0;
    d.OnProgress = [&](TObject*, TProgressStage st, std::uint8_t, bool, const TRect&,
                       const std::string&) { ending += st == psEnding; };
    const Bytes before = PixelsOf(d);
    ExpectRaises<ELmDIBAssert>([&] { d.SetPixelFormat(lmpf8Bit); }, FormatError);
    EXPECT_EQ(ending, 1); // the started progress is ended also on failure
    EXPECT_EQ(PixelsOf(d), before);
    d.BWColor = 0x000000; // pixel (0, 0) is black
    d.SetPixelFormat(lmpf1Bit);
    EXPECT_EQ(d.GetPaletteSize(), 2);
    // The first stored pixel equals the key colour and is the highest bit of its byte, so a match
    // is stored as 1.
    EXPECT_EQ(d.InternalDIB->Infos.Bits[0] & 0x80, 0x80);
}

TEST(Dispatcher, ThreeStepChainLeavesNoIntermediateBufferAlsoWhenTheLastStepFails) {
    // Run-length 4 bits, 16 x 2: decode, unpack to 8, encode 8.
    TLmDIB d;
    Info rle;
    rle.width = 16;
    rle.height = 2;
    rle.bitCount = 4;
    rle.compression = biRLE4;
    rle.table = Table(16);
    // Each row is one run of 16 pixels, then the end-of-line pair 0, 0; the pair 0, 1 ends the
    // picture.
    rle.pixels = {16, 0x11, 0, 0, 16, 0x44, 0, 0, 0, 1};
    dibtest::Load(d, rle.File());
    const int maps = sys::LiveFileMapCount();
    d.SetPixelFormat(lmpf8BitRLE);
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
    EXPECT_EQ(d.GetPixelFormat(), lmpf8BitRLE);
    d.SetPixelFormat(lmpf8Bit);
    EXPECT_EQ(d.InternalDIB->Infos.Bits[0], 1);
    // Rows of 16 pixels at 8 bits need no padding, so index 17 is the second pixel of the second
    // row.
    EXPECT_EQ(d.InternalDIB->Infos.Bits[17], 4);

    // Noise does not fit the room of a run-length picture: the encoder fails last.
    TLmDIB noisy;
    rle.width = 9;
    rle.height = 1;
    // The pair 0, 9 announces nine literal pixels, 1 to 9, in five bytes and a pad byte. At 8 bits
    // such a literal takes 2 + 9 + 1 = 12 bytes before any end mark, already as much as the plain
    // row of 9 padded to 12.
    rle.pixels = {0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0, 0, 1};
    dibtest::Load(noisy, rle.File());
    const Bytes before = PixelsOf(noisy);
    int changes = 0;
    noisy.OnChange = [&](TObject*) { ++changes; };
    const int before_maps = sys::LiveFileMapCount();
    EXPECT_THROW(noisy.SetPixelFormat(lmpf8BitRLE), ELmDIBCompressionFailed);
    // The two earlier steps had made their buffers when the encoder failed. These must be gone,
    // and the picture must keep its format and pixels without a change event.
    EXPECT_EQ(sys::LiveFileMapCount(), before_maps);
    EXPECT_EQ(PixelsOf(noisy), before);
    EXPECT_EQ(noisy.GetPixelFormat(), lmpf4BitRLE);
    EXPECT_EQ(changes, 0);
}

TEST(Dispatcher, HalftoneTargetsAlwaysConvertAndReadBackAsTheirResult) {
    TLmDIB d;
    Fill(d, 4, 2, 8, Bytes(8, 3));
    int changes = 0;
    d.OnChange = [&](TObject*) { ++changes; };
    d.SetPixelFormat(lmpfHalfTone);
    EXPECT_EQ(d.GetPixelFormat(), lmpf8Bit);
    EXPECT_EQ(d.GetPaletteSize(), 215);
    d.SetPixelFormat(lmpfHalfTone);
    // The second call converts again although the picture is already in halftone form, because the
    // format reads back as plain 8 bits and never equals the halftone target.
    EXPECT_EQ(changes, 2);
    d.SetPixelFormat(lmpfHalfToneBW);
    EXPECT_EQ(d.GetPixelFormat(), lmpf1Bit);
    EXPECT_EQ(d.GetPaletteSize(), 2);
}

TEST(Dispatcher, ConvertTo8BitUsesTheLowMethodAndRestoresTheChosenOne) {
    TLmDIB d;
    FillTrueColour(d, 5, 3);
    d.ConvertMethod = 1;
    d.ConvertTo8Bit();
    EXPECT_EQ(d.GetPixelFormat(), lmpf8Bit);
    // The method is switched for the length of the call, so the caller's choice of 1 must be back
    // afterwards.
    EXPECT_EQ(d.ConvertMethod, 1);
    // Already 8 bits: nothing happens.
    int changes = 0;
    d.OnChange = [&](TObject*) { ++changes; };
    d.ConvertTo8Bit();
    EXPECT_EQ(changes, 0);
    // A failure restores it too.
    d.InternalDIB->Infos.Header.biCompression = 3;
    // Compression 3 is not valid at 8 bits, so reading the current format raises, and the method
    // must be restored on that way out as well.
    EXPECT_THROW(d.ConvertTo8Bit(), ELmDIBInvalidDIB);
    EXPECT_EQ(d.ConvertMethod, 1);
}

} // namespace
