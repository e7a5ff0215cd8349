#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "JpegFixture.h"
#include "LmDIBReduceReference.h"
#include "dib/LmDIBConvert.h"
#include "dib/LmLowHistogram.h"
#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"

namespace {

// A 24-bit picture of Width x Height (negative: top-down) whose pixels come from Pixel(x, y, c)
// with c 0 blue, 1 green, 2 red.
template <class Fn> void Make24(TLmDIB& d, int Width, int Height, Fn Pixel) {
    d.SetBitCount(24);
    d.SetWidth(Width);
    d.SetHeight(Height);
    TDIBInfos& i = d.InternalDIB->Infos;
    const std::int64_t stride = RowStride(Width, 24);
    for (int y = 0; y < std::abs(Height); ++y)
        for (int x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c) i.Bits[y * stride + 3 * x + c] = Pixel(x, y, c);
}

// Kind 0: any colours; 1: a few; 2: smooth gradients with mild noise, as in a photograph.
void MakeRandom(TLmDIB& d, int Width, int Height, int Kind, std::mt19937& Rng) {
    Make24(d, Width, Height, [&](int x, int y, int c) {
        const int noise = static_cast<int>(Rng() % 9) - 4;
        switch (Kind) {
        case 0:
            return static_cast<std::uint8_t>(Rng());
        case 1:
            return static_cast<std::uint8_t>((Rng() % 4) * 85);
        default:
            return static_cast<std::uint8_t>(std::clamp(
                40 + c * 50 + 150 * x / Width + 60 * y / std::abs(Height) + noise, 0, 255));
        }
    });
}

// How the rows reach the histogram: all at once; one by one from the last (as a turning decoder
// shows them, stride 0); in strips of five from the last strip, each strip from its top row down
// in memory (negative stride).
enum TFeed { WholePicture, RowByRowBackwards, StripsDownwards };

void Count(TLmDIB& d, TLmLowHistogram& h, TFeed Feed, int FirstRow = 0, int EndRow = -1) {
    const TDIBInfos& i = d.InternalDIB->Infos;
    const int width = i.Header.biWidth;
    const auto rows = static_cast<int>(DIBRows(i.Header));
    const std::int64_t stride = RowStride(width, 24);
    const int end = EndRow < 0 ? rows : EndRow;
    switch (Feed) {
    case WholePicture:
        h.AddRows(i.Bits + FirstRow * stride, stride, width, end - FirstRow);
        break;
    case RowByRowBackwards:
        for (int y = end - 1; y >= FirstRow; --y) h.AddRows(i.Bits + y * stride, 0, width, 1);
        break;
    case StripsDownwards:
        for (int top = end; top > FirstRow; top -= 5) {
            const int n = std::min(5, top - FirstRow);
            h.AddRows(i.Bits + (top - 1) * stride, -stride, width, n);
        }
        break;
    }
}

// The 8-bit result of a reduction and the number of progress reports it made.
struct TReduced {
    TLmDIB D;
    int Reports = 0;
};

void Reduce(TLmDIB& Source, TReduced& Out, TLmLowHistogram* Counted) {
    Out.D.Assign(&Source);
    Out.D.OnProgress = [&Out](TObject*, TProgressStage, std::uint8_t, bool, const TRect&,
                              const std::string&) { ++Out.Reports; };
    if (Counted)
        Out.D.ConvertTo8Bit(*Counted);
    else
        Out.D.ConvertTo8Bit();
}

// Same header, palette and pixel bytes (padding included).
void ExpectSamePicture(TLmDIB& a, TLmDIB& b) {
    const TDIBInfos& x = a.InternalDIB->Infos;
    const TDIBInfos& y = b.InternalDIB->Infos;
    ASSERT_EQ(std::memcmp(&x.Header, &y.Header, sizeof x.Header), 0);
    EXPECT_EQ(std::memcmp(x.ColorTable, y.ColorTable, sizeof x.ColorTable), 0);
    ASSERT_EQ(x.ImageSize, y.ImageSize);
    EXPECT_EQ(std::memcmp(x.Bits, y.Bits, static_cast<std::size_t>(x.ImageSize)), 0);
}

// The counted reduction against the plain one and against the reference implementation.
void ExpectCountedIsPlain(TLmDIB& Source, TLmLowHistogram& Counted) {
    std::vector<TRGBQuad> palette;
    std::vector<std::uint8_t> pixels;
    reducetest::ReferenceLow(Source.InternalDIB->Infos, 8, palette, pixels);
    TReduced counted, plain;
    Reduce(Source, counted, &Counted);
    Reduce(Source, plain, nullptr);
    ExpectSamePicture(counted.D, plain.D);
    EXPECT_EQ(counted.Reports, plain.Reports);
    EXPECT_EQ(counted.Reports, 257);
    const TDIBInfos& c = counted.D.InternalDIB->Infos;
    ASSERT_EQ(c.Header.biClrUsed, palette.size());
    EXPECT_EQ(std::memcmp(c.ColorTable, palette.data(), palette.size() * sizeof(TRGBQuad)), 0);
    ASSERT_EQ(static_cast<std::size_t>(c.ImageSize), pixels.size());
    EXPECT_EQ(std::memcmp(c.Bits, pixels.data(), pixels.size()), 0);
}

TEST(LowHistogram, CountedFromOutsideGivesThePlainReductionOnRandomPictures) {
    struct Case {
        int Width, Height, Kind;
    } cases[] = {
        {1, 1, 0},    {2, 1, 1},    {3, 2, 0},      {13, -11, 2},   {5, 17, 1},
        {257, 31, 0}, {101, -9, 2}, {1031, 517, 2}, {1447, 1449, 2}}; // the last destination is
                                                                      // large enough to hold the
                                                                      // plain work
    std::mt19937 rng(4711);
    for (const Case& k : cases)
        for (TFeed feed : {WholePicture, RowByRowBackwards, StripsDownwards}) {
            SCOPED_TRACE(testing::Message()
                         << k.Width << " x " << k.Height << " kind " << k.Kind << " feed " << feed);
            TLmDIB source;
            MakeRandom(source, k.Width, k.Height, k.Kind, rng);
            // Made for the picture: past 1.25 MiB at 8 bits its memory becomes the result.
            TLmLowHistogram counted(k.Width, k.Height);
            Count(source, counted, feed);
            EXPECT_EQ(counted.PixelCount(), std::int64_t{k.Width} * std::abs(k.Height));
            ExpectCountedIsPlain(source, counted);
        }
}

// The equality above would hold for a conversion that ignored the histogram; this shows the
// split works on what was counted: a histogram of white pixels paints a black picture white. So
// a histogram that matches in size only is the caller's fault, and any other is passed over.
TEST(LowHistogram, TheSplitUsesWhatWasCountedAndPassesOverWhatDoesNotFit) {
    TLmDIB black, white, wider;
    Make24(black, 3, 2, [](int, int, int) { return std::uint8_t{0}; });
    Make24(white, 3, 2, [](int, int, int) { return std::uint8_t{255}; });
    Make24(wider, 4, 2, [](int, int, int) { return std::uint8_t{255}; });
    const auto firstEntry = [](TLmDIB& d) { return d.InternalDIB->Infos.ColorTable[0].rgbGreen; };

    TLmLowHistogram h;
    Count(white, h, WholePicture);
    TReduced a;
    Reduce(black, a, &h);
    EXPECT_EQ(firstEntry(a.D), 255);

    // Spent by that reduction: counted afresh from the picture.
    TReduced b;
    Reduce(black, b, &h);
    EXPECT_EQ(firstEntry(b.D), 0);
    // Counting again starts from nothing, not from what the reduction left in the cells.
    Count(white, h, RowByRowBackwards);
    EXPECT_EQ(h.PixelCount(), 6);
    TReduced c;
    Reduce(black, c, &h);
    EXPECT_EQ(firstEntry(c.D), 255);
    ExpectSamePicture(c.D, a.D);

    // Histograms that do not hold exactly the picture's pixels.
    std::mt19937 rng(77);
    TLmDIB photo;
    MakeRandom(photo, 23, 19, 2, rng);
    const struct {
        const char* What;
        std::function<void(TLmLowHistogram&)> Fill;
    } wrong[] = {
        {"nothing", [](TLmLowHistogram&) {}},
        {"a row missing", [&](TLmLowHistogram& x) { Count(photo, x, WholePicture, 1); }},
        {"a row twice",
         [&](TLmLowHistogram& x) {
             Count(photo, x, WholePicture);
             Count(photo, x, WholePicture, 3, 4);
         }},
        {"another picture", [&](TLmLowHistogram& x) { Count(wider, x, WholePicture); }},
        // Past the most pixels a picture can have: nothing is read from the one pixel given,
        // and counting stops for good.
        {"too many pixels",
         [&](TLmLowHistogram& x) {
             x.AddRows(photo.InternalDIB->Infos.Bits, 0, 1 << 16, 1 << 14);
             Count(photo, x, WholePicture);
         }},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.What);
        TLmLowHistogram x;
        w.Fill(x);
        ExpectCountedIsPlain(photo, x);
    }
    // The reduction kept the memory of a histogram made for a large picture: nothing is counted
    // until Clear makes new memory.
    TLmDIB large;
    MakeRandom(large, 1501, -1399, 2, rng);
    TLmLowHistogram big(1501, -1399);
    Count(large, big, WholePicture);
    ExpectCountedIsPlain(large, big);
    Count(large, big, WholePicture);
    EXPECT_FALSE(big.Matches(1501 * 1399));
    big.Clear();
    Count(large, big, StripsDownwards);
    EXPECT_TRUE(big.Matches(1501 * 1399));
    ExpectCountedIsPlain(large, big);

