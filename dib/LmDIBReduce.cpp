// Colour reduction by variance splitting.
//
// The colours of a picture are split in two at the mean of the component with the largest
// weighted variance (3 red, 4 green, 2 blue), each half again, down to a fixed depth; every
// non-empty part at the bottom becomes one palette entry, its mean colour. The Low method splits
// the 65,536 cells of a 5-6-5 histogram weighted by their pixel counts, the High method the
// pixels themselves, recording the splits in a tree that the pixels then walk down.
//
// Every decision is made with exact integer arithmetic, so the result is the same whatever the
// compiler's floating-point types are and whatever the order of the pixels:
// - With weights w, N = sum w, S1 = sum w c and S2 = sum w c^2 per component, the variance is
//   (N S2 - S1^2) / N^2. The three components share the denominator, so the axis is chosen by
//   comparing 3, 4 and 2 times N S2 - S1^2 as integers. These reach 2^80, hence TUInt128.
// - A component c is not above the mean S1 / N exactly when c <= floor(S1 / N), so the integer
//   floor serves as the threshold of the partition and of the tree.
// - A leaf's mean is rounded half to even from the quotient and remainder of S1 / N.
// Bounds: a pixel buffer holds less than 2^31 bytes, so N < 2^30 for 24-bit pictures and
// N < 2^31 for 8-bit ones; S1 < 2^39, S2 < 2^47 fit in 64 bits.
#include "dib/LmDIBConvert.h"
#include "dib/LmLowHistogram.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

// One split of the High method. Threshold is the integer floor of the mean: a component is not
// above the mean exactly when it is not above its floor, so the walk compares exactly as the
// partition did.
struct TDivideNode {
    std::uint8_t DivideID; // 0 red, 1 green, 2 blue, 3 leaf
    std::uint8_t Threshold;
    std::uint8_t PaletteIndex;
    std::int32_t LowerNode, UpperNode;
};
constexpr std::uint8_t DivideLeaf = 3;
// Nodes allocated for empty parts keep this; a walk that reached one would fail the assertion
// instead of running in a circle.
constexpr std::uint8_t DivideUnset = 0xFF;

struct TDivideTree {
    // An 8-level tree has at most 511 nodes.
    std::array<TDivideNode, 512> Nodes;
    std::int32_t Count = 1; // node 0 is the root
    TDivideTree() { Nodes.fill({DivideUnset, 0, 0, 0, 0}); }
};

// Packed pixels: blue, green, red; component a of the split is byte 2 - a.
TSums PixelSums(const std::uint8_t* Pixels, std::size_t First, std::size_t Last) {
    TSums s;
    s.N = Last - First;
    const std::uint8_t* p = Pixels + 3 * First;
    std::size_t left = Last - First;
    while (left > 0) {
        // 2^16 squares of at most 255^2 still fit in 32 bits.
        const std::size_t n = std::min<std::size_t>(left, std::size_t{1} << 16);
        std::uint32_t b1 = 0, g1 = 0, r1 = 0, b2 = 0, g2 = 0, r2 = 0;
        for (std::size_t k = 0; k < n; ++k, p += 3) {
            const std::uint32_t b = p[0], g = p[1], r = p[2];
            b1 += b;
            g1 += g;
            r1 += r;
            b2 += b * b;
            g2 += g * g;
            r2 += r * r;
        }
        s.S1[0] += r1;
        s.S1[1] += g1;
        s.S1[2] += b1;
        s.S2[0] += r2;
        s.S2[1] += g2;
        s.S2[2] += b2;
        left -= n;
    }
    return s;
}

