/*
 * Checks the reductions of 24-bit pictures to 8 or 4 bits and of 8-bit pictures to 4 bits. A test
 * fills a source with Make24 or Make8, runs a converter through Reduce into a TResult, and reads
 * the palette and indices back from there. Reduce also counts the step callbacks and holds the
 * result of a Low converter against ReferenceLow. The property tests work out the expected entries
 * again from the pixels, with CellOf and RoundHalfEven. The last tests cover refused sources,
 * exceptions thrown in mid-run and the path through ConvertTo8Bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "DibTestSupport.h"
#include "LmDIBReduceReference.h"
#include "dib/LmDIBConvert.h"

namespace {

using dibtest::ExpectRaises;

// Plain ints, so that the tests can also use it for sums of channel values. The fields run red,
// green, blue, while a TRGBQuad and the pixel bytes run blue, green, red, so every crossing
// between them swaps the order.
struct TRGB {
    int R, G, B;
    bool operator==(const TRGB&) const = default;
    // Gives the ordering that std::set and std::map need when TRGB is the key: red decides first,
    // then green, then blue.
    auto operator<=>(const TRGB&) const = default;
};

// GoogleTest picks this up to print colours in failure messages; without it they would show as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const TRGB& c) {
    return o << "(" << c.R << "," << c.G << "," << c.B << ")";
}

using TReduce = void (*)(const TDIBInfos&, TDIBInfos&, const TStepEvent&);

// Steps is the number of callbacks expected from one run, and it serves as the largest permitted
// palette size as well. High tells which rule for cells and means a test has to apply.
struct TMethod {
    TReduce Fn;
    int Bits, Steps;
    bool High;
    const char* Name;
};
const TMethod TrueColour[] = {
    {ConvertTrueColorTo8BitRGBLow, 8, 256, false, "ConvertTrueColorTo8BitRGBLow"},
    {ConvertTrueColorTo4BitRGBLow, 4, 16, false, "ConvertTrueColorTo4BitRGBLow"},
    {ConvertTrueColorTo8BitRGBHigh, 8, 256, true, "ConvertTrueColorTo8BitRGBHigh"},
    {ConvertTrueColorTo4BitRGBHigh, 4, 16, true, "ConvertTrueColorTo4BitRGBHigh"},
};

// The source table gets entries that a reduction must leave past its own palette.
constexpr TRGBQuad Marker = {1, 2, 3, 4};

// A 24-bit DIB whose pixels, given row after row in memory order, are `pixels`; a negative
// height makes it top-down.
void Make24(TLmDIB& d, int width, int height, const std::vector<TRGB>& pixels) {
    // The setters come before any use of Bits, since the pixels are written for the final depth
    // and size.
    d.SetBitCount(24);
    d.SetWidth(width);
    d.SetHeight(height);
    TDIBInfos& i = d.InternalDIB->Infos;
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(std::abs(height)));
    // Rows are padded to four bytes, so pixel k is not simply at 3 * k. With width 5 the stride is
    // 16, and pixel 7 (row 1, column 2) starts at 16 + 6 = 22.
    const std::int64_t stride = RowStride(width, 24);
    for (size_t k = 0; k < pixels.size(); ++k) {
        std::uint8_t* p = i.Bits + static_cast<std::int64_t>(k / width) * stride + 3 * (k % width);
        // Blue comes first in memory.
        p[0] = static_cast<std::uint8_t>(pixels[k].B);
        p[1] = static_cast<std::uint8_t>(pixels[k].G);
        p[2] = static_cast<std::uint8_t>(pixels[k].R);
    }
    std::fill(i.ColorTable, i.ColorTable + 256, Marker);
}

// An 8-bit DIB of the given indices (row after row) and colour table.
void Make8(TLmDIB& d, int width, int height, const std::vector<int>& indices,
           const std::vector<TRGB>& table, int clrUsed) {
    // No bit count is set here: the helper relies on a new TLmDIB having 8 bits per pixel.
    d.SetWidth(width);
    d.SetHeight(height);
    TDIBInfos& i = d.InternalDIB->Infos;
    const std::int64_t stride = RowStride(width, 8);
    for (size_t k = 0; k < indices.size(); ++k)
        i.Bits[static_cast<std::int64_t>(k / width) * stride + k % width] =
            static_cast<std::uint8_t>(indices[k]);
    // The marker goes in first and the given colours over it, so the entries from table.size() on
    // keep the marker. An index beyond the table therefore still has a known colour.
    std::fill(i.ColorTable, i.ColorTable + 256, Marker);
    for (size_t k = 0; k < table.size(); ++k)
        i.ColorTable[k] = {static_cast<std::uint8_t>(table[k].B),
                           static_cast<std::uint8_t>(table[k].G),
                           static_cast<std::uint8_t>(table[k].R), 0};
    // Set apart from the table's length, because pixels may use entries that this count does not
    // cover.
    i.Header.biClrUsed = static_cast<std::uint32_t>(clrUsed);
}

// A converter's result; its buffer goes with it.
struct TResult {
    // Starts without a buffer; the converter fills it in. Tests of refused sources rely on Bits
    // still being null afterwards.
    TDIBInfos I;
    int Steps = 0;
    TResult() = default;
    // A copy would share Bits, and both destructors would release the same buffer.
    TResult(const TResult&) = delete;
    ~TResult() { ReleaseDIBInfosBits(I); }

    // Reads just the biClrUsed entries in use and ignores rgbReserved.
    std::vector<TRGB> Palette() const {
        std::vector<TRGB> p;
        for (std::uint32_t k = 0; k < I.Header.biClrUsed; ++k)
            p.push_back(
                {I.ColorTable[k].rgbRed, I.ColorTable[k].rgbGreen, I.ColorTable[k].rgbBlue});
        return p;
    }
    // The row counts in memory order, whatever the sign of the height. At 4 bits two pixels share
    // a byte, the even column in the high nibble: a byte 0x21 gives 2 for column 0 and 1 for
    // column 1.
    int Index(std::int64_t row, int x) const {
        const std::uint8_t* r = I.Bits + row * RowStride(I.Header.biWidth, I.Header.biBitCount);
        return I.Header.biBitCount == 8 ? r[x] : x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
    }
    // All indices, row after row in memory order.
    std::vector<int> Indices() const {
        // Goes by pixel and not by byte, so the row padding and the unused nibble of an odd width
        // are left out.
        std::vector<int> v;
        for (std::int64_t y = 0; y < DIBRows(I.Header); ++y)
            for (int x = 0; x < I.Header.biWidth; ++x) v.push_back(Index(y, x));
        return v;
    }
};

// The Low reductions must give exactly what the first, plain implementation gave: the same
// palette and the same bytes, padding included.
void ExpectLowMatchesReference(const TDIBInfos& source, const TDIBInfos& out, int bits) {
    std::vector<TRGBQuad> palette;
    std::vector<std::uint8_t> pixels;
    reducetest::ReferenceLow(source, bits, palette, pixels);
    // The sizes are asserted first because the memcmp that follows would otherwise read past the
    // end of the shorter side.
    ASSERT_EQ(out.Header.biClrUsed, palette.size());
    // Compares whole quads, so rgbReserved has to agree too.
    EXPECT_EQ(std::memcmp(out.ColorTable, palette.data(), palette.size() * sizeof(TRGBQuad)), 0);
    ASSERT_EQ(static_cast<size_t>(out.ImageSize), pixels.size());
    // The text after << is evaluated only when the comparison fails, so the search for the first
    // difference costs nothing on a match.
    EXPECT_EQ(std::memcmp(out.Bits, pixels.data(), pixels.size()), 0)
        << "first difference at byte "
        << std::mismatch(pixels.begin(), pixels.end(), out.Bits).first - pixels.begin();
}

// Runs a reduction; the Low ones are compared with the reference on every picture.
void Reduce(TReduce fn, TLmDIB& source, TResult& out) {
    // The converters are expected to pass a null sender. The count lands in out.Steps, which a
    // test can read even after the converter has thrown.
    fn(source.InternalDIB->Infos, out.I, [&out](TObject* s) {
        EXPECT_EQ(s, nullptr);
        ++out.Steps;
    });
    // Not reached when the converter throws, so an error test sees just the exception.
    if (fn == ConvertTrueColorTo8BitRGBLow || fn == ConvertTrueColorTo4BitRGBLow)
        ExpectLowMatchesReference(source.InternalDIB->Infos, out.I, out.I.Header.biBitCount);
}

// Writes out runs of equal pixels: {Black, 2}, {White, 1} becomes Black, Black, White.
std::vector<TRGB> Repeat(std::initializer_list<std::pair<TRGB, int>> runs) {
    std::vector<TRGB> v;
    for (const auto& [c, n] : runs) v.insert(v.end(), static_cast<size_t>(n), c);
    return v;
}

const TRGB Black{0, 0, 0}, White{255, 255, 255};

// ---- palettes -----------------------------------------------------------------------------------

TEST(ReducePalette, OneColourGivesOneEntryAndStillEveryStep) {
    for (const TMethod& m : TrueColour) {
        // A negative height makes the rows top-down. The results have to be the same and the sign
        // has to survive in the header.
        for (int height : {3, -3}) {
            TLmDIB d;
            Make24(d, 5, height, std::vector<TRGB>(15, {200, 101, 50}));
            TResult out;
            Reduce(m.Fn, d, out);
            const TBitmapInfoHeader& h = out.I.Header;
            EXPECT_EQ(out.Steps, m.Steps) << m.Name;
            EXPECT_EQ(out.Palette(), (std::vector<TRGB>{{200, 101, 50}})) << m.Name;
            EXPECT_EQ(out.Indices(), std::vector<int>(15, 0)) << m.Name;
            EXPECT_EQ(h.biBitCount, m.Bits);
            EXPECT_EQ(h.biCompression, biRGB);
            EXPECT_EQ(h.biSizeImage, 0u);
            EXPECT_EQ(h.biHeight, height);
            EXPECT_EQ(h.biWidth, 5);
            // ImageSize holds the real buffer size, padding included, while biSizeImage stays 0,
            // as the format permits for biRGB. Five pixels take 8 bytes a row at 8 bits and 4
            // bytes at 4 bits, so three rows make 24 or 12.
            EXPECT_EQ(out.I.ImageSize, RowStride(5, m.Bits) * 3);
            EXPECT_EQ(out.I.ColorTable[0].rgbReserved, 0);
            // The entry just past the palette and the last one of the table show that nothing
            // beyond biClrUsed was overwritten.
            EXPECT_EQ(std::memcmp(&out.I.ColorTable[1], &Marker, 4), 0) << m.Name;
            EXPECT_EQ(std::memcmp(&out.I.ColorTable[255], &Marker, 4), 0) << m.Name;
            // The source is untouched.
            EXPECT_EQ(d.InternalDIB->Infos.Header.biBitCount, 24);
            // Byte 2 is the red of the first pixel.
            EXPECT_EQ(d.InternalDIB->Infos.Bits[2], 200);
        }
    }
}

// All three channels have the same variance here, so green wins by its larger weight. The lighter
// half takes the lower index, whichever colour has more pixels.
TEST(ReducePalette, BlackAndWhiteSplitOnGreenWithWhiteFirst) {
    for (const TMethod& m : TrueColour) {
        for (auto [black, white] : {std::pair{1, 5}, {5, 1}, {3, 3}}) {
            TLmDIB d;
            Make24(d, black + white, 1, Repeat({{Black, black}, {White, white}}));
            TResult out;
            Reduce(m.Fn, d, out);
            EXPECT_EQ(out.Palette(), (std::vector<TRGB>{White, Black})) << m.Name;
            // The black pixels come first in the row and get index 1; resize then appends a 0 for
            // each white one. One black and five white give 1, 0, 0, 0, 0, 0.
            std::vector<int> expected(static_cast<size_t>(black), 1);
            expected.resize(static_cast<size_t>(black + white), 0);
            EXPECT_EQ(out.Indices(), expected) << m.Name;
        }
    }
}

// The three channels vary equally, so the weights 4, 3 and 2 decide. The first split, on green,
// puts pure green in front; red and blue are left, and the split on red puts red before blue.
TEST(ReducePalette, RedGreenBlueGiveGreenRedBlue) {
    for (const TMethod& m : TrueColour) {
        TLmDIB d;
        Make24(d, 3, 1, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
        TResult out;
        Reduce(m.Fn, d, out);
        EXPECT_EQ(out.Palette(), (std::vector<TRGB>{{0, 255, 0}, {255, 0, 0}, {0, 0, 255}}))
            << m.Name;
        EXPECT_EQ(out.Indices(), (std::vector<int>{1, 0, 2})) << m.Name;
        EXPECT_EQ(out.Steps, m.Steps);
    }
}

// Both colours fall in one Low cell: 8 and 15 give 1 after a shift by 3, and 4 and 7 give 1 after
// a shift by 2. High works on the exact colours and keeps them apart.
TEST(ReducePalette, LowSharesACellWhereHighSeparates) {
    for (const TMethod& m : TrueColour) {
        TLmDIB d;
        Make24(d, 2, 1, {{8, 4, 8}, {15, 7, 15}});
        TResult out;
        Reduce(m.Fn, d, out);
        if (m.High) {
            EXPECT_EQ(out.Palette(), (std::vector<TRGB>{{15, 7, 15}, {8, 4, 8}})) << m.Name;
            EXPECT_EQ(out.Indices(), (std::vector<int>{1, 0})) << m.Name;
        } else {
            // Mean of the low bits, truncated: (0 + 7) / 2 = 3 red and blue, (0 + 3) / 2 = 1 green.
            EXPECT_EQ(out.Palette(), (std::vector<TRGB>{{11, 5, 11}})) << m.Name;
            EXPECT_EQ(out.Indices(), (std::vector<int>{0, 0})) << m.Name;
        }
    }
}

// Exact ties of 3 vR, 4 vG and 2 vB go to red, then green, then blue; in each case the losing
// axis would split the colours differently. Times 8 so that every colour has a cell of its own.
TEST(ReducePalette, TiesGoToRedThenGreenThenBlue) {
    // Pixels lie in one row. The palette is listed in the order of its entries, and indices holds
    // the entry expected for each pixel.
    struct Case {
        const char* name;
        std::vector<TRGB> pixels, palette;
        std::vector<int> indices;
    } cases[] = {
        // 3 vR = 4 vG = 512/3; computed in double precision, 4 vG comes out larger.
        {"red = green",
         {{0, 0, 0}, {0, 16, 0}, {16, 8, 0}},
         {{16, 8, 0}, {0, 16, 0}, Black},
         {2, 1, 0}},
        {"red = blue",
         {Black, {8, 0, 0}, {8, 0, 16}, {16, 0, 0}},
         {{16, 0, 0}, {8, 0, 16}, {8, 0, 0}, Black},
         {3, 2, 1, 0}},
        {"green = blue",
         {Black, Black, {0, 0, 24}, {0, 16, 8}},
         {{0, 16, 8}, {0, 0, 24}, Black},
         {2, 2, 1, 0}},
        {"all three",
         {Black, {0, 0, 24}, {16, 0, 0}, {16, 16, 8}},
         {{16, 16, 8}, {16, 0, 0}, {0, 0, 24}, Black},
         {3, 2, 1, 0}},
    };
    for (const Case& k : cases) {
        const int n = static_cast<int>(k.pixels.size());
        for (const TMethod& m : TrueColour) {
            TLmDIB d;
            Make24(d, n, 1, k.pixels);
            TResult out;
            Reduce(m.Fn, d, out);
            EXPECT_EQ(out.Palette(), k.palette) << k.name << " " << m.Name;
            EXPECT_EQ(out.Indices(), k.indices) << k.name << " " << m.Name;
        }
        // The same colours as entries of an 8-bit picture, weighted by their use.
        std::vector<TRGB> table = k.pixels;
        std::vector<int> indices;
        // A colour that occurs twice is found at its first entry both times. For "green = blue"
        // the indices are 0, 0, 2, 3, so entry 0 counts two pixels and entry 1 none, and the
        // unused entry must not change the result.
        for (const TRGB& c : k.pixels)
            indices.push_back(
                static_cast<int>(std::find(table.begin(), table.end(), c) - table.begin()));
        TLmDIB d;
        Make8(d, n, 1, indices, table, n);
        TResult out;
        Reduce(Convert8BitRGBTo4BitRGB, d, out);
        EXPECT_EQ(out.Palette(), k.palette) << k.name;
        EXPECT_EQ(out.Indices(), k.indices) << k.name;
    }
}

// 32 greys, one pixel each, end as 16 pairs: 0.5 -> 0, 2.5 -> 2 ... and, one higher, 1.5 -> 2,
// 3.5 -> 4 ...: halves go to the even neighbour in both directions.
TEST(ReducePalette, LeafMeansRoundHalvesToEven) {
    // Starting at 0, each pair has its even grey below the half; starting at 1, above it. Plain
    // rounding up or down would pass one of the two runs and fail the other.
    for (int first : {0, 1}) {
        std::vector<TRGB> greys, palette;
        std::vector<int> indices;
        for (int v = first; v < first + 32; ++v) {
            greys.push_back({v, v, v});
            // The lightest pair gets entry 0. With first = 1, the greys 31 and 32 give 15 - 30 / 2
            // = 0 and 15 - 31 / 2 = 0.
            indices.push_back(15 - (v - first) / 2);
        }
        for (int e = 0; e < 16; ++e) {
            const int v = 30 + 2 * first - 2 * e; // the even one of its pair
            palette.push_back({v, v, v});
        }
        TLmDIB d;
        Make24(d, 8, 4, greys);
        TResult out;
        // Low cannot take part: its cells are four greys wide, so these 32 greys fill at most nine
        // cells, too few for sixteen entries.
        Reduce(ConvertTrueColorTo4BitRGBHigh, d, out);
        EXPECT_EQ(out.Palette(), palette) << first;
        EXPECT_EQ(out.Indices(), indices) << first;

        std::vector<int> entries;
        // Each grey has an entry of its own, used by one pixel, so the weights equal those of the
        // 24-bit picture.
        for (int k = 0; k < 32; ++k) entries.push_back(k);
        TLmDIB e;
        Make8(e, 8, 4, entries, greys, 32);
        TResult out8;
        Reduce(Convert8BitRGBTo4BitRGB, e, out8);
        EXPECT_EQ(out8.Palette(), palette) << first;
        EXPECT_EQ(out8.Indices(), indices) << first;
    }
}

// 4096 x 8228 pixels: black, green and red in 4134, 3994 and 100 rows. N^2 vG is about 1.845e19,
// just past 2^64, and 4 N^2 vG about 7.4e19; cut to 64 bits either would fall below 3 N^2 vR,
// about 2.7e18, and the first split would go to red.
TEST(ReducePalette, WeightsOfAHugePictureAreComparedExactly) {
    // The width is a multiple of four, so a row has no padding and a block of rows can be filled
    // by one memset. At 8 bits the picture takes about 34 MB.
    const int width = 4096, height = 8228;
    TLmDIB d;
    d.SetWidth(width);
    d.SetHeight(height);
    TDIBInfos& i = d.InternalDIB->Infos;
    // Rows 4134 to 8127 become green and rows 8128 to 8227 red. The rows before them are not
    // written: the test relies on them being 0 and on entry 0 being black.
    std::memset(i.Bits + std::int64_t{4134} * width, 1, std::size_t{3994} * width);
    std::memset(i.Bits + std::int64_t{8128} * width, 2, std::size_t{100} * width);
    i.ColorTable[1] = {0, 255, 0, 0};
    i.ColorTable[2] = {0, 0, 255, 0};
    i.Header.biClrUsed = 3;
    TResult out;
    Reduce(Convert8BitRGBTo4BitRGB, d, out);
    EXPECT_EQ(out.Palette(), (std::vector<TRGB>{{0, 255, 0}, {255, 0, 0}, Black}));
    // One sample from each band: row 0 is black, row 4134 is the first green one, and the last row
    // is red.
    EXPECT_EQ(out.Index(0, 0), 2);
    EXPECT_EQ(out.Index(4134, 5), 0);
    EXPECT_EQ(out.Index(height - 1, width - 1), 1);
}

// The pixels use entries 7, 0 and 200, so three colours fit into sixteen entries without loss,
// although biClrUsed says 8.
TEST(ReducePalette, EightBitPictureOfThreeEntriesKeepsThem) {
    const std::vector<TRGB> table = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 1, 1},
                                     {2, 2, 2},    {3, 3, 3},    {4, 4, 4},    {200, 100, 0}};
    TLmDIB d;
    // Entry 200 lies past biClrUsed and counts all the same (its colour is the marker).
    const std::vector<int> indices = {7, 0, 200, 7, 7, 0};
    Make8(d, 3, 2, indices, table, 8);
    TResult out;
    Reduce(Convert8BitRGBTo4BitRGB, d, out);
    EXPECT_EQ(out.Steps, 16);
    const std::vector<TRGB> palette = out.Palette();
    ASSERT_EQ(palette.size(), 3u);
    // Compares colours through the new palette instead of fixed indices, so the order of the three
    // entries is left open.
    for (size_t k = 0; k < indices.size(); ++k) {
        const TRGBQuad& old = d.InternalDIB->Infos.ColorTable[indices[k]];
        const TRGB was{old.rgbRed, old.rgbGreen, old.rgbBlue};
        EXPECT_EQ(palette[static_cast<size_t>(
                      out.Index(static_cast<int>(k) / 3, static_cast<int>(k) % 3))],
                  was)
            << k;
    }
    EXPECT_EQ(out.I.Header.biClrUsed, 3u);
    EXPECT_EQ(out.I.Header.biBitCount, 4);
    // Past the new palette the source table shows through: entry 3 is still the source's {1, 1, 1}
    // and entry 200 the marker.
    EXPECT_EQ(std::memcmp(&out.I.ColorTable[3], &d.InternalDIB->Infos.ColorTable[3], 4), 0);
    EXPECT_EQ(std::memcmp(&out.I.ColorTable[200], &Marker, 4), 0);
}

// ---- properties of random pictures --------------------------------------------------------------

// Pictures of few colours, of noise, and of close colours, so that parts and cells are both large
// and small.
std::vector<TRGB> RandomPicture(std::mt19937& rng, int n, int kind) {
    // The generator's sequence is fixed by the standard, and braced lists evaluate from left to
    // right, so a seed gives the same picture on every compiler.
    auto byte = [&rng] { return static_cast<int>(rng() % 256); };
    std::vector<TRGB> colours;
    for (int k = 0; k < 7; ++k) colours.push_back({byte(), byte(), byte()});
    std::vector<TRGB> v;
    // Kind 2 stays within 4 red, 5 green and 5 blue steps of the cell grid, at most 100 cells, so
    // many pixels share one. A kind other than 0, 1 or 2 adds no pixels and returns an empty list.
    for (int k = 0; k < n; ++k) {
        if (kind == 0) v.push_back(colours[rng() % colours.size()]);
        if (kind == 1) v.push_back({byte(), byte(), byte()});
        if (kind == 2) v.push_back({100 + byte() % 24, 30 + byte() % 16, 200 + byte() % 40});
    }
    return v;
}

// Packs the top 5 bits of red, 6 of green and 5 of blue into 16 bits. (8, 4, 8) and (15, 7, 15)
// both give 2048 + 32 + 1 = 2081.
int CellOf(const TRGB& c) {
    return (c.R >> 3) << 11 | (c.G >> 2) << 5 | (c.B >> 3);
}

// Expects sum >= 0 and n > 0. Comparing 2 * r with n finds an exact half without floating point: 1
// / 2 has the even quotient 0 and stays 0, while 3 / 2 has the odd quotient 1 and becomes 2.
int RoundHalfEven(std::int64_t sum, std::int64_t n) {
    const std::int64_t q = sum / n, r = sum % n;
    return static_cast<int>(2 * r > n || (2 * r == n && q % 2 == 1) ? q + 1 : q);
}

// Every entry is the rounded mean of what was given its index: pixels for High, cell colours
// weighted by their pixels for Low (a cell's colour: its truncated mean).
TEST(ReduceProperty, EntriesAreTheMeansOfTheirPartsAndNeverTooMany) {
    std::mt19937 rng(20240607);
    for (int round = 0; round < 6; ++round) {
        // The kind goes round with the rounds, so each of the three is tried at two sizes.
        const int width = 7 + round * 5, height = 5 + round;
        const std::vector<TRGB> pixels = RandomPicture(rng, width * height, round % 3);
        TLmDIB d;
        Make24(d, width, height, pixels);
        for (const TMethod& m : TrueColour) {
            TResult out;
            Reduce(m.Fn, d, out);
            const std::vector<int> index = out.Indices();
            const std::vector<TRGB> palette = out.Palette();
            std::map<int, std::vector<TRGB>> parts; // index -> the colours that got it
            std::set<TRGB> distinct;
            std::map<int, std::pair<TRGB, std::int64_t>> cells; // cell -> low-bit sums, count
            std::map<int, int> indexOfCell;
            for (size_t k = 0; k < pixels.size(); ++k) {
                const TRGB& c = pixels[k];
                distinct.insert(c);
                // A cell met for the first time starts with zero sums and a zero count. The
                // binding refers to the stored pair, so the next lines update the map itself.
                auto& [sums, count] = cells[CellOf(c)];
                sums = {sums.R + (c.R & 7), sums.G + (c.G & 3), sums.B + (c.B & 7)};
                ++count;
                if (m.High) parts[index[k]].push_back(c);
                if (!m.High) {
                    // One cell, one index.
                    auto [it, fresh] = indexOfCell.emplace(CellOf(c), index[k]);
                    // emplace keeps the index of the cell's first pixel, and each later pixel of
                    // that cell is held against it.
                    EXPECT_EQ(it->second, index[k]) << m.Name;
                    (void)fresh;
                }
            }
            // Brings both methods to one form, a list of colours with weights for each index, so
            // that a single loop can check them.
            std::map<int, std::vector<std::pair<TRGB, std::int64_t>>> weighted;
            if (m.High) {
                for (const auto& [i, colours] : parts)
                    for (const TRGB& c : colours) weighted[i].push_back({c, 1});
            } else {
                for (const auto& [cell, sc] : cells) {
                    const auto& [sums, count] = sc;
                    // The cell number gives back the high bits and the sums give the mean of the
                    // low bits, cut off by integer division. The cell 2081 with red sums 0 + 7
                    // over two pixels gives 3 + 8 = 11.
                    const TRGB mean{static_cast<int>(sums.R / count + (cell >> 11) * 8),
                                    static_cast<int>(sums.G / count + ((cell >> 5) & 63) * 4),
                                    static_cast<int>(sums.B / count + (cell & 31) * 8)};
                    weighted[indexOfCell[cell]].push_back({mean, count});
                }
            }
            const size_t limit = m.High ? distinct.size() : cells.size();
            // There can be no more entries than distinct colours (High) or occupied cells (Low),
            // nor more than the target depth can index.
            EXPECT_LE(palette.size(), std::min<size_t>(limit, static_cast<size_t>(m.Steps)))
                << m.Name;
            EXPECT_EQ(weighted.size(), palette.size()) << m.Name << ": an entry nobody uses";
            for (const auto& [i, members] : weighted) {
                // Guards the palette access below; together with the equal sizes above it also
                // shows that the indices have no gaps.
                ASSERT_LT(static_cast<size_t>(i), palette.size()) << m.Name;
                std::int64_t n = 0, r = 0, g = 0, b = 0;
                for (const auto& [c, w] : members) {
                    n += w;
                    r += w * c.R;
                    g += w * c.G;
                    b += w * c.B;
                }
                // For Low this is a second rounding: the cell means were truncated, and their
                // weighted mean now goes half to even.
                const TRGB mean{RoundHalfEven(r, n), RoundHalfEven(g, n), RoundHalfEven(b, n)};
                EXPECT_EQ(palette[static_cast<size_t>(i)], mean) << m.Name << " entry " << i;
            }
            EXPECT_EQ(out.Steps, m.Steps);
        }
    }
}

// The same picture with its rows stored the other way round, and its pixels in another order:
// the High method gives every pixel the same colour and the palette the same order.
TEST(ReduceProperty, HighDoesNotDependOnPixelOrder) {
    std::mt19937 rng(77);
    const int width = 13, height = 11;
    const std::vector<TRGB> pixels = RandomPicture(rng, width * height, 1);
    std::vector<TRGB> flipped;
    for (int y = height - 1; y >= 0; --y)
        flipped.insert(flipped.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    std::vector<TRGB> shuffled = pixels;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (const TMethod& m : TrueColour) {
        if (!m.High) continue;
        TLmDIB a, b, c;
        Make24(a, width, height, pixels);
        // The rows are reversed and the height is negated, so this is the same picture as a in the
        // other row order.
        Make24(b, width, -height, flipped);
        Make24(c, width, height, shuffled);
        TResult ra, rb, rc;
        Reduce(m.Fn, a, ra);
        Reduce(m.Fn, b, rb);
        Reduce(m.Fn, c, rc);
        EXPECT_EQ(ra.Palette(), rb.Palette()) << m.Name;
        EXPECT_EQ(ra.Palette(), rc.Palette()) << m.Name;
        std::map<TRGB, int> got;
        const std::vector<int> ia = ra.Indices(), ib = rb.Indices(), ic = rc.Indices();
        // Keyed by colour and not by position, so the check holds for whatever order std::shuffle
        // produces. Equal pixels overwrite each other, which is harmless as long as a colour has
        // one index.
        for (size_t k = 0; k < pixels.size(); ++k) got[pixels[k]] = ia[k];
        for (size_t k = 0; k < pixels.size(); ++k) {
            EXPECT_EQ(ib[k], got[flipped[k]]) << m.Name;
            EXPECT_EQ(ic[k], got[shuffled[k]]) << m.Name;
        }
    }
}

// Random pictures of every kind, at sizes that give odd widths, one pixel, top-down rows, and
// destinations large enough to hold the work memory themselves (the last two, for 8 and 4 bits).
// Reduce compares each Low result with the reference.
TEST(ReduceProperty, LowMatchesTheReferenceOnRandomPictures) {
    // Kinds 0 to 2 come from RandomPicture, 3 is a single colour and 4 a gradient. A negative
    // height means top-down rows.
    struct Case {
        int width, height, kind;
    } cases[] = {{1, 1, 1},
                 {1, 1, 3},
                 {2, 1, 0},
                 {3, 2, 1},
                 {5, -3, 2},
                 {7, 5, 3},
                 {13, 11, 0},
                 {13, 11, 1},
                 {64, 33, 2},
                 {257, 31, 1},
                 {101, -9, 4},
                 {255, 64, 4},
                 {1447, 1449, 4},
                 {2901, -1447, 1},
                 // Counted and mapped in bands at once: two of one row each; eight, unequal.
                 {1048579, 2, 0},
                 {4097, -2049, 4}};
    std::mt19937 rng(9931);
    for (const Case& k : cases) {
        const int n = k.width * std::abs(k.height);
        std::vector<TRGB> pixels;
        if (k.kind < 3) {
            pixels = RandomPicture(rng, n, k.kind);
        } else if (k.kind == 3) { // one colour
            pixels.assign(static_cast<size_t>(n), {static_cast<int>(rng() % 256), 17, 250});
        } else { // smooth gradients with mild noise, as in a photograph
            for (int k2 = 0; k2 < n; ++k2) {
                // One draw from -4 to 4 moves all three channels of a pixel, red against the
                // others: noise 4 lowers red by 2 and raises green by 3 and blue by 4.
                const int x = k2 % k.width, y = k2 / k.width,
                          noise = static_cast<int>(rng() % 9) - 4;
                auto at = [](int v) { return std::clamp(v, 0, 255); };
                pixels.push_back(
                    {at(40 + 180 * y / std::abs(k.height) - noise / 2),
                     at(70 + 120 * x / k.width + noise * 3 / 4),
                     at(120 + 100 * (x + y) / (k.width + std::abs(k.height)) + noise)});
            }
        }
        TLmDIB d;
        Make24(d, k.width, k.height, pixels);
        for (TReduce fn : {ConvertTrueColorTo8BitRGBLow, ConvertTrueColorTo4BitRGBLow}) {
            // The comparison fails deep inside Reduce, where the case is not known; the trace adds
            // it to the message.
            SCOPED_TRACE(testing::Message() << k.width << " x " << k.height << " kind " << k.kind);
            TResult out;
            Reduce(fn, d, out);
            EXPECT_EQ(out.Steps, fn == ConvertTrueColorTo8BitRGBLow ? 256 : 16);
        }
    }
}

// ---- layout -------------------------------------------------------------------------------------

// Pictures of 1, 3 and 5 columns, top-down, each column its own grey and the rows the other way
// round: the high nibble comes first, a last odd pixel leaves the low nibble 0, the padding stays
// 0 and the rows keep their order.
TEST(ReduceLayout, FourBitRowsArePackedHighNibbleFirst) {
    for (int width : {1, 3, 5}) {
        std::vector<TRGB> pixels;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                // For width 5 the first row is 0, 40, 80, 120, 160 and the second runs backwards,
                // so swapped rows or columns would show in the bytes.
                const int v = 40 * (y == 0 ? x : width - 1 - x);
                pixels.push_back({v, v, v});
            }
        // The greys in the order of their entries: lightest first.
        auto entryOf = [&](int v) { return width - 1 - v / 40; };
        // Two rows of four bytes: even five pixels need just three, and the fourth is padding.
        std::vector<std::uint8_t> expected(8, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                const int v = pixels[static_cast<size_t>(y * width + x)].R;
                // Two pixels share a byte, hence the |=. For width 5 the rows become 43 21 00 00
                // and 01 23 40 00 in hex.
                expected[static_cast<size_t>(4 * y + x / 2)] |=
                    static_cast<std::uint8_t>(entryOf(v) << (x % 2 ? 0 : 4));
            }
        std::vector<int> entries;
        std::vector<TRGB> table;
        // The 8-bit table runs from dark to light, the reverse of the expected palette, so indices
        // copied straight through would fail.
        for (int x = 0; x < width; ++x) table.push_back({40 * x, 40 * x, 40 * x});
        for (const TRGB& c : pixels) entries.push_back(c.R / 40);

        TLmDIB d24, d8;
        Make24(d24, width, -2, pixels);
        Make8(d8, width, -2, entries, table, width);
        for (auto [fn, source] : {std::pair<TReduce, TLmDIB*>{ConvertTrueColorTo4BitRGBLow, &d24},
                                  {ConvertTrueColorTo4BitRGBHigh, &d24},
                                  {Convert8BitRGBTo4BitRGB, &d8}}) {
            TResult out;
            Reduce(fn, *source, out);
            EXPECT_EQ(out.I.Header.biHeight, -2);
            // Asserted, because the next line reads exactly eight bytes.
            ASSERT_EQ(out.I.ImageSize, 8);
            EXPECT_EQ(std::vector<std::uint8_t>(out.I.Bits, out.I.Bits + 8), expected) << width;
        }
    }
}

// ---- failures -----------------------------------------------------------------------------------

TEST(ReduceErrors, WrongSourcesAreRefusedBeforeAnythingIsMade) {
    // The true-colour converters get depths other than 24. Convert8BitRGBTo4BitRGB also gets an
    // 8-bit source whose compression is 1, which has to be refused for the compression alone.
    struct Case {
        TReduce fn;
        std::uint16_t bits;
        std::uint32_t compression;
        const char* message;
    } cases[] = {
        {ConvertTrueColorTo8BitRGBLow, 8, 0, "ConvertTrueColorTo8BitRGBLow: Invalid Bitcount"},
        {ConvertTrueColorTo4BitRGBLow, 4, 0, "ConvertTrueColorTo4BitRGBLow: Invalid Bitcount"},
        {ConvertTrueColorTo8BitRGBHigh, 1, 0, "ConvertTrueColorTo8BitRGBHigh: Invalid Bitcount"},
        {ConvertTrueColorTo4BitRGBHigh, 8, 1, "ConvertTrueColorTo4BitRGBHigh: Invalid Bitcount"},
        {Convert8BitRGBTo4BitRGB, 24, 0,
         "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
        {Convert8BitRGBTo4BitRGB, 4, 0, "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
        {Convert8BitRGBTo4BitRGB, 8, 1, "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        d.SetBitCount(k.bits);
        d.InternalDIB->Infos.Header.biCompression = k.compression;
        // Counted after the source exists, so that its own buffer does not disturb the comparison.
        const int maps = sys::LiveFileMapCount();
        TResult out;
        ExpectRaises<ELmDIBBadDIBType>([&] { Reduce(k.fn, d, out); }, k.message);
        EXPECT_EQ(out.I.Bits, nullptr);
        EXPECT_EQ(out.Steps, 0);
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
    }
}

TEST(ReduceErrors, AFailureOnTheWayLeavesNoBufferBehind) {
    struct Case {
        TReduce fn;
        int bits;
        const char* name;
    } cases[] = {
        {ConvertTrueColorTo8BitRGBLow, 24, "ConvertTrueColorTo8BitRGBLow"},
        {ConvertTrueColorTo4BitRGBLow, 24, "ConvertTrueColorTo4BitRGBLow"},
        {ConvertTrueColorTo8BitRGBHigh, 24, "ConvertTrueColorTo8BitRGBHigh"},
        {ConvertTrueColorTo4BitRGBHigh, 24, "ConvertTrueColorTo4BitRGBHigh"},
        {Convert8BitRGBTo4BitRGB, 8, "Convert8BitRGBTo4BitRGB"},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        d.SetBitCount(k.bits);
        d.SetWidth(9);
        d.SetHeight(7);
        // The source was made before this count, so a difference later on can only come from the
        // destination or the work memory.
        const int maps = sys::LiveFileMapCount();
        TDIBInfos out;
        int steps = 0;
        // The step callback raises at its third call, after the destination was made.
        ExpectRaises<Exception>(
            [&] {
                // Calls the converter directly, since Reduce supplies a callback of its own. The
                // third step is reached at both depths, as even the 4-bit reductions report
                // sixteen.
                k.fn(d.InternalDIB->Infos, out, [&steps](TObject*) {
                    if (++steps == 3) throw Exception("stop");
                });
            },
            "stop");
        // The converter has to release the destination and clear the pointer as well; a caller
        // that releases its TDIBInfos would otherwise free the buffer twice.
        EXPECT_EQ(out.Bits, nullptr) << k.name;
        EXPECT_EQ(sys::LiveFileMapCount(), maps) << k.name;

        // A source shorter than its rows is a caller's mistake, caught before anything is made.
        TDIBInfos shortSource = d.InternalDIB->Infos.View();
        // One byte too few is enough to be refused. The change is made in the view's own size
        // field, and the buffer still belongs to d, so nothing is released here.
        shortSource.ImageSize -= 1;
        ExpectRaises<ELmDIBAssert>([&] { k.fn(shortSource, out, TStepEvent()); },
                                   std::string(k.name) + ": Pixel Buffer Too Small");
        EXPECT_EQ(sys::LiveFileMapCount(), maps) << k.name;
    }
}

// ---- through the dispatcher ---------------------------------------------------------------------

TEST(ReduceDispatch, ConvertTo8BitUsesLowAndKeepsTheConvertMethod) {
    TLmDIB d;
    Make24(d, 2, 1, {{8, 4, 8}, {15, 7, 15}});
    // The two colours share a cell under Low and stay apart under High, so the palette size shows
    // which one ran. The setting must read 1 again afterwards.
    d.ConvertMethod = 1;
    std::vector<TProgressStage> stages;
    bool fail = false;
    d.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&,
                       const std::string& message) {
        EXPECT_EQ(message, "PixelFormat 24Bit -> 8Bit");
        stages.push_back(stage);
        // The tenth report falls in the middle of the run. Testing for exactly ten lets the
        // closing psEnding report through, because the list is longer by then.
        if (fail && stages.size() == 10) throw Exception("stop");
    };
    d.ConvertTo8Bit();
    EXPECT_EQ(d.ConvertMethod, 1);
    EXPECT_EQ(d.GetBitCount(), 8);
    EXPECT_EQ(d.GetPaletteSize(), 1); // the Low method's shared cell, (11, 5, 11)
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[0].rgbRed, 11);
    // One psStarting, 255 psRunning and one psEnding.
    ASSERT_EQ(stages.size(), 257u);
    EXPECT_EQ(stages.front(), psStarting);
    EXPECT_EQ(std::count(stages.begin(), stages.end(), psRunning), 255);
    EXPECT_EQ(stages.back(), psEnding);

    TLmDIB e;
    Make24(e, 2, 1, {{8, 4, 8}, {15, 7, 15}});
    e.ConvertMethod = 1;
    // The handler refers to the same stages and fail variables, so the list is emptied and the
    // flag set before the second run.
    e.OnProgress = d.OnProgress;
    stages.clear();
    fail = true;
    const int maps = sys::LiveFileMapCount();
    ExpectRaises<Exception>([&] { e.ConvertTo8Bit(); }, "stop");
    EXPECT_EQ(e.ConvertMethod, 1);
    // After the failure the DIB still has its 24-bit picture and its method, and psEnding was
    // reported all the same, so a progress display can close.
    EXPECT_EQ(e.GetBitCount(), 24);
    EXPECT_EQ(stages.back(), psEnding);
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

} // namespace