    TLmLowHistogram x;
    x.AddRows(photo.InternalDIB->Infos.Bits, 0, 1 << 16, 1 << 14);
    Count(photo, x, WholePicture);
    EXPECT_EQ(x.PixelCount(), 0);
    x.Clear();
    Count(photo, x, WholePicture);
    EXPECT_TRUE(x.Matches(23 * 19));
}

// A photo-like JPEG fixture's pixels, and the kinds of file the decoder treats differently.
std::uint8_t JpegPhoto(int x, int y, int c) {
    return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) ^ (x * y >> 2));
}
struct TJpegKinds {
    jpegfixture::Options Turned, Mirrored, Inks;
    TJpegKinds() {
        Turned.app1 = {jpegfixture::Exif(6)};
        Mirrored.app1 = {jpegfixture::Exif(3)};
        Inks.space = JCS_CMYK;
    }
};

// The decoder's rows seen through its sink, upright (strips of rows at once), turned (one row at
// a time) and in four inks (one row at a time, straight into place): the counted reduction of
// the decoded picture is the plain one.
TEST(LowHistogram, CountedFromTheJpegDecoderGivesThePlainReduction) {
    const TJpegKinds k;
    const struct {
        const char* What;
        jpegfixture::Options O;
    } files[] = {
        {"upright", {}}, {"turned", k.Turned}, {"upside down", k.Mirrored}, {"inks", k.Inks}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.What);
        TJPEGImage jpeg;
        TMemoryStream stream(jpegfixture::Make(45, 37, JpegPhoto, f.O));
        jpeg.LoadFromStream(stream);
        TLmDIB decoded;
        decoded.CreateBlank(jpeg.GetWidth(), jpeg.GetHeight(), 24);
        TDIBInfos& i = decoded.InternalDIB->Infos;
        TLmLowHistogram counted;
        int calls = 0;
        jpeg.DecodeTo24BitDIB(
            i.Bits, i.ImageSize,
            [&](const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) {
                ++calls;
                counted.AddRows(First, Stride, Width, Rows);
            });
        EXPECT_GT(calls, 1);
        ExpectCountedIsPlain(decoded, counted);
    }
}