void DividePixels(std::size_t First, std::size_t Last, int Depth, int MaxDepth,
                  std::uint8_t* Pixels, TRGBQuad* Palette, int& PaletteCount, TDivideTree& Nodes,
                  std::int32_t NodeIndex, const TStepEvent& Step) {
    if (First == Last) {
        EmptyRange(Depth, MaxDepth, Step);
        return;
    }
    const TSums s = PixelSums(Pixels, First, Last);
    TDivideNode& node = Nodes.Nodes[static_cast<std::size_t>(NodeIndex)];
    if (Depth == MaxDepth) {
        node = {DivideLeaf, 0, static_cast<std::uint8_t>(AddLeaf(s, Palette, PaletteCount)), 0, 0};
        CallStep(Step);
        return;
    }
    const int axis = ChooseAxis(s);
    const auto threshold = static_cast<std::uint8_t>(s.S1[axis] / s.N);
    node = {static_cast<std::uint8_t>(axis), threshold, 0, 0, 0};
    const int byte = 2 - axis;
    const std::size_t upper = Partition(
        First, Last, threshold, [&](std::size_t k) { return unsigned{Pixels[3 * k + byte]}; },
        [&](std::size_t a, std::size_t b) {
            std::uint8_t* pa = Pixels + 3 * a;
            std::uint8_t* pb = Pixels + 3 * b;
            std::swap(pa[0], pb[0]);
            std::swap(pa[1], pb[1]);
            std::swap(pa[2], pb[2]);
        });
    node.UpperNode = Nodes.Count++;
    DividePixels(upper, Last, Depth + 1, MaxDepth, Pixels, Palette, PaletteCount, Nodes,
                 node.UpperNode, Step);
    node.LowerNode = Nodes.Count++;
    DividePixels(First, upper, Depth + 1, MaxDepth, Pixels, Palette, PaletteCount, Nodes,
                 node.LowerNode, Step);
}

// ---- shared by the converters -------------------------------------------------------------------

// The palette of a reduction and its size.
struct TPalette {
    TRGBQuad Entries[256];
    int Count = 0;
};

void CheckTrueColorSource(const TDIBInfos& Source, const char* Converter) {
    if (Source.Header.biBitCount != 24)
        throw ELmDIBBadDIBType(std::string(Converter) + ": Invalid Bitcount");
    CheckUncompressedSource(Source, Converter);
}

// The destination header of every reduction; biSizeImage and the buffer fields are set already.
void FinishHeader(TDIBInfos& Dest, int BitCount, const TPalette& Palette) {
    Dest.Header.biBitCount = static_cast<std::uint16_t>(BitCount);
    Dest.Header.biCompression = biRGB;
    Dest.Header.biClrUsed = static_cast<std::uint32_t>(Palette.Count);
    std::copy(Palette.Entries, Palette.Entries + Palette.Count, Dest.ColorTable);
}

// Writes every pixel's index, Index(row, x), into the 8- or 4-bit destination.
template <class IndexFn>
void WriteIndices(const TDIBInfos& Source, std::uint8_t* Dest, int BitCount, IndexFn Index) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t srcStride = RowStride(h.biWidth, h.biBitCount);
    const std::int64_t dstStride = RowStride(h.biWidth, BitCount);
    const std::int64_t rows = DIBRows(h);
    const int width = h.biWidth;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* src = Source.Bits + y * srcStride;
        std::uint8_t* dst = Dest + y * dstStride;
        if (BitCount == 8) {
            for (int x = 0; x < width; ++x) dst[x] = Index(src, x);
        } else {
            int x = 0;
            for (; x + 1 < width; x += 2)
                dst[x >> 1] = static_cast<std::uint8_t>(Index(src, x) << 4 | Index(src, x + 1));
            if (x < width) dst[x >> 1] = static_cast<std::uint8_t>(Index(src, x) << 4);
        }
    }
}

// ---- Low method ---------------------------------------------------------------------------------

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

// What a pixel adds to its cell, by component value: looked up rather than computed, as the
// counting loop is short of arithmetic units rather than of loads.
struct TCellDeltas {
    std::uint64_t Red[256], Green[256], Blue[256];
};
constexpr TCellDeltas MakeCellDeltas() {
    TCellDeltas d{};
    for (unsigned v = 0; v < 256; ++v) {
        d.Red[v] = 1 + (std::uint64_t{v & 7} << 30);
        d.Green[v] = v & 3;
        d.Blue[v] = std::uint64_t{v & 7} << 31;
    }
    return d;
}
constexpr TCellDeltas CellDeltas = MakeCellDeltas();

constexpr std::size_t HistogramBytes = CellCount * sizeof(TPackedCell);
constexpr std::size_t EntryBytes = CellCount * sizeof(TColorCell);
// Two copies of the histogram (see FillHistogram); the entries that replace them fit in the same.
constexpr std::size_t TwoCopyBytes = 2 * HistogramBytes;
static_assert(EntryBytes <= TwoCopyBytes && HistogramBytes <= EntryBytes);

inline void CountPixel(const std::uint8_t* p, TPackedCell* Cells) {
    const unsigned b = p[0], g = p[1], r = p[2];
    TPackedCell& c = Cells[CellNumber(r, g, b)];
    c.A += CellDeltas.Red[r];
    c.B += CellDeltas.Green[g] + CellDeltas.Blue[b];
}

