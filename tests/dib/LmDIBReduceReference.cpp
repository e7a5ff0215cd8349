// The Low reduction as it was first written, kept unchanged as the reference that the faster one
// must match byte for byte.
#include "LmDIBReduceReference.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// ---- exact arithmetic ---------------------------------------------------------------------------

// Unsigned 128-bit integer, portable to targets without a native one.
struct TUInt128 {
    std::uint64_t Hi = 0, Lo = 0;
    bool operator==(const TUInt128&) const = default;
};

constexpr TUInt128 Mul64(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Below 3 x 2^32: cannot overflow.
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

constexpr TUInt128 operator+(TUInt128 a, TUInt128 b) {
    const std::uint64_t lo = a.Lo + b.Lo;
    return {a.Hi + b.Hi + (lo < a.Lo ? 1u : 0u), lo};
}

// a - b for a >= b.
constexpr TUInt128 operator-(TUInt128 a, TUInt128 b) {
    return {a.Hi - b.Hi - (a.Lo < b.Lo ? 1u : 0u), a.Lo - b.Lo};
}

constexpr bool operator>=(TUInt128 a, TUInt128 b) {
    return a.Hi != b.Hi ? a.Hi > b.Hi : a.Lo >= b.Lo;
}

// The carries at the limits; N = 2^30 - 1 pixels of one colour 255 give N S2 = S1^2.
constexpr std::uint64_t Max64 = ~std::uint64_t{0};
static_assert(Mul64(Max64, Max64) == TUInt128{Max64 - 1, 1});
static_assert(Mul64(0xFFFFFFFF80000000u, 0xFFFFFFFF80000000u) ==
              TUInt128{0xFFFFFFFF00000000u, 0x4000000000000000u});
static_assert(Mul64(0x1234567890ABCDEFu, 0xFEDCBA0987654321u) ==
              TUInt128{0x121FA000A3723A57u, 0xC24A442FE55618CFu});
static_assert(Mul64(0x3FFFFFFFu, 0x3F803FFF01FFu) == TUInt128{0xFE0u, 0x0FFF80FF8000FE01u});
static_assert(Mul64(0x3FFFFFFFu, 0x3F803FFF01FFu) == Mul64(0x3FBFFFFF01u, 0x3FBFFFFF01u));
static_assert(TUInt128{1, 0} - TUInt128{0, 1} == TUInt128{0, Max64});
static_assert(TUInt128{0, Max64} + TUInt128{0, 1} == TUInt128{1, 0});
static_assert(TUInt128{1, 0} >= TUInt128{0, Max64} && !(TUInt128{0, Max64} >= TUInt128{1, 0}));

// Weight and weighted sums of one range; component 0 red, 1 green, 2 blue.
struct TSums {
    std::uint64_t N = 0;
    std::uint64_t S1[3] = {0, 0, 0};
    std::uint64_t S2[3] = {0, 0, 0};
};

// N^2 times the variance of one component: N S2 - S1^2, never negative.
TUInt128 Spread(const TSums& s, int c) {
    return Mul64(s.N, s.S2[c]) - Mul64(s.S1[c], s.S1[c]);
}

// The component with the largest weighted variance 3 vR, 4 vG, 2 vB; ties go to red, then green.
int ChooseAxis(const TSums& s) {
    const TUInt128 r = Spread(s, 0), g = Spread(s, 1), b = Spread(s, 2);
    const TUInt128 wr = r + r + r, wg = (g + g) + (g + g), wb = b + b;
    if (wr >= wg && wr >= wb) return 0;
    if (wg >= wr && wg >= wb) return 1;
    return 2;
}

// The mean S1 / N rounded to the nearest integer, halves to the even neighbour.
std::uint8_t RoundedMean(std::uint64_t S1, std::uint64_t N) {
    std::uint64_t q = S1 / N;
    const std::uint64_t r = S1 % N;
    if (2 * r > N || (2 * r == N && (q & 1) != 0)) ++q;
    return static_cast<std::uint8_t>(q);
}

// ---- the split ----------------------------------------------------------------------------------

void CallStep(const TStepEvent& Step) {
    if (Step) Step(nullptr);
}

// An empty range still counts its share of the steps: one per leaf position below it.
void EmptyRange(int Depth, int MaxDepth, const TStepEvent& Step) {
    if (Depth == MaxDepth) {
        CallStep(Step);
        return;
    }
    EmptyRange(Depth + 1, MaxDepth, Step);
    EmptyRange(Depth + 1, MaxDepth, Step);
}

// Makes palette entry PaletteCount from the mean colour of the range and returns its index.
int AddLeaf(const TSums& s, TRGBQuad* Palette, int& PaletteCount) {
    Palette[PaletteCount] = {RoundedMean(s.S1[2], s.N), RoundedMean(s.S1[1], s.N),
                             RoundedMean(s.S1[0], s.N), 0};
    return PaletteCount++;
}

// Splits First .. Last - 1 so that elements whose key is <= Threshold come first: i runs up over
// elements that belong below, j down over those that belong above, and the two found out of place
// are exchanged. Returns the start of the upper part.
template <class Key, class Swap>
std::size_t Partition(std::size_t First, std::size_t Last, unsigned Threshold, Key key, Swap swap) {
    std::size_t i = First, j = Last;
    for (;;) {
        while (i < j && key(i) <= Threshold) ++i;
        while (i < j && key(j - 1) > Threshold) --j;
        if (i == j) return i;
        swap(i, j - 1);
        ++i;
        --j;
    }
}

// A histogram cell or colour-table entry while the colours are split. Red, Green and Blue hold
// the entry's colour, Count its weight until a leaf replaces it by the palette index.
struct TColorCell {
    std::int32_t Red, Green, Blue, Count, CellIndex;
};
static_assert(sizeof(TColorCell) == 20);

std::int32_t Component(const TColorCell& c, int Axis) {
    return Axis == 0 ? c.Red : Axis == 1 ? c.Green : c.Blue;
}

void DivideColors(std::size_t First, std::size_t Last, int Depth, int MaxDepth, TColorCell* Entries,
                  TRGBQuad* Palette, int& PaletteCount, const TStepEvent& Step) {
    if (First == Last) {
        EmptyRange(Depth, MaxDepth, Step);
        return;
    }
    TSums s;
    for (std::size_t k = First; k < Last; ++k) {
        const TColorCell& e = Entries[k];
        const auto w = static_cast<std::uint64_t>(e.Count);
        const std::uint64_t c[3] = {static_cast<std::uint64_t>(e.Red),
                                    static_cast<std::uint64_t>(e.Green),
                                    static_cast<std::uint64_t>(e.Blue)};
        s.N += w;
        for (int a = 0; a < 3; ++a) {
            s.S1[a] += w * c[a];
            s.S2[a] += w * c[a] * c[a];
        }
    }
    if (Depth == MaxDepth) {
        const int index = AddLeaf(s, Palette, PaletteCount);
        for (std::size_t k = First; k < Last; ++k) Entries[k].Count = index;
        CallStep(Step);
        return;
    }
    const int axis = ChooseAxis(s);
    const auto threshold = static_cast<unsigned>(s.S1[axis] / s.N);
    const std::size_t upper = Partition(
        First, Last, threshold,
        [&](std::size_t k) { return static_cast<unsigned>(Component(Entries[k], axis)); },
        [&](std::size_t a, std::size_t b) { std::swap(Entries[a], Entries[b]); });
    DivideColors(upper, Last, Depth + 1, MaxDepth, Entries, Palette, PaletteCount, Step);
    DivideColors(First, upper, Depth + 1, MaxDepth, Entries, Palette, PaletteCount, Step);
}

// The palette of a reduction and its size.
struct TPalette {
    TRGBQuad Entries[256];
    int Count = 0;
};

// ---- Low method ----

constexpr int CellCount = 65536;

inline unsigned CellNumber(unsigned R, unsigned G, unsigned B) {
    return (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3);
}

// While the histogram is filled a cell is two 64-bit words with room for every sum of any
// picture (fewer than 2^30 pixels): A = Count (30 bits) + sum of R and 7 << 30 (below 2^33),
// B = sum of G and 3 (below 2^31) + sum of B and 7 << 31 (below 2^33). One cell per pixel, two
// additions, no carry between fields; and 16 bytes per cell fit in the 20 of a TColorCell, so the
// histogram becomes the TColorCell entries in place.
struct TPackedCell {
    std::uint64_t A, B;
};
constexpr std::uint64_t CountMask = (std::uint64_t{1} << 30) - 1;
constexpr std::uint64_t GreenMask = (std::uint64_t{1} << 31) - 1;

// The work memory of the Low method, allocated once per conversion.
struct TLowWork {
    // 65,536 TColorCell; TPackedCell while the pixels are counted.
    alignas(64) unsigned char Histogram[CellCount * sizeof(TColorCell)];
    std::uint8_t CellTable[CellCount];
};

inline void CountPixel(const std::uint8_t* p, TPackedCell* Cells) {
    const unsigned b = p[0], g = p[1], r = p[2];
    TPackedCell& c = Cells[CellNumber(r, g, b)];
    c.A += 1 + (std::uint64_t{r & 7} << 30);
    c.B += (g & 3) + (std::uint64_t{b & 7} << 31);
}

// Counts the pixels of the source into the packed histogram. Neighbouring pixels of a photograph
// often fall into one cell, and each addition to a cell then waits for the one before; taking
// four rows side by side gives the processor independent additions to overlap.
void FillHistogram(const TDIBInfos& Source, TPackedCell* Cells) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t stride = RowStride(h.biWidth, 24);
    const std::int64_t rows = DIBRows(h);
    const std::int64_t rowBytes = 3 * std::int64_t{h.biWidth};
    std::int64_t y = 0;
    for (; y + 4 <= rows; y += 4) {
        const std::uint8_t* p0 = Source.Bits + y * stride;
        const std::uint8_t* p1 = p0 + stride;
        const std::uint8_t* p2 = p1 + stride;
        const std::uint8_t* p3 = p2 + stride;
        for (std::int64_t x = 0; x < rowBytes; x += 3) {
            CountPixel(p0 + x, Cells);
            CountPixel(p1 + x, Cells);
            CountPixel(p2 + x, Cells);
            CountPixel(p3 + x, Cells);
        }
    }
    for (; y < rows; ++y) {
        const std::uint8_t* p = Source.Bits + y * stride;
        for (std::int64_t x = 0; x < rowBytes; x += 3) CountPixel(p + x, Cells);
    }
}