// A JPEG kept as 5-6-5 values while its 24-bit rows are counted, then reduced in that memory:
// the same 8-bit picture as the whole 24-bit one reduced (the program's DIB states its pixels'
// size), in every orientation the decoder turns, at widths whose rows pad differently, and with
// the rows counted on the caller's thread or beside it.
TEST(LowHistogram, AJpegKeptAs565ReducesToThePlainReduction) {
    const TJpegKinds k;
    const struct {
        const char* What;
        jpegfixture::Options O;
        int Width, Height;
    } files[] = {{"upright", {}, 45, 37},
                 {"turned", k.Turned, 45, 37},
                 {"upside down", k.Mirrored, 45, 37},
                 {"inks", k.Inks, 45, 37},
                 {"one column", {}, 1, 5},
                 {"two columns", {}, 2, 3},
                 {"three columns", k.Turned, 2, 3},
                 {"one row", {}, 7, 1},
                 // Large enough to be counted on the counter's thread.
                 {"a megapixel", {}, 1024, 1024},
                 {"a megapixel turned", k.Turned, 1024, 1024}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.What);
        TJPEGImage jpeg;
        TMemoryStream stream(jpegfixture::Make(f.Width, f.Height, JpegPhoto, f.O));
        jpeg.LoadFromStream(stream);
        const int w = jpeg.GetWidth(), h = jpeg.GetHeight();
        TLmDIB whole;
        whole.CreateBlank(w, h, 24);
        TDIBInfos& i = whole.InternalDIB->Infos;
        i.Header.biSizeImage = static_cast<std::uint32_t>(i.ImageSize);
        jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize);

        TLmLowHistogram counted;
        sys::TFileMapping cells = GetFileMap(jpeg.Stride565() * h);
        auto* v = static_cast<std::uint8_t*>(cells.View());
        jpeg.DecodeTo565DIB(v, cells.Size(),
                            [&](const std::uint8_t* First, std::int64_t Stride, int Width,
                                int Rows) { counted.AddRows(First, Stride, Width, Rows); });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = i.Bits + y * RowStride(w, 24) + 3 * x;
                std::uint16_t got;
                std::memcpy(&got, v + y * jpeg.Stride565() + 2 * x, 2);
                ASSERT_EQ(got, (p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3) << x << "," << y;
            }

        std::vector<TRGBQuad> palette;
        std::vector<std::uint8_t> pixels;
        reducetest::ReferenceLow(i, 8, palette, pixels);
        TLmDIB reduced, decoded;
        Reduce565To8BitLow(reduced, std::move(cells), w, h, counted);
        // The same with the rows counted on the counter's thread.
        DecodeJpegTo8BitLow(jpeg, decoded);
        whole.ConvertTo8Bit();
        ExpectSamePicture(reduced, whole);
        ExpectSamePicture(decoded, whole);
        EXPECT_EQ(reduced.GetWidth(), w);
        EXPECT_EQ(reduced.GetHeight(), h);
        EXPECT_EQ(reduced.GetPixelFormat(), lmpf8Bit);
        const TDIBInfos& r = reduced.InternalDIB->Infos;
        ASSERT_EQ(static_cast<std::size_t>(r.ImageSize), pixels.size());
        EXPECT_EQ(std::memcmp(r.Bits, pixels.data(), pixels.size()), 0);
        ASSERT_EQ(r.Header.biClrUsed, palette.size());
    }
}