// Counts Rows rows of Width pixels, Stride bytes apart, alternately into Even and Odd (which may
// be one histogram). Neighbouring pixels of a photograph often fall into one cell, and each
// addition to a cell waits for the one before; with two copies, two neighbours' additions run at
// once. Kept out of line: inlined into its caller, GCC made the loop twice as slow.
[[gnu::noinline]] void CountRows(const std::uint8_t* First, std::int64_t Stride, int Width,
                                 std::int64_t Rows, TPackedCell* Even, TPackedCell* Odd) {
    const std::int64_t rowBytes = 3 * std::int64_t{Width};
    for (std::int64_t y = 0; y < Rows; ++y) {
        const std::uint8_t* p = First + y * Stride;
        const std::uint8_t* const end = p + rowBytes;
        for (; end - p >= 6; p += 6) {
            CountPixel(p, Even);
            CountPixel(p + 3, Odd);
        }
        if (p != end) CountPixel(p, Even);
    }
}

void FillHistogram(const TDIBInfos& Source, TPackedCell* Even, TPackedCell* Odd) {
    const TBitmapInfoHeader& h = Source.Header;
    CountRows(Source.Bits, RowStride(h.biWidth, 24), h.biWidth, DIBRows(h), Even, Odd);
}

// Sum / Count for sums that almost always fit in 32 bits, where division is cheaper.
inline std::uint32_t SumDiv(std::uint64_t Sum, std::uint32_t Count) {
    return Sum <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(Sum) / Count
                              : static_cast<std::uint32_t>(Sum / Count);
}

// Splits the colours of a filled histogram in Work (two copies if TwoCopies, else one; 8-byte
// aligned, at least EntryBytes) and fills CellTable with every cell's palette index (0 for empty
// cells). The cells become the split's entries in place.
void SplitHistogram(unsigned char* Work, bool TwoCopies, int& PaletteCount, TRGBQuad* Palette,
                    std::uint8_t* CellTable, int MaxDepth, const TStepEvent& Step) {
    unsigned char* hist = Work;
    if (TwoCopies) {
        auto* even = reinterpret_cast<TPackedCell*>(hist);
        const TPackedCell* odd = even + CellCount;
        // No field can carry: the sums of both copies are those of one picture.
        for (int cell = 0; cell < CellCount; ++cell) {
            even[cell].A += odd[cell].A;
            even[cell].B += odd[cell].B;
        }
    }

    // Turn the cells that hold pixels into TColorCell entries with their mean colours, in
    // increasing cell number. Going down from the last cell, entry slots fill from the end of the
    // entries' area: a slot never lies below the packed cell being read, so no unread cell is
    // overwritten.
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

    std::memset(CellTable, 0, CellCount);
    for (std::size_t k = first; k < CellCount; ++k)
        CellTable[entries[k].CellIndex] = static_cast<std::uint8_t>(entries[k].Count);
}

// Runs Work(k, FirstRow, EndRow) for Bands bands of Rows rows, band 0 on the calling thread and
// each other one on a thread of its own, and returns when all are done. A band whose thread
// cannot be had runs on the calling thread: the result never depends on how many threads ran.
template <class Fn> void ForBands(std::int64_t Rows, int Bands, Fn Work) {
    const auto first = [&](int k) { return Rows * k / Bands; };
    std::vector<std::thread> threads;
    std::vector<int> here;
    threads.reserve(static_cast<std::size_t>(Bands));
    for (int k = 1; k < Bands; ++k) {
        try {
            threads.emplace_back([&, k] { Work(k, first(k), first(k + 1)); });
        } catch (const std::system_error&) {
            here.push_back(k);
        }
    }
    Work(0, first(0), first(1));
    for (int k : here) Work(k, first(k), first(k + 1));
    for (std::thread& t : threads) t.join();
}

// How many bands the passes over a picture of Pixels pixels are split into: one below a
// megapixel, where a thread's start costs more than it saves, and no more than the processors
// (at most 8: beyond that the memory, not the counting, sets the pace).
int PassBands(std::int64_t Pixels, std::int64_t Rows) {
    const unsigned cores = std::thread::hardware_concurrency();
    const std::int64_t most = std::min<std::int64_t>({cores == 0 ? 1 : cores, 8, Rows});
    return static_cast<int>(
        std::clamp<std::int64_t>(Pixels >> 20, 1, std::max<std::int64_t>(most, 1)));
}