// Sum / Count for sums that almost always fit in 32 bits, where division is cheaper.
inline std::uint32_t SumDiv(std::uint64_t Sum, std::uint32_t Count) {
    return Sum <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(Sum) / Count
                              : static_cast<std::uint32_t>(Sum / Count);
}

void BuildLowPalette(const TDIBInfos& Source, int& PaletteCount, TRGBQuad* Palette, TLowWork& Work,
                     int MaxDepth, const TStepEvent& Step) {
    unsigned char* hist = Work.Histogram;
    std::memset(hist, 0, CellCount * sizeof(TPackedCell));
    FillHistogram(Source, reinterpret_cast<TPackedCell*>(hist));

    // Turn the cells that hold pixels into TColorCell entries with their mean colours, in
    // increasing cell number. Going down from the last cell, entry slots fill from the end of the
    // area: a slot never lies below the packed cell being read, so no unread cell is overwritten.
    std::size_t first = CellCount;
    for (int cell = CellCount - 1; cell >= 0; --cell) {
        TPackedCell p;
        std::memcpy(&p, hist + cell * sizeof(TPackedCell), sizeof p);
        const auto count = static_cast<std::uint32_t>(p.A & CountMask);
        if (count == 0) continue;
        const TColorCell e = {
            static_cast<std::int32_t>(SumDiv(p.A >> 30, count) + (cell >> 11) * 8),
            static_cast<std::int32_t>(SumDiv(p.B & GreenMask, count) + ((cell >> 5) & 63) * 4),
            static_cast<std::int32_t>(SumDiv(p.B >> 31, count) + (cell & 31) * 8),
            static_cast<std::int32_t>(count), cell};
        --first;
        std::memcpy(hist + first * sizeof(TColorCell), &e, sizeof e);
    }
    TColorCell* entries = reinterpret_cast<TColorCell*>(hist);

    PaletteCount = 0;
    DivideColors(first, CellCount, 0, MaxDepth, entries, Palette, PaletteCount, Step);

    std::memset(Work.CellTable, 0, sizeof Work.CellTable);
    for (std::size_t k = first; k < CellCount; ++k)
        Work.CellTable[entries[k].CellIndex] = static_cast<std::uint8_t>(entries[k].Count);
}