// The pixels are gone once they are 5-6-5 values: a histogram that does not hold exactly them
// cannot be counted again, and the reduction refuses it, leaving the DIB as it was.
TEST(LowHistogram, A565PictureWithoutItsHistogramIsRefused) {
    std::mt19937 rng(7);
    TLmDIB photo;
    MakeRandom(photo, 9, 4, 2, rng);
    const struct {
        const char* What;
        int Rows, Width, Height;
        std::int64_t Cells;
    } cases[] = {{"a row missing", 3, 9, 4, RowStride(9, 16) * 4},
                 {"counted twice", 8, 9, 4, RowStride(9, 16) * 4},
                 {"too little memory", 4, 9, 4, RowStride(9, 16) * 3},
                 {"no size", 4, 0, 4, RowStride(9, 16) * 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        TLmLowHistogram h;
        const TDIBInfos& i = photo.InternalDIB->Infos;
        for (int n = 0; n < k.Rows; ++n) h.AddRows(i.Bits + (n % 4) * RowStride(9, 24), 0, 9, 1);
        TLmDIB d;
        d.CreateBlank(3, 2, 24);
        EXPECT_THROW(Reduce565To8BitLow(d, GetFileMap(k.Cells), k.Width, k.Height, h),
                     ELmDIBAssert);
        EXPECT_EQ(d.GetWidth(), 3);
        EXPECT_EQ(d.GetBitCount(), 24);
    }
}

// Rows handed to the counter's thread, more at once than a slot holds, one by one, or of another
// width (counted on the caller's thread), add up to what the histogram counts itself.
TEST(LowHistogram, TheCounterThreadCountsWhatTheHistogramWould) {
    std::mt19937 rng(11);
    TLmDIB photo, narrow;
    MakeRandom(photo, 61, 47, 2, rng);
    MakeRandom(narrow, 13, 5, 0, rng);
    for (TFeed feed : {WholePicture, RowByRowBackwards, StripsDownwards}) {
        SCOPED_TRACE(feed);
        TLmLowHistogram viaThread;
        {
            TLmLowHistogramCounter counter(viaThread, 61, 3);
            const TDIBInfos& i = photo.InternalDIB->Infos;
            const std::int64_t stride = RowStride(61, 24);
            if (feed == WholePicture) counter.AddRows(i.Bits, stride, 61, 47);
            if (feed == RowByRowBackwards)
                for (int y = 46; y >= 0; --y) counter.AddRows(i.Bits + y * stride, 0, 61, 1);
            if (feed == StripsDownwards)
                for (int top = 47; top > 0; top -= 5)
                    counter.AddRows(i.Bits + (top - 1) * stride, -stride, 61, std::min(5, top));
            counter.Finish();
            EXPECT_TRUE(viaThread.Matches(61 * 47));
            ExpectCountedIsPlain(photo, viaThread);
        }
        TLmLowHistogram mixed;
        TLmLowHistogramCounter counter(mixed, 61, 4);
        counter.AddRows(narrow.InternalDIB->Infos.Bits, RowStride(13, 24), 13, 5);
        counter.AddRows(photo.InternalDIB->Infos.Bits, RowStride(61, 24), 61, 47);
        counter.Finish();
        EXPECT_EQ(mixed.PixelCount(), 13 * 5 + 61 * 47);
    }
}

} // namespace