// Counts the source in Bands bands at once, each into a histogram of its own in Work (Bands one-
// copy histograms, zero, 8-byte aligned), and sums them into the first: the sums are exact, so
// the histogram is the one a single pass counts.
void FillHistogramInBands(const TDIBInfos& Source, unsigned char* Work, int Bands) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t stride = RowStride(h.biWidth, 24);
    auto* hists = reinterpret_cast<TPackedCell*>(Work);
    ForBands(DIBRows(h), Bands, [&](int k, std::int64_t First, std::int64_t End) {
        TPackedCell* own = hists + std::size_t(k) * CellCount;
        CountRows(Source.Bits + First * stride, stride, h.biWidth, End - First, own, own);
    });
    // The sums of the cells, a range of cells per band.
    ForBands(CellCount, Bands, [&](int, std::int64_t First, std::int64_t End) {
        for (int k = 1; k < Bands; ++k) {
            const TPackedCell* other = hists + std::size_t(k) * CellCount;
            for (std::int64_t c = First; c < End; ++c) {
                hists[c].A += other[c].A;
                hists[c].B += other[c].B;
            }
        }
    });
}

// Counts the source into Work (TwoCopyBytes if TwoCopies, else EntryBytes, 8-byte aligned), splits
// the colours and fills CellTable with every cell's palette index (0 for empty cells).
void BuildLowPalette(const TDIBInfos& Source, int& PaletteCount, TRGBQuad* Palette,
                     unsigned char* Work, bool TwoCopies, std::uint8_t* CellTable, int MaxDepth,
                     const TStepEvent& Step) {
    auto* even = reinterpret_cast<TPackedCell*>(Work);
    std::memset(Work, 0, TwoCopies ? TwoCopyBytes : HistogramBytes);
    FillHistogram(Source, even, TwoCopies ? even + CellCount : even);
    SplitHistogram(Work, TwoCopies, PaletteCount, Palette, CellTable, MaxDepth, Step);
}

// Writes the palette index of every pixel's cell, and zeros in the padding at the end of each row
// (the destination may have served as work memory). Four pixels are read as three 32-bit words
// (little-endian: blue, green, red, blue | green, red, blue, green | red, blue, green, red).
// Rows FirstRow .. EndRow - 1.
void MapCells(const TDIBInfos& Source, std::uint8_t* Dest, int BitCount,
              const std::uint8_t* CellTable, std::int64_t FirstRow, std::int64_t EndRow) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t srcStride = RowStride(h.biWidth, 24);
    const std::int64_t dstStride = RowStride(h.biWidth, BitCount);
    const int width = h.biWidth;
    const std::int64_t rowBytes = BitCount == 8 ? width : (std::int64_t{width} + 1) / 2;
    for (std::int64_t y = FirstRow; y < EndRow; ++y) {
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
        std::memset(dst + rowBytes, 0, static_cast<std::size_t>(dstStride - rowBytes));
    }
}

// Counted, when given, is a filled one-copy histogram of the source's pixels and stands in for
// the counting pass; Keep, when given, is its memory, exactly the destination's size, which then
// becomes the destination.
void ConvertLow(const TDIBInfos& Source, TDIBInfos& Dest, const TStepEvent& Step, int BitCount,
                const char* Converter, unsigned char* Counted = nullptr,
                sys::TFileMapping* Keep = nullptr) {
    CheckTrueColorSource(Source, Converter);
    const std::int64_t size = UncompressedSize(Source.Header, BitCount);
    TDIBInfos dest;
    if (Keep) {
        // Every byte of it is written by the mapping pass, the padding included.
        dest = Source.View();
        dest.Bits = static_cast<std::uint8_t*>(Keep->View());
        dest.ImageSize = static_cast<std::int32_t>(size);
        dest.FileMap = std::move(*Keep);
        dest.Header.biSizeImage = 0;
    } else {
        dest = ConvertDest(Source, size);
    }
    const std::unique_ptr<std::uint8_t[]> cellTable(new std::uint8_t[CellCount]);
    TPalette palette;
    const int maxDepth = BitCount == 8 ? 8 : 4;
    const std::int64_t rows = DIBRows(Source.Header);
    const int bands = PassBands(std::int64_t{Source.Header.biWidth} * rows, rows);
    if (Counted) {
        SplitHistogram(Counted, false, palette.Count, palette.Entries, cellTable.get(), maxDepth,
                       Step);
    } else if (bands > 1) {
        // A histogram for each band, in the destination when it has room (its pages are touched
        // once either way), else on the heap.
        const std::size_t bytes = std::max(std::size_t(bands) * HistogramBytes, EntryBytes);
        const bool inDest = static_cast<std::uint64_t>(dest.ImageSize) >= bytes &&
                            reinterpret_cast<std::uintptr_t>(dest.Bits) % alignof(TPackedCell) == 0;
        std::unique_ptr<unsigned char[]> own;
        if (!inDest) own.reset(new unsigned char[bytes]);
        unsigned char* work = inDest ? dest.Bits : own.get();
        std::memset(work, 0, std::size_t(bands) * HistogramBytes);
        FillHistogramInBands(Source, work, bands);
        SplitHistogram(work, false, palette.Count, palette.Entries, cellTable.get(), maxDepth,
                       Step);
    } else {
        // A destination large enough holds the histogram until the indices overwrite it: its
        // pages are touched once either way, and the two copies then cost no memory of their own.
        const bool inDest = static_cast<std::uint64_t>(dest.ImageSize) >= TwoCopyBytes &&
                            reinterpret_cast<std::uintptr_t>(dest.Bits) % alignof(TPackedCell) == 0;
        std::unique_ptr<unsigned char[]> own;
        if (!inDest) own.reset(new unsigned char[EntryBytes]); // cleared where used
        BuildLowPalette(Source, palette.Count, palette.Entries, inDest ? dest.Bits : own.get(),
                        inDest, cellTable.get(), maxDepth, Step);
    }
    const std::uint8_t* table = cellTable.get();
    ForBands(rows, bands, [&](int, std::int64_t First, std::int64_t End) {
        MapCells(Source, dest.Bits, BitCount, table, First, End);
    });
    FinishHeader(dest, BitCount, palette);
    Dest = std::move(dest);
}

