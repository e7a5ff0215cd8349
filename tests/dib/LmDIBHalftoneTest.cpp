/*
 * Tests the converters that reduce a picture to a halftone palette, to dithered black and white,
 * or to a one-bit mask of a key colour. A test fills a TPic, hands its TDIBInfos to a converter
 * and reads the TOut back as pixel numbers or raw bytes. The expected values are worked by hand or
 * come from Model, a slow and simple form of the same dither. Further tests look at the result's
 * header and colour table, at conversion through TLmDIB, and at refused sources, which must raise
 * the right message and leave no buffer. Rows are counted in memory order, so the sign of biHeight
 * never moves a pixel here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DibTestSupport.h"
#include "dib/LmDIBConvert.h"

namespace {

using dibtest::ExpectRaises;

// Three plain ints without padding, so two colours can be compared with memcmp, as the key colour
// test does. Values must lie in 0 to 255, because TPic cuts them to bytes.
struct TC {
    int R, G, B;
};

TC Grey(int v) {
    return {v, v, v};
}

// A source picture held by a TLmDIB; rows are counted in memory order.
class TPic {
public:
    TPic(int Width, int Rows, int Bits) : FWidth(Width), FBits(Bits) {
        FDIB.SetBitCount(Bits);
        FDIB.SetWidth(Width);
        FDIB.SetHeight(Rows);
    }
    // A 24-bit picture with the colour Colour(x, y) at every pixel.
    TPic(int Width, int Rows, const std::function<TC(int, int)>& Colour) : TPic(Width, Rows, 24) {
        for (int y = 0; y < Rows; ++y)
            for (int x = 0; x < Width; ++x) SetRGB(x, y, Colour(x, y));
    }
    // Gives the live structure, not a copy: tests change biHeight or biClrUsed through it and the
    // next conversion sees the change.
    TDIBInfos& Infos() { return FDIB.InternalDIB->Infos; }
    // The stride comes from the constructor's width and bit count, not from the header, so a
    // header edited by a test does not shift the rows.
    std::uint8_t* Row(int y) { return Infos().Bits + y * RowStride(FWidth, FBits); }
    void SetRGB(int x, int y, TC c) {
        std::uint8_t* p = Row(y) + 3 * x;
        p[0] = static_cast<std::uint8_t>(c.B);
        p[1] = static_cast<std::uint8_t>(c.G);
        p[2] = static_cast<std::uint8_t>(c.R);
    }
    // Changes one pixel and keeps its neighbours in the same byte, so pixels can be set in any
    // order. Index must fit the bit count.
    void SetIndex(int x, int y, int Index) {
        std::uint8_t* row = Row(y);
        if (FBits == 8) {
            row[x] = static_cast<std::uint8_t>(Index);
        } else if (FBits == 4) {
            // The left pixel of a pair sits in the high four bits: x = 4 uses shift 4 and x = 5
            // uses shift 0, both in byte 2. An Index above 15 at an odd x would spill into the
            // left neighbour.
            const int shift = x & 1 ? 0 : 4;
            row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(0xF << shift)) | Index << shift);
        } else {
            // The leftmost pixel is the highest bit: x = 10 gives 0x80 >> 2 = 0x20 in byte 1.
            const int bit = 0x80 >> (x & 7);
            row[x / 8] = static_cast<std::uint8_t>(Index ? row[x / 8] | bit : row[x / 8] & ~bit);
        }
    }
    // Writes the entry whatever biClrUsed says, so a test can place colours beyond the declared
    // count; i must stay below 256.
    void SetEntry(int i, TC c) {
        Infos().ColorTable[i] = {static_cast<std::uint8_t>(c.B), static_cast<std::uint8_t>(c.G),
                                 static_cast<std::uint8_t>(c.R), 0};
    }

private:
    TLmDIB FDIB;
    int FWidth, FBits;
};

// A converter's destination; its buffer goes with it.
struct TOut {
    TDIBInfos Infos;
    // Also runs after a refused conversion, when the tests expect Bits to be null.
    ~TOut() { ReleaseDIBInfosBits(Infos); }
    // Handles 8 and 1 bits only; another bit count would be read as if it were 1 bit. For x = 10
    // at 1 bit, byte 1 is shifted right by 7 - 2 = 5 and the lowest bit kept.
    int At(int x, int y) const { // the pixel byte (8 bits) or bit (1 bit)
        const TBitmapInfoHeader& h = Infos.Header;
        const std::uint8_t* row = Infos.Bits + y * RowStride(h.biWidth, h.biBitCount);
        return h.biBitCount == 8 ? row[x] : row[x >> 3] >> (7 - (x & 7)) & 1;
    }
    std::vector<std::vector<int>> Pixels() const {
        // DIBRows gives the number of rows even when biHeight is negative, where a plain cast to
        // size_t would ask for a huge vector.
        std::vector<std::vector<int>> rows(static_cast<size_t>(DIBRows(Infos.Header)));
        for (size_t y = 0; y < rows.size(); ++y)
            for (int x = 0; x < Infos.Header.biWidth; ++x)
                rows[y].push_back(At(x, static_cast<int>(y)));
        return rows;
    }
    // Takes the whole buffer with the row padding, so a comparison also fixes the unused bits and
    // the filler bytes.
    std::vector<std::uint8_t> Bytes() const {
        return std::vector<std::uint8_t>(Infos.Bits, Infos.Bits + Infos.ImageSize);
    }
};

// The pixels are copied out as ints, because the destination buffer is released when out leaves
// scope.
std::vector<std::vector<int>> HalfTonePixels(TPic& p, bool BW) {
    TOut out;
    (BW ? ConvertToHalfToneBW : ConvertToHalfTone)(p.Infos(), out.Infos);
    return out.Pixels();
}

// ---- the dither, written plainly from its description -------------------------------------------
// Whole error rows copied from row to row, levels found by comparison, errors in 64 bits: the
// converters' tables, swapped rows and 16-bit errors must give the same pictures.

int LevelIndex(int v, std::initializer_list<int> FirstValues) {
    // Counts how many of the first values v has reached. For red, 128 reaches 26, 77 and 128, so
    // the index is 3. A corrected value may fall below 0 or exceed 255; it then simply gets the
    // lowest or the highest index.
    int i = 0;
    for (int f : FirstValues) i += v >= f;
    return i;
}

// Returns palette indices, or 1 for white and 0 for black, in the same shape as TOut::Pixels so
// that the two compare directly. Rows must hold at least one row, and all rows must be equally
// wide.
std::vector<std::vector<int>> Model(const std::vector<std::vector<TC>>& Rows, bool BW) {
    const int w = static_cast<int>(Rows[0].size());
    // Pixel x keeps its error at x + 1. Places 0 and w + 1 are never written and stay zero, so the
    // border pixels need no special case.
    std::vector<std::array<std::int64_t, 3>> prev(w + 2), cur(w + 2);
    std::vector<std::vector<int>> out;
    for (size_t y = 0; y < Rows.size(); ++y) {
        // At this point cur still holds the finished row above; for row 0 it holds zeros. The old
        // values left in cur do no harm, as the loop below writes but never reads it.
        prev = cur;
        std::vector<int> row(w);
        // Starts at zero in every row: the first pixel of a row takes errors only from the row
        // above, not from the end of the previous scan.
        std::array<std::int64_t, 3> behind{};
        const bool reverse = y % 2 == 1;
        for (int n = 0; n < w; ++n) {
            const int x = reverse ? w - 1 - n : n;
            // The diagonal is the upper neighbour on the side the scan comes from. With the offset
            // of one, prev[x] is pixel x - 1 and prev[x + 2] is pixel x + 1.
            const int diag = reverse ? x + 2 : x;
            const TC& c = Rows[y][x];
            std::int64_t v[3] = {c.R, c.G, c.B};
            // Errors are output minus wanted value, hence the subtraction. The three products are
            // summed before the single division, which drops the fraction toward zero: three
            // errors of 1 give 29 / 32 = 0. Since the weights add up to 29 of 32, part of the
            // error is lost and it cannot grow without end.
            for (int k = 0; k < 3; ++k)
                v[k] -= (12 * behind[k] + 12 * prev[x + 1][k] + 5 * prev[diag][k]) / 32;
            std::array<std::int64_t, 3> e;
            if (BW) {
                // The channels count equally and are decided together, but each keeps its own
                // error. A first pixel of pure red sums to 255, becomes black and leaves the
                // errors -255, 0, 0.
                const bool white = v[0] + v[1] + v[2] >= 384;
                row[x] = white;
                for (int k = 0; k < 3; ++k) e[k] = (white ? 255 : 0) - v[k];
            } else {
                const int r = LevelIndex(static_cast<int>(v[0]), {26, 77, 128, 179, 231});
                const int g = LevelIndex(static_cast<int>(v[1]), {22, 64, 107, 150, 193, 234});
                const int b = LevelIndex(static_cast<int>(v[2]), {32, 96, 160, 224});
                // Six red, seven green and five blue levels give the indices 0 to 209; the highest
                // is 35 * 5 + 5 * 6 + 4 = 209, which is white.
                row[x] = 35 * r + 5 * g + b;
                // Measured from the corrected value and not from the source colour, so what
                // earlier pixels left over is passed on too.
                e = {HalfToneRedLevels[r] - v[0], HalfToneGreenLevels[g] - v[1],
                     HalfToneBlueLevels[b] - v[2]};
            }
            cur[x + 1] = e;
            behind = e;
        }
        out.push_back(row);
    }
    return out;
}

// ---- halftone results ---------------------------------------------------------------------------

TEST(HalftoneColour, UniformPaletteColoursSpreadNoError) {
    // These colours lie exactly on the levels, so no error arises and each pixel gets the same
    // entry. For the third one, red 51 has index 1, green 214 index 5 and blue 192 index 3,
    // together 63.
    struct Case {
        TC colour;
        int entry;
    } cases[] = {
        {{255, 255, 255}, 209},
        {{0, 0, 0}, 0},
        {{51, 214, 192}, 35 * 1 + 5 * 5 + 3},
    };
    for (const Case& k : cases) {
        TPic p(5, 3, [&](int, int) { return k.colour; });
        for (const auto& row : HalfTonePixels(p, false))
            for (int v : row) EXPECT_EQ(v, k.entry) << k.entry;
    }
}

// Green and blue 128 are levels themselves, so only red carries an error. Red 128 becomes 153,
// error 25; the next pixel is 128 - 9 = 119 and becomes 102, error -17; the third is 128 + 6 = 134
// and becomes 153 again. The entries are 35 * 3 + 17 = 122 and 35 * 2 + 17 = 87.
TEST(HalftoneColour, MidGreyAlternates122And87AndNeverUsesItsExactEntry) {
    TPic p(9, 4, [](int, int) { return Grey(128); });
    const auto rows = HalfTonePixels(p, false);
    EXPECT_EQ(rows[0][0], 122); // (153, 128, 128)
    for (const auto& row : rows)
        for (size_t x = 0; x < row.size(); ++x) {
            EXPECT_TRUE(row[x] == 122 || row[x] == 87) << row[x];
            if (x > 0) {
                EXPECT_NE(row[x], row[x - 1]);
            }
        }
}

TEST(HalftoneBW, WhiteFromACorrectedSumOf384) {
    // The first pixel of a picture has no correction, so its own sum decides.
    struct Case {
        // The cases sit on both sides of the limit: 255 + 129 and 3 * 128 make 384, while 128 +
        // 255 makes 383. Unequal channel weights would change some of these answers.
        TC colour;
        int bit;
    } cases[] = {
        {{128, 128, 128}, 1}, {{128, 128, 127}, 0}, {{255, 129, 0}, 1},
        {{0, 128, 255}, 0},   {{0, 0, 0}, 0},       {{255, 255, 255}, 1},
    };
    for (const Case& k : cases) {
        TPic p(1, 1, [&](int, int) { return k.colour; });
        EXPECT_EQ(HalfTonePixels(p, true)[0][0], k.bit)
            << k.colour.R << "," << k.colour.G << "," << k.colour.B;
    }
}

// In row 0 the first pixel is white with error 127, the second is 128 - 47 = 81 and black with
// error -81, and the third is 128 + 30 = 158 and white again.
TEST(HalftoneBW, UniformGreyAlternatesStartingWhite) {
    TPic p(11, 3, [](int, int) { return Grey(128); });
    const auto rows = HalfTonePixels(p, true);
    EXPECT_EQ(rows[0][0], 1);
    for (const auto& row : rows)
        for (size_t x = 1; x < row.size(); ++x) EXPECT_NE(row[x], row[x - 1]);
}

TEST(Halftone, OddRowsRunRightToLeft) {
    // Colour, 2 x 2, row 0 black (no error), row 1 grey 128. Row 1 starts at its last column:
    // x = 1 has no correction, 128 -> red 153, entry 122, red error +25; x = 0 gets 12 * 25 / 32
    // = 9, red 119 -> 102, entry 87. Left to right would give 122, 87.
    TPic colour(2, 2, [](int, int y) { return Grey(y == 0 ? 0 : 128); });
    EXPECT_EQ(HalfTonePixels(colour, false)[1], (std::vector<int>{87, 122}));

    // Black and white, 3 x 2, greys; every channel alike, so white means v' >= 128.
    // Row 0 = 128, 0, 128, left to right:
    //   x0: 128, white, error 127;  x1: 0 - 1524/32 = -47, black, error 47;
    //   x2: 128 - 564/32 = 111, black, error -111.
    // Row 1 = 136, 84, 76, right to left; diagonal = the previous row one column to the right:
    //   x2: behind 0, above -111, diagonal 0 (border): -1332/32 = -41 (toward zero),
    //       76 + 41 = 117, black, error -117;
    //   x1: 12 * -117 + 12 * 47 + 5 * -111 = -1395, /32 = -43, 84 + 43 = 127, black, error -127
    //       (rounding down to -44 would reach 128, white);
    //   x0: 12 * -127 + 12 * 127 + 5 * 47 = 235, /32 = 7, 136 - 7 = 129, white.
    // Left to right row 1 would read 0 0 1; the diagonal on the other side 0 0 0.
    const int row0[] = {128, 0, 128}, row1[] = {136, 84, 76};
    TPic bw(3, 2, [&](int x, int y) { return Grey(y == 0 ? row0[x] : row1[x]); });
    EXPECT_EQ(HalfTonePixels(bw, true), (std::vector<std::vector<int>>{{1, 0, 0}, {1, 0, 0}}));
}

TEST(Halftone, MatchesThePlainDitherOnHardPictures) {
    // The fixed seed makes a failure repeatable. The generator runs on from shape to shape, so the
    // shapes get different random pixels.
    std::mt19937 random(7);
    auto uniform = [](TC c) { return std::function<TC(int, int)>([c](int, int) { return c; }); };
    // Pure colours drive one channel's errors furthest in black and white; alternating columns and
    // the checkerboard flip at every pixel.
    const std::function<TC(int, int)> sources[] = {
        [&](int, int) {
            // Inside braces the three calls run from left to right, so the order red, green, blue
            // does not depend on the compiler.
            return TC{int(random() % 256), int(random() % 256), int(random() % 256)};
        },
        [](int x, int) { return Grey(x % 2 ? 255 : 0); },
        [](int x, int y) { return Grey((x + y) % 2 ? 255 : 0); },
        uniform({255, 0, 0}),
        uniform({0, 0, 255}),
        uniform({255, 255, 0}),
        [](int x, int y) {
            return TC{x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256};
        },
    };
    // The narrow shapes test the borders: one column has no neighbour beside it, and a single row
    // gets nothing from above. Widths such as 6 and 7 leave the last byte of a one-bit row partly
    // filled.
    const std::pair<int, int> shapes[] = {{1, 1}, {1, 5}, {6, 1}, {2, 3}, {7, 6}, {40, 30}};
    for (const auto& source : sources)
        for (auto [w, h] : shapes) {
            // The colours are drawn once and kept, because the random source answers differently
            // at each call; the picture and Model must see the same pixels.
            std::vector<std::vector<TC>> rows(h, std::vector<TC>(w));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) rows[y][x] = source(x, y);
            TPic p(w, h, [&](int x, int y) { return rows[y][x]; });
            for (bool bw : {false, true}) {
                EXPECT_EQ(HalfTonePixels(p, bw), Model(rows, bw)) << w << "x" << h << " " << bw;
                // Top-down keeps memory order: the same bytes give the same result.
                p.Infos().Header.biHeight = -h;
                EXPECT_EQ(HalfTonePixels(p, bw), Model(rows, bw)) << w << "x-" << h << " " << bw;
                // Put back so that the second pass, for black and white, starts from a positive
                // height again.
                p.Infos().Header.biHeight = h;
            }
        }
}

TEST(Halftone, EveryBitCountGivesTheSameResultForTheSameColours) {
    const TC colours[16] = {{0, 0, 0},       {255, 255, 255}, {200, 10, 90},  {17, 180, 240},
                            {128, 128, 128}, {90, 90, 30},    {250, 200, 0},  {60, 0, 200},
                            {1, 2, 3},       {230, 231, 232}, {100, 200, 50}, {0, 255, 128},
                            {77, 77, 200},   {140, 60, 60},   {33, 99, 165},  {210, 140, 70}};
    const int w = 13, h = 5;
    // Two pictures: one of two colours (for 1 bit), one of all sixteen.
    for (int count : {2, 16}) {
        // With sixteen colours, 3 * x runs through 13 different indices in a row and 5 * y shifts
        // them, so all sixteen occur within the five rows. With two colours the comparison yields
        // 0 or 1.
        auto index = [&](int x, int y) {
            return count == 2 ? (x + 2 * y) % 3 == 0 : (3 * x + 5 * y) % 16;
        };
        TPic truecolor(w, h, [&](int x, int y) { return colours[index(x, y)]; });
        for (bool bw : {false, true}) {
            // The 24-bit picture needs no colour table, so its result serves as the standard for
            // the indexed ones.
            const auto expected = HalfTonePixels(truecolor, bw);
            for (int bits : {1, 4, 8}) {
                if (bits == 1 && count != 2) continue;
                TPic p(w, h, bits);
                // Indices past biClrUsed still select their table positions.
                const int base = bits == 8 ? 200 : 0;
                p.Infos().Header.biClrUsed = 2;
                for (int i = 0; i < count; ++i) p.SetEntry(base + i, colours[i]);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) p.SetIndex(x, y, base + index(x, y));
                EXPECT_EQ(HalfTonePixels(p, bw), expected) << bits << " bits, bw " << bw;
            }
        }
    }
}

// ---- key colour ---------------------------------------------------------------------------------

TEST(KeyColour, OnlyTheExactColourBecomesWhite) {
    // 11 pixels: a partial last byte. Key colours are 0x00BBGGRR.
    const TC row[11] = {{255, 255, 255}, {255, 255, 254}, {254, 255, 255}, {10, 20, 30},
                        {30, 20, 10},    {255, 255, 255}, {0, 0, 0},       {10, 20, 30},
                        {255, 255, 255}, {255, 254, 255}, {10, 20, 30}};
    struct Case {
        // 0x001E140A means blue 30, green 20, red 10. It matches pixels 3, 7 and 10 but not pixel
        // 4, which has red and blue exchanged and would show a wrong byte order.
        std::uint32_t key;
        std::vector<std::uint8_t> bytes; // one row, stride 4
    } cases[] = {
        {0x00FFFFFF, {0x84, 0x80, 0, 0}}, // 1000 0100 100
        {0x001E140A, {0x11, 0x20, 0, 0}}, // 0001 0001 001
        {0x00000000, {0x02, 0x00, 0, 0}}, // 0000 0010 000
    };
    for (const Case& k : cases) {
        TPic tc(11, 1, [&](int x, int) { return row[x]; });
        TPic eight(11, 1, 8), four(11, 1, 4);
        // Distinct colours get distinct entries; the 8-bit one places them high in the table.
        for (int x = 0; x < 11; ++x) {
            // Finds the first pixel of the same colour, at the latest x itself, so the loop ends.
            // Pixels 7 and 10 both get e = 3. The largest e is 9, which fits a 4-bit index and
            // keeps 240 + e below 256.
            int e = 0;
            while (std::memcmp(&row[e], &row[x], sizeof(TC)) != 0) ++e;
            eight.SetEntry(240 + e, row[e]);
            four.SetEntry(e, row[e]);
            eight.SetIndex(x, 0, 240 + e);
            four.SetIndex(x, 0, e);
        }
        for (int bits : {24, 8, 4}) {
            TOut out;
            if (bits == 24) ConvertTrueColorTo1BitRGB(tc.Infos(), out.Infos, k.key);
            if (bits == 8) Convert8BitTo1BitRGB(eight.Infos(), out.Infos, k.key);
            if (bits == 4) Convert4BitRGBTo1BitRGB(four.Infos(), out.Infos, k.key);
            EXPECT_EQ(out.Bytes(), k.bytes) << bits << " bits, key " << k.key;
        }
    }
}

// ---- headers and failures -----------------------------------------------------------------------

using TConverter = std::function<void(const TDIBInfos&, TDIBInfos&)>;

// Fixes the key at white so that the three key colour converters fit the same table as the two
// halftone ones. The function pointer is captured by value and stays valid after the return.
TConverter WithKey(void (*Convert)(const TDIBInfos&, TDIBInfos&, std::uint32_t)) {
    return [Convert](const TDIBInfos& s, TDIBInfos& d) { Convert(s, d, 0x00FFFFFF); };
}

TEST(Halftone, DestinationHeaderAndColourTable) {
    struct Case {
        const char* name;
        TConverter convert;
        int sourceBits, destBits, colours;
        const TRGBQuad* palette;
    } cases[] = {
        {"HalfTone", ConvertToHalfTone, 8, 8, 215, HalfToneColorTable()},
        {"HalfToneBW", ConvertToHalfToneBW, 24, 1, 2, BlackWhiteColorTable()},
        {"TrueColor", WithKey(ConvertTrueColorTo1BitRGB), 24, 1, 2, BlackWhiteColorTable()},
        {"8Bit", WithKey(Convert8BitTo1BitRGB), 8, 1, 2, BlackWhiteColorTable()},
        {"4Bit", WithKey(Convert4BitRGBTo1BitRGB), 4, 1, 2, BlackWhiteColorTable()},
    };
    for (const Case& k : cases) {
        const int w = 37, h = 3;
        TPic p(w, h, k.sourceBits);
        TDIBInfos& s = p.Infos();
        // The entries differ from one another, so an entry copied to the wrong place shows up in
        // the table comparison below.
        for (int i = 0; i < 256; ++i) p.SetEntry(i, {i, 255 - i, i / 2});
        for (std::int32_t i = 0; i < s.ImageSize; ++i)
            s.Bits[i] = static_cast<std::uint8_t>(i * 13);
        s.Header.biHeight = -h;
        // A false size on purpose: the result must show 0 in this field and carry its true size in
        // ImageSize.
        s.Header.biSizeImage = 999;
        s.Header.biClrUsed = 256;
        s.Header.biXPelsPerMeter = 3780;
        s.Header.biClrImportant = 5;
        const TDIBInfos before = s.View();
        // A separate copy of the bytes, so a converter that wrote into its source would be
        // noticed.
        const std::vector<std::uint8_t> pixels(s.Bits, s.Bits + s.ImageSize);

        TOut out;
        k.convert(s, out.Infos);
        const TDIBInfos& d = out.Infos;
        SCOPED_TRACE(k.name);
        EXPECT_EQ(d.Header.biBitCount, k.destBits);
        EXPECT_EQ(d.Header.biCompression, biRGB);
        EXPECT_EQ(d.Header.biSizeImage, 0u);
        EXPECT_EQ(d.Header.biClrUsed, static_cast<std::uint32_t>(k.colours));
        EXPECT_EQ(d.Header.biHeight, -h);
        EXPECT_EQ(d.Header.biWidth, w);
        EXPECT_EQ(d.Header.biXPelsPerMeter, 3780);
        EXPECT_EQ(d.Header.biClrImportant, 5u);
        // Rows are padded to four bytes: 37 pixels take 40 bytes at 8 bits and 8 bytes at 1 bit,
        // so three rows make 120 and 24.
        EXPECT_EQ(d.ImageSize, RowStride(w, k.destBits) * h);
        EXPECT_EQ(std::memcmp(d.ColorTable, k.palette, sizeof(TRGBQuad) * k.colours), 0);
        // The fixed palette replaces only the first entries; the rest of the table, 41 entries
        // after the halftone palette and 254 after black and white, must come over from the
        // source.
        EXPECT_EQ(std::memcmp(d.ColorTable + k.colours, s.ColorTable + k.colours,
                              sizeof(TRGBQuad) * (256 - k.colours)),
                  0);
        // The source is untouched.
        EXPECT_EQ(std::memcmp(&s.Header, &before.Header, sizeof(TBitmapInfoHeader)), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(s.Bits, s.Bits + s.ImageSize), pixels);
    }
}

TEST(Halftone, ResultsReadBackThroughTheDIB) {
    TLmDIB d;
    d.SetBitCount(24);
    d.SetWidth(3);
    d.SetHeight(2);
    std::memset(d.InternalDIB->Infos.Bits, 255, d.InternalDIB->Infos.ImageSize);
    TLmDIB bw;
    // Both copies are taken before d is converted, so bw and mask start from the 24-bit picture.
    bw.Assign(&d);
    TLmDIB mask;
    mask.Assign(&d);

    d.SetPixelFormat(lmpfHalfTone);
    // A halftone format names a conversion and not a storage form: the picture then reports plain
    // 8 bits, and 1 bit for black and white.
    EXPECT_EQ(d.GetPixelFormat(), lmpf8Bit);
    EXPECT_EQ(d.GetPaletteSize(), 215);
    EXPECT_EQ(*dibtest::Pixel(d, 1, 2), 209);
    d.SetPixelFormat(lmpfHalfTone); // always converts again
    EXPECT_EQ(*dibtest::Pixel(d, 1, 2), 209);

    bw.SetPixelFormat(lmpfHalfToneBW);
    EXPECT_EQ(bw.GetPixelFormat(), lmpf1Bit);
    EXPECT_EQ(bw.GetPaletteSize(), 2);
    // Three white pixels are 1110 0000; the five unused bits stay zero.
    EXPECT_EQ(*dibtest::Pixel(bw, 0, 0), 0xE0);

    // Must be set before the format changes, as the conversion to 1 bit compares with it. The key
    // differs from white by one step of red, so no pixel matches and the byte is 0.
    mask.BWColor = 0x00FFFFFE; // not the picture's white
    mask.SetPixelFormat(lmpf1Bit);
    EXPECT_EQ(mask.GetPaletteSize(), 2);
    EXPECT_EQ(*dibtest::Pixel(mask, 0, 0), 0);
}

TEST(Halftone, RefusedSourcesLeaveNothingBehind) {
    using TCheck = void (*)(const std::function<void()>&, const std::string&);
    // The exception type is a template argument, so the instances are held as plain function
    // pointers that the table can store beside their message.
    const TCheck assertion = &ExpectRaises<ELmDIBAssert>;
    const TCheck badType = &ExpectRaises<ELmDIBBadDIBType>;
    const TConverter halftone = ConvertToHalfTone, bw = ConvertToHalfToneBW;
    const TConverter trueColor = WithKey(ConvertTrueColorTo1BitRGB),
                     eight = WithKey(Convert8BitTo1BitRGB), four = WithKey(Convert4BitRGBTo1BitRGB);
    struct Case {
        TConverter convert;
        std::uint16_t bits;
        std::uint32_t compression;
        bool shortBuffer;
        TCheck check;
        const char* message;
    } cases[] = {
        // A 4-bit run-length source is refused by all five.
        {halftone, 4, biRLE4, false, assertion, "ConvertToHalfTone: Invalid DIB Format"},
        {bw, 4, biRLE4, false, assertion, "ConvertToHalfToneBW: Invalid DIB Format"},
        {trueColor, 4, biRLE4, false, badType, "ConvertTrueColorTo1BitRGB: Invalid Bitcount"},
        {eight, 4, biRLE4, false, badType, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
        {four, 4, biRLE4, false, badType, "Convert4BitRGBTo1BitRGB: Invalid Bitcount"},
        // The compression is checked first.
        {halftone, 16, biBitFields, false, assertion, "ConvertToHalfTone: Invalid DIB Format"},
        {halftone, 8, biRLE8, false, assertion, "ConvertToHalfTone: Invalid DIB Format"},
        {halftone, 16, biRGB, false, assertion, "ConvertToHalfTone: Invalid Bit Count"},
        {bw, 32, biRGB, false, assertion, "ConvertToHalfToneBW: Invalid Bit Count"},
        {bw, 2, biRGB, false, assertion, "ConvertToHalfToneBW: Invalid Bit Count"},
        {trueColor, 8, biRGB, false, badType, "ConvertTrueColorTo1BitRGB: Invalid Bitcount"},
        {eight, 8, biRLE8, false, badType, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
        {eight, 24, biRGB, false, badType, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
        {four, 8, biRGB, false, badType, "Convert4BitRGBTo1BitRGB: Invalid Bitcount"},
        // A buffer one byte short of its rows.
        {halftone, 8, biRGB, true, assertion, "ConvertToHalfTone: Pixel Buffer Too Small"},
        {bw, 24, biRGB, true, assertion, "ConvertToHalfToneBW: Pixel Buffer Too Small"},
        {trueColor, 24, biRGB, true, assertion,
         "ConvertTrueColorTo1BitRGB: Pixel Buffer Too Small"},
        {eight, 8, biRGB, true, assertion, "Convert8BitTo1BitRGB: Pixel Buffer Too Small"},
        {four, 4, biRGB, true, assertion, "Convert4BitRGBTo1BitRGB: Pixel Buffer Too Small"},
    };
    for (const Case& k : cases) {
        TPic p(8, 2, 24);
        // Only this view gets the false header; p keeps its real format. The buffer stays that of
        // 8 x 2 pixels at 24 bits, 48 bytes. A 32-bit header would need 64, yet the message
        // expected is about the bit count, so that check must come before the size check.
        TDIBInfos s = p.Infos().View();
        s.Header.biBitCount = k.bits;
        s.Header.biCompression = k.compression;
        // Only the stated size shrinks, for example to 15 for two 8-byte rows; the memory behind
        // it is not cut.
        if (k.shortBuffer)
            s.ImageSize = static_cast<std::int32_t>(UncompressedSize(s.Header, k.bits) - 1);
        const int maps = sys::LiveFileMapCount();
        TOut out;
        k.check([&] { k.convert(s, out.Infos); }, k.message);
        EXPECT_EQ(out.Infos.Bits, nullptr) << k.message;
        EXPECT_EQ(sys::LiveFileMapCount(), maps) << k.message;
    }
}

TEST(Halftone, ErrorRowsPastTheBufferLimitAreRefused) {
    // A 1-bit row of 200 million pixels is 25 MB, but its two error rows would take 2.4 GB.
    TLmDIB d;
    d.SetBitCount(1);
    d.SetWidth(200'000'000);
    // Counted after the source picture exists, so its own mapping does not enter the comparison; a
    // difference later can only come from the refused conversion.
    const int maps = sys::LiveFileMapCount();
    for (bool bw : {false, true}) {
        // A fresh destination for each converter, so the null check cannot be met or spoiled by
        // the round before.
        TOut out;
        ExpectRaises<EOutOfMemory>(
            [&] {
                (bw ? ConvertToHalfToneBW : ConvertToHalfTone)(d.InternalDIB->Infos, out.Infos);
            },
            bw ? "ConvertToHalfToneBW: Out Of Memory" : "ConvertToHalfTone: Out Of Memory");
        EXPECT_EQ(out.Infos.Bits, nullptr);
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
    }
}

} // namespace