// Writes the palette index of every pixel's cell. Four pixels are read as three 32-bit words
// (little-endian: blue, green, red, blue | green, red, blue, green | red, blue, green, red).
void MapCells(const TDIBInfos& Source, std::uint8_t* Dest, int BitCount,
              const std::uint8_t* CellTable) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t srcStride = RowStride(h.biWidth, 24);
    const std::int64_t dstStride = RowStride(h.biWidth, BitCount);
    const std::int64_t rows = DIBRows(h);
    const int width = h.biWidth;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = Source.Bits + y * srcStride;
        std::uint8_t* dst = Dest + y * dstStride;
        int x = 0;
        for (; x + 4 <= width; x += 4, p += 12) {
            std::uint32_t a, b, c;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + 4, 4);
            std::memcpy(&c, p + 8, 4);
            const unsigned i0 = CellTable[(a >> 8 & 0xF800) | (a >> 5 & 0x7E0) | (a >> 3 & 0x1F)];
            const unsigned i1 = CellTable[(b & 0xF800) | (b << 3 & 0x7E0) | (a >> 27)];
            const unsigned i2 = CellTable[(c << 8 & 0xF800) | (b >> 21 & 0x7E0) | (b >> 19 & 0x1F)];
            const unsigned i3 =
                CellTable[(c >> 16 & 0xF800) | (c >> 13 & 0x7E0) | (c >> 11 & 0x1F)];
            if (BitCount == 8) {
                const std::uint32_t four = i0 | i1 << 8 | i2 << 16 | i3 << 24;
                std::memcpy(dst + x, &four, 4);
            } else {
                dst[x >> 1] = static_cast<std::uint8_t>(i0 << 4 | i1);
                dst[(x >> 1) + 1] = static_cast<std::uint8_t>(i2 << 4 | i3);
            }
        }
        for (; x < width; ++x, p += 3) {
            const std::uint8_t i = CellTable[CellNumber(p[2], p[1], p[0])];
            if (BitCount == 8)
                dst[x] = i;
            else if (x & 1)
                dst[x >> 1] |= i;
            else
                dst[x >> 1] = static_cast<std::uint8_t>(i << 4);
        }
    }
}

} // namespace

namespace reducetest {

void ReferenceLow(const TDIBInfos& Source, int BitCount, std::vector<TRGBQuad>& Palette,
                  std::vector<std::uint8_t>& Bits) {
    const std::unique_ptr<TLowWork> work(new TLowWork);
    TPalette palette;
    BuildLowPalette(Source, palette.Count, palette.Entries, *work, BitCount == 8 ? 8 : 4,
                    TStepEvent());
    Bits.assign(static_cast<std::size_t>(UncompressedSize(Source.Header, BitCount)), 0);
    MapCells(Source, Bits.data(), BitCount, work->CellTable);
    Palette.assign(palette.Entries, palette.Entries + palette.Count);
}

} // namespace reducetest