// ---- TLmLowHistogram ---------------------------------------------------------------------------

// The most pixels a picture can have: its buffer holds less than 2^31 bytes, 3 per pixel. Up to
// here no field of a packed cell can carry.
constexpr std::uint64_t MaxCountedPixels = ((std::uint64_t{1} << 31) - 1) / 3;

} // namespace

TLmLowHistogram::TLmLowHistogram(int Width, int Height) {
    TBitmapInfoHeader h{};
    h.biWidth = Width;
    h.biHeight = Height;
    FBytes = std::max(static_cast<std::int64_t>(EntryBytes), UncompressedSize(h, 8));
    FCells = GetFileMap(FBytes);
}

void TLmLowHistogram::Clear() {
    if (!FCells)
        FCells = GetFileMap(FBytes);
    else if (FSpent || FPixels != 0)
        std::memset(FCells.View(), 0, HistogramBytes);
    FPixels = 0;
    FOverflow = false;
    FSpent = false;
}

void TLmLowHistogram::AddRows(const std::uint8_t* First, std::int64_t Stride, int Width,
                              int Rows) noexcept {
    if (FSpent) {
        if (FCells) {
            Clear();
        } else {
            FOverflow = true;
            return;
        }
    }
    if (!First || Width <= 0 || Rows <= 0 || FOverflow) return;
    const std::uint64_t pixels = std::uint64_t(Width) * std::uint64_t(Rows);
    if (pixels > MaxCountedPixels - FPixels) {
        FOverflow = true;
        return;
    }
    FPixels += pixels;
    // One copy: beside a decoder's working set the second copy's cache lines cost more than the
    // overlapped additions gain (4K photo: +13 ms over the decode with one, +22 ms with two).
    auto* cells = static_cast<TPackedCell*>(FCells.View());
    CountRows(First, Stride, Width, Rows, cells, cells);
}

// ---- TLmLowHistogramCounter --------------------------------------------------------------------

// One producer and one consumer go round a ring of slots, each slot's state an atomic flag. They
// wait by yielding rather than on a condition variable: under wine every wait and wake-up of one
// goes through the wine server, which made a 4K photo's change 54 ms slower instead of faster.
struct TLmLowHistogramCounter::TImpl {
    struct TSlot {
        std::vector<std::uint8_t> Bytes;
        int Rows = 0;
        std::atomic<bool> Filled{false};
    };
    TLmLowHistogram& Target;
    int Width, RowsPerSlot;
    std::unique_ptr<TSlot[]> Slots;
    std::size_t SlotCount = 0;
    std::size_t Next = 0; // the producer's next slot
    std::atomic<bool> Done{false};
    std::thread Thread;

    TImpl(TLmLowHistogram& T, int W, int R) : Target(T), Width(W), RowsPerSlot(R) {}

    template <class Cond> static void WaitFor(Cond Ready) {
        while (!Ready()) std::this_thread::yield();
    }

    void Run() {
        for (std::size_t k = 0;; k = (k + 1) % SlotCount) {
            TSlot& s = Slots[k];
            // Done is set only once every slot given is filled, so a slot seen empty after it
            // stays empty.
            WaitFor([&] {
                return s.Filled.load(std::memory_order_acquire) ||
                       Done.load(std::memory_order_acquire);
            });
            if (!s.Filled.load(std::memory_order_acquire)) return;
            Target.AddRows(s.Bytes.data(), 3 * std::int64_t{Width}, Width, s.Rows);
            s.Filled.store(false, std::memory_order_release);
        }
    }

    // Waits until the thread has counted every slot it was given.
    void Drain() {
        for (std::size_t k = 0; k < SlotCount; ++k)
            WaitFor([&] { return !Slots[k].Filled.load(std::memory_order_acquire); });
    }
};

// Eight slots: the decoder may run ahead of the counting by a few strips, which it needs when
// the thread is slow to be scheduled, and no more.
TLmLowHistogramCounter::TLmLowHistogramCounter(TLmLowHistogram& Target, int Width, int RowsPerSlot)
    : FImpl(std::make_unique<TImpl>(Target, std::max(Width, 0), std::max(RowsPerSlot, 1))) {
    TImpl& m = *FImpl;
    // On a single processor the thread would only take turns with the decoder.
    if (m.Width == 0 || std::thread::hardware_concurrency() == 1) return;
    m.SlotCount = 8;
    m.Slots = std::make_unique<TImpl::TSlot[]>(m.SlotCount);
    for (std::size_t k = 0; k < m.SlotCount; ++k)
        m.Slots[k].Bytes.resize(3 * std::size_t(m.Width) * std::size_t(m.RowsPerSlot));
    try {
        m.Thread = std::thread([&m] { m.Run(); });
    } catch (const std::system_error&) {
        // Counted on the caller's thread.
    }
}

TLmLowHistogramCounter::~TLmLowHistogramCounter() {
    Finish();
}

void TLmLowHistogramCounter::AddRows(const std::uint8_t* First, std::int64_t Stride, int Width,
                                     int Rows) noexcept {
    TImpl& m = *FImpl;
    if (!First || Width <= 0 || Rows <= 0) return;
    if (!m.Thread.joinable() || Width != m.Width) {
        // Not for the thread's slots: counted here, once it has let go of the histogram.
        m.Drain();
        m.Target.AddRows(First, Stride, Width, Rows);
        return;
    }
    const std::size_t rowBytes = 3 * std::size_t(Width);
    for (int done = 0; done < Rows;) {
        TImpl::TSlot& s = m.Slots[m.Next];
        TImpl::WaitFor([&] { return !s.Filled.load(std::memory_order_acquire); });
        s.Rows = std::min(Rows - done, m.RowsPerSlot);
        for (int r = 0; r < s.Rows; ++r)
            std::memcpy(s.Bytes.data() + std::size_t(r) * rowBytes, First + (done + r) * Stride,
                        rowBytes);
        done += s.Rows;
        s.Filled.store(true, std::memory_order_release);
        m.Next = (m.Next + 1) % m.SlotCount;
    }
}

void TLmLowHistogramCounter::Finish() noexcept {
    TImpl& m = *FImpl;
    if (!m.Thread.joinable()) return;
    m.Drain();
    m.Done.store(true, std::memory_order_release);
    m.Thread.join();
}

namespace {

// ---- High method --------------------------------------------------------------------------------

void BuildHighPalette(const TDIBInfos& Source, int& PaletteCount, TRGBQuad* Palette,
                      TDivideTree& Nodes, int MaxDepth, const TStepEvent& Step) {
    const TBitmapInfoHeader& h = Source.Header;
    const auto width = static_cast<std::size_t>(h.biWidth);
    const auto rows = static_cast<std::size_t>(DIBRows(h));
    const auto stride = static_cast<std::size_t>(RowStride(h.biWidth, 24));
    // Below the source's size, which is below 2^31.
    const std::size_t count = width * rows;
    const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[3 * count]);
    for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(pixels.get() + y * 3 * width, Source.Bits + y * stride, 3 * width);
    Nodes.Count = 1;
    PaletteCount = 0;
    DividePixels(0, count, 0, MaxDepth, pixels.get(), Palette, PaletteCount, Nodes, 0, Step);
}

void ConvertHigh(const TDIBInfos& Source, TDIBInfos& Dest, const TStepEvent& Step, int BitCount,
                 const char* Converter) {
    CheckTrueColorSource(Source, Converter);
    TDIBInfos dest = ConvertDest(Source, UncompressedSize(Source.Header, BitCount));
    const auto tree = std::make_unique<TDivideTree>();
    TPalette palette;
    BuildHighPalette(Source, palette.Count, palette.Entries, *tree, BitCount == 8 ? 8 : 4, Step);
    const std::string invalid = std::string(Converter) + ": Invalid DivideID";
    const TDivideNode* nodes = tree->Nodes.data();
    WriteIndices(Source, dest.Bits, BitCount, [&](const std::uint8_t* row, int x) {
        const std::uint8_t* p = row + 3 * x;
        const TDivideNode* n = nodes;
        while (n->DivideID != DivideLeaf) {
            if (n->DivideID > 2) DIBAssert(false, invalid.c_str());
            const unsigned c = p[2 - n->DivideID];
            // Chosen without a branch: the comparison goes either way as often as not.
            const std::int32_t upper = -static_cast<std::int32_t>(c > n->Threshold);
            n = nodes + (n->LowerNode ^ ((n->LowerNode ^ n->UpperNode) & upper));
        }
        return n->PaletteIndex;
    });
    FinishHeader(dest, BitCount, palette);
    Dest = std::move(dest);
}

// ---- 8 bits to 4 --------------------------------------------------------------------------------

void Build16ColorPalette(const TDIBInfos& Source, int& PaletteCount, TRGBQuad* Palette,
                         std::uint8_t* IndexMap, const TStepEvent& Step) {
    // Four interleaved counters per value, so runs of one value do not wait on one another.
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t stride = RowStride(h.biWidth, 8);
    const std::int64_t rows = DIBRows(h);
    const int width = h.biWidth;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = Source.Bits + y * stride;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++counts[0][p[x]];
            ++counts[1][p[x + 1]];
            ++counts[2][p[x + 2]];
            ++counts[3][p[x + 3]];
        }
        for (; x < width; ++x) ++counts[0][p[x]];
    }
    std::array<TColorCell, 256> entries;
    std::size_t n = 0;
    for (int i = 0; i < 256; ++i) {
        // Fewer than 2^31 pixels in all.
        const auto count =
            static_cast<std::int32_t>(counts[0][i] + counts[1][i] + counts[2][i] + counts[3][i]);
        if (count == 0) continue;
        const TRGBQuad& c = Source.ColorTable[i];
        entries[n++] = {c.rgbRed, c.rgbGreen, c.rgbBlue, count, i};
    }
    PaletteCount = 0;
    DivideColors(0, n, 0, 4, entries.data(), Palette, PaletteCount, Step);
    std::memset(IndexMap, 0, 256);
    for (std::size_t k = 0; k < n; ++k)
        IndexMap[entries[k].CellIndex] = static_cast<std::uint8_t>(entries[k].Count);
}

} // namespace

void ConvertTrueColorTo8BitRGBLow(const TDIBInfos& Source, TDIBInfos& Dest,
                                  const TStepEvent& Step) {
    ConvertLow(Source, Dest, Step, 8, "ConvertTrueColorTo8BitRGBLow");
}

// A histogram that does not hold exactly the source's pixels (another picture, rows missed, or
// counted twice) is passed over and the source counted afresh: the result is always that of the
// plain conversion.
void ConvertTrueColorTo8BitRGBLowCounted(const TDIBInfos& Source, TDIBInfos& Dest,
                                         const TStepEvent& Step, TLmLowHistogram& Counted) {
    CheckTrueColorSource(Source, "ConvertTrueColorTo8BitRGBLow");
    unsigned char* cells = nullptr;
    sys::TFileMapping* keep = nullptr;
    if (Counted.Matches(std::int64_t{Source.Header.biWidth} * DIBRows(Source.Header))) {
        cells = static_cast<unsigned char*>(Counted.FCells.View());
        Counted.FSpent = true; // its cells become the split's entries
        if (Counted.FCells.Size() == UncompressedSize(Source.Header, 8)) keep = &Counted.FCells;
    }
    ConvertLow(Source, Dest, Step, 8, "ConvertTrueColorTo8BitRGBLow", cells, keep);
}

namespace {

// Writes every pixel's palette index over its 5-6-5 value, front to back: a row's indices end
// where its values begin at the latest (RowStride(Width, 8) <= RowStride(Width, 16)), and within
// a row four values are read before their four indices are written.
void MapCellsInPlace(std::uint8_t* Bits, int Width, int Rows, const std::uint8_t* CellTable) {
    const std::int64_t srcStride = RowStride(Width, 16), dstStride = RowStride(Width, 8);
    for (std::int64_t y = 0; y < Rows; ++y) {
        const std::uint8_t* p = Bits + y * srcStride;
        std::uint8_t* dst = Bits + y * dstStride;
        int x = 0;
        for (; x + 4 <= Width; x += 4) {
            std::uint64_t v;
            std::memcpy(&v, p + 2 * x, 8);
            const std::uint32_t four = std::uint32_t{CellTable[v & 0xFFFF]} |
                                       std::uint32_t{CellTable[v >> 16 & 0xFFFF]} << 8 |
                                       std::uint32_t{CellTable[v >> 32 & 0xFFFF]} << 16 |
                                       std::uint32_t{CellTable[v >> 48]} << 24;
            std::memcpy(dst + x, &four, 4);
        }
        for (; x < Width; ++x) {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * x, 2);
            dst[x] = CellTable[v];
        }
        std::memset(dst + Width, 0, static_cast<std::size_t>(dstStride - Width));
    }
}

} // namespace

void Reduce565To8BitLow(TLmDIB& Dib, sys::TFileMapping Cells, int Width, int Height,
                        TLmLowHistogram& Counted, const TStepEvent& Step) {
    const char* const converter = "ConvertTrueColorTo8BitRGBLow";
    DIBAssert(Width > 0 && Height > 0, converter);
    // The header CreateBlank gives a 24-bit picture, its pixels' size stated.
    TDIBInfos dest;
    TBitmapInfoHeader& h = dest.Header;
    h.biSize = 40;
    h.biWidth = Width;
    h.biHeight = Height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = biRGB;
    const std::int64_t size24 = UncompressedSize(h, 24);
    DIBAssert(size24 > 0 && size24 <= 0x7FFFFFFF && Cells.View() &&
                  Cells.Size() >= UncompressedSize(h, 16) &&
                  Counted.Matches(std::int64_t{Width} * Height),
              converter);
    h.biSizeImage = static_cast<std::uint32_t>(size24);

    const std::unique_ptr<std::uint8_t[]> cellTable(new std::uint8_t[CellCount]);
    TPalette palette;
    Counted.FSpent = true; // its cells become the split's entries
    SplitHistogram(static_cast<unsigned char*>(Counted.FCells.View()), false, palette.Count,
                   palette.Entries, cellTable.get(), 8, Step);
    auto* bits = static_cast<std::uint8_t*>(Cells.View());
    MapCellsInPlace(bits, Width, Height, cellTable.get());

    dest.Bits = bits;
    dest.ImageSize = static_cast<std::int32_t>(UncompressedSize(h, 8));
    dest.FileMap = std::move(Cells);
    h.biSizeImage = 0;
    FinishHeader(dest, 8, palette);
    Dib.CreateBlank(1, 1, 8);
    TLmInternalDIB& store = *Dib.InternalDIB;
    ReleaseDIBInfosBits(store.Infos);
    store.Infos = std::move(dest);
    store.Width = Width;
    store.Height = Height;
    store.UpdatePalette();
    Dib.UpdatePaletteModified();
}

void ConvertTrueColorTo4BitRGBLow(const TDIBInfos& Source, TDIBInfos& Dest,
                                  const TStepEvent& Step) {
    ConvertLow(Source, Dest, Step, 4, "ConvertTrueColorTo4BitRGBLow");
}

void ConvertTrueColorTo8BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Dest,
                                   const TStepEvent& Step) {
    ConvertHigh(Source, Dest, Step, 8, "ConvertTrueColorTo8BitRGBHigh");
}

void ConvertTrueColorTo4BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Dest,
                                   const TStepEvent& Step) {
    ConvertHigh(Source, Dest, Step, 4, "ConvertTrueColorTo4BitRGBHigh");
}

void Convert8BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, const TStepEvent& Step) {
    const TBitmapInfoHeader& h = Source.Header;
    if (h.biBitCount != 8 || h.biCompression != biRGB)
        throw ELmDIBBadDIBType("Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression");
    CheckUncompressedSource(Source, "Convert8BitRGBTo4BitRGB");
    TDIBInfos dest = ConvertDest(Source, UncompressedSize(h, 4));
    TPalette palette;
    std::uint8_t map[256];
    Build16ColorPalette(Source, palette.Count, palette.Entries, map, Step);
    WriteIndices(Source, dest.Bits, 4,
                 [&map](const std::uint8_t* row, int x) { return map[row[x]]; });
    FinishHeader(dest, 4, palette);
    Dest = std::move(dest);
}
