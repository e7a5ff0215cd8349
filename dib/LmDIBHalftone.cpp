// Halftone and two-colour conversions.
//
// The two halftone converters spread each pixel's quantisation error onto its neighbours with a
// serpentine scan: even rows left to right, odd rows right to left, the error of a pixel made of
// 12/32 of the one just handled (behind), 12/32 of the one above and 5/32 of the one diagonally
// above and behind. The weights add up to 29/32, so errors fade instead of building up.
#include "dib/LmDIBConvert.h"

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/SafeSize.h"

namespace {

// ---- quantisation tables ------------------------------------------------------------------------

// The tables cover corrected values -256 .. 512, indexed by value + 256. An entry holds the level
// index and, so that one look-up gives the error as well, that level's value.
constexpr int TableLow = -256, TableHigh = 512;
constexpr int TableSize = TableHigh - TableLow + 1;
struct TQuant {
    std::uint8_t Index, Level;
};
using TQuantTable = std::array<TQuant, TableSize>;

// The level index of a corrected value: how many of the levels' first values it has reached.
// The boundaries are not the midpoints between levels everywhere (230 still maps to red 204).
template <std::size_t N, std::size_t L>
constexpr TQuantTable MakeQuantTable(const int (&FirstValues)[N], const std::uint8_t (&Levels)[L]) {
    static_assert(N + 1 == L);
    TQuantTable t{};
    for (int v = TableLow; v <= TableHigh; ++v) {
        std::uint8_t index = 0;
        for (int first : FirstValues)
            if (v >= first) ++index;
        t[v - TableLow] = {index, Levels[index]};
    }
    return t;
}
constexpr int RedFirstValues[] = {26, 77, 128, 179, 231};
constexpr int GreenFirstValues[] = {22, 64, 107, 150, 193, 234};
constexpr int BlueFirstValues[] = {32, 96, 160, 224};
constexpr TQuantTable RedQuant = MakeQuantTable(RedFirstValues, HalfToneRedLevels);
constexpr TQuantTable GreenQuant = MakeQuantTable(GreenFirstValues, HalfToneGreenLevels);
constexpr TQuantTable BlueQuant = MakeQuantTable(BlueFirstValues, HalfToneBlueLevels);

// ---- why the errors stay in range ---------------------------------------------------------------
//
// If every stored error is at most E in magnitude, a correction is at most 29 E / 32 (truncated),
// so a corrected value lies in -29 E / 32 .. 255 + 29 E / 32. The checks below show that the
// errors made from such values are again at most E; since the rows start at zero, the bound holds
// for the whole picture, whatever the source.

constexpr int MaxCorrection(int Bound) {
    return 29 * Bound / 32;
}

// Halftone: errors stay within 32 (half the widest step, blue's 64), so corrected values stay in
// -29 .. 284, well inside the tables.
constexpr int HalfToneErrorBound = 32;
constexpr bool QuantErrorWithin(const TQuantTable& Table, int Bound) {
    for (int v = -MaxCorrection(Bound); v <= 255 + MaxCorrection(Bound); ++v) {
        const int e = Table[v - TableLow].Level - v;
        if (e > Bound || -e > Bound) return false;
    }
    return true;
}
static_assert(-MaxCorrection(HalfToneErrorBound) >= TableLow &&
              255 + MaxCorrection(HalfToneErrorBound) <= TableHigh);
static_assert(QuantErrorWithin(RedQuant, HalfToneErrorBound) &&
              QuantErrorWithin(GreenQuant, HalfToneErrorBound) &&
              QuantErrorWithin(BlueQuant, HalfToneErrorBound));

// Black and white: an error is 255 - v or -v, at most 255 + 29 E / 32 in magnitude; E = 2720 is
// closed under that, far inside 16 bits. (Per channel, since the choice looks at the sum: a pure
// red source can push its red error well past 255.)
constexpr int BWErrorBound = 2720;
static_assert(255 + MaxCorrection(BWErrorBound) <= BWErrorBound);
static_assert(BWErrorBound <= std::numeric_limits<std::int16_t>::max());

// ---- the diffusion ------------------------------------------------------------------------------

struct TError {
    std::int16_t R, G, B;
};

// Pixel-sized integers, so that a corrected value indexes a table without a widening step.
struct TColour {
    std::ptrdiff_t R, G, B;
};

// The colour of pixel x: its own bytes at 24 bits, else the colour-table entry of its index (every
// index of 8 bits or fewer lies inside the 256 positions of the table).
template <int Bits>
inline TColour ReadPixel(const std::uint8_t* Row, const TRGBQuad* Table, std::int64_t x) {
    if constexpr (Bits == 24) {
        const std::uint8_t* p = Row + 3 * x;
        return {p[2], p[1], p[0]};
    } else {
        unsigned index;
        if constexpr (Bits == 8)
            index = Row[x];
        else if constexpr (Bits == 4)
            index = x & 1 ? Row[x >> 1] & 0x0F : Row[x >> 1] >> 4;
        else
            index = Row[x >> 3] >> (7 - (x & 7)) & 1;
        const TRGBQuad& c = Table[index];
        return {c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
}

inline std::ptrdiff_t Correction(std::ptrdiff_t Behind, std::ptrdiff_t Above,
                                 std::ptrdiff_t Diagonal) {
    return (12 * Behind + 12 * Above + 5 * Diagonal) / 32; // truncates toward zero
}

// One row in scan direction Step (+1 or -1). Cur and Prev hold Width + 2 entries, entry x + 1 for
// column x; the two border entries are never written, so the diagonal reads zero past either end.
// Quantise(DestRow, x, R', G', B') writes the output pixel and returns its error, which the
// bounds above keep inside 16 bits.
template <int Bits, int Step, class QuantiseFn>
void DiffuseRow(const std::uint8_t* Src, const TRGBQuad* Table, std::uint8_t* Dst,
                std::int64_t Width, TError* Cur, const TError* Prev, QuantiseFn& Quantise) {
    TColour behind{0, 0, 0};
    std::int64_t x = Step > 0 ? 0 : Width - 1;
    for (std::int64_t n = 0; n < Width; ++n, x += Step) {
        const TColour c = ReadPixel<Bits>(Src, Table, x);
        const TError& above = Prev[x + 1];
        const TError& diagonal = Prev[x + 1 - Step];
        behind = Quantise(Dst, x, c.R - Correction(behind.R, above.R, diagonal.R),
                          c.G - Correction(behind.G, above.G, diagonal.G),
                          c.B - Correction(behind.B, above.B, diagonal.B));
        // Field by field: a whole-record copy costs a stalled store-to-load forward per pixel.
        TError& e = Cur[x + 1];
        e.R = static_cast<std::int16_t>(behind.R);
        e.G = static_cast<std::int16_t>(behind.G);
        e.B = static_cast<std::int16_t>(behind.B);
    }
}

template <int Bits, class QuantiseFn>
void Diffuse(const TDIBInfos& Source, std::uint8_t* Dest, std::int64_t DestStride,
             std::vector<TError>& ErrorRows, QuantiseFn& Quantise) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::int64_t width = h.biWidth, rows = DIBRows(h);
    const std::int64_t srcStride = RowStride(width, Bits);
    TError* cur = ErrorRows.data();
    TError* prev = cur + (width + 2);
    for (std::int64_t y = 0; y < rows; ++y) {
        // The previous row's errors become "above"; the current row is overwritten at every
        // column, so swapping the two arrays does what copying would.
        std::swap(cur, prev);
        const std::uint8_t* src = Source.Bits + y * srcStride;
        std::uint8_t* dst = Dest + y * DestStride;
        if (y % 2 == 0)
            DiffuseRow<Bits, +1>(src, Source.ColorTable, dst, width, cur, prev, Quantise);
        else
            DiffuseRow<Bits, -1>(src, Source.ColorTable, dst, width, cur, prev, Quantise);
    }
}

// The frame shared by both halftone converters: the checks, the error rows, the destination and
// its header. Quantise(DestRow, x, R', G', B') -> error.
template <class QuantiseFn>
void HalfTone(const TDIBInfos& Source, TDIBInfos& Dest, const std::string& Name, int DestBits,
              const TRGBQuad* Palette, int PaletteCount, QuantiseFn Quantise) {
    const TBitmapInfoHeader& h = Source.Header;
    DIBAssert(h.biCompression == biRGB, (Name + ": Invalid DIB Format").c_str());
    const int bits = h.biBitCount;
    // Checked before anything is allocated rather than at the first pixel: the caller sees the
    // same assertion and no buffer either way.
    DIBAssert(bits == 1 || bits == 4 || bits == 8 || bits == 24,
              (Name + ": Invalid Bit Count").c_str());
    CheckUncompressedSource(Source, Name.c_str());

    // Two rows of errors, each Width + 2 entries, zeroed.
    const std::int64_t width = h.biWidth;
    const std::string outOfMemory = Name + ": Out Of Memory";
    if (!tk::CheckedProduct({static_cast<std::uint64_t>(width) + 2, 2, sizeof(TError)}))
        throw EOutOfMemory(outOfMemory);
    std::vector<TError> errorRows;
    try {
        errorRows.assign(static_cast<std::size_t>(2 * (width + 2)), TError{0, 0, 0});
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(outOfMemory);
    }

    TDIBInfos dest = ConvertDest(Source, UncompressedSize(h, DestBits));
    const std::int64_t destStride = RowStride(width, DestBits);
    switch (bits) {
    case 1:
        Diffuse<1>(Source, dest.Bits, destStride, errorRows, Quantise);
        break;
    case 4:
        Diffuse<4>(Source, dest.Bits, destStride, errorRows, Quantise);
        break;
    case 8:
        Diffuse<8>(Source, dest.Bits, destStride, errorRows, Quantise);
        break;
    default:
        Diffuse<24>(Source, dest.Bits, destStride, errorRows, Quantise);
        break;
    }
    TDIBInfos& d = dest;
    d.Header.biBitCount = static_cast<std::uint16_t>(DestBits);
    d.Header.biCompression = biRGB;
    d.Header.biClrUsed = static_cast<std::uint32_t>(PaletteCount);
    for (int i = 0; i < PaletteCount; ++i) d.ColorTable[i] = Palette[i];
    Dest = std::move(dest);
}

// ---- two-colour masks ---------------------------------------------------------------------------

// Pixel x becomes 1 when its colour is exactly the key colour (0x00BBGGRR).
template <int Bits> void KeyMask(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor) {
    const TBitmapInfoHeader& h = Source.Header;
    const std::uint8_t red = KeyColor & 0xFF, green = KeyColor >> 8 & 0xFF,
                       blue = KeyColor >> 16 & 0xFF;
    // An index matches when its colour-table entry does.
    bool indexMatches[256] = {};
    if constexpr (Bits != 24)
        for (int i = 0; i < 256; ++i) {
            const TRGBQuad& c = Source.ColorTable[i];
            indexMatches[i] = c.rgbRed == red && c.rgbGreen == green && c.rgbBlue == blue;
        }

    TDIBInfos dest = ConvertDest(Source, UncompressedSize(h, 1));
    const std::int64_t width = h.biWidth, rows = DIBRows(h);
    const std::int64_t srcStride = RowStride(width, Bits), dstStride = RowStride(width, 1);
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* src = Source.Bits + y * srcStride;
        std::uint8_t* dst = dest.Bits + y * dstStride;
        unsigned byte = 0;
        for (std::int64_t x = 0; x < width; ++x) {
            bool match;
            if constexpr (Bits == 24) {
                const std::uint8_t* p = src + 3 * x;
                match = p[0] == blue && p[1] == green && p[2] == red;
            } else if constexpr (Bits == 8) {
                match = indexMatches[src[x]];
            } else {
                match = indexMatches[x & 1 ? src[x >> 1] & 0x0F : src[x >> 1] >> 4];
            }
            byte = byte << 1 | (match ? 1u : 0u);
            if ((x & 7) == 7) {
                dst[x >> 3] = static_cast<std::uint8_t>(byte);
                byte = 0;
            }
        }
        if (const int rest = static_cast<int>(width & 7))
            dst[width >> 3] = static_cast<std::uint8_t>(byte << (8 - rest));
    }
    TDIBInfos& d = dest;
    d.Header.biBitCount = 1;
    d.Header.biCompression = biRGB;
    d.Header.biClrUsed = 2;
    d.ColorTable[0] = BlackWhiteColorTable()[0];
    d.ColorTable[1] = BlackWhiteColorTable()[1];
    Dest = std::move(dest);
}

} // namespace

void ConvertToHalfTone(const TDIBInfos& Source, TDIBInfos& Dest) {
    HalfTone(Source, Dest, "ConvertToHalfTone", 8, HalfToneColorTable(), 215,
             [](std::uint8_t* Row, std::int64_t x, std::ptrdiff_t R, std::ptrdiff_t G,
                std::ptrdiff_t B) {
                 const TQuant &r = RedQuant[R - TableLow], &g = GreenQuant[G - TableLow],
                              &b = BlueQuant[B - TableLow];
                 Row[x] = static_cast<std::uint8_t>(35 * r.Index + 5 * g.Index + b.Index);
                 return TColour{r.Level - R, g.Level - G, b.Level - B};
             });
}

void ConvertToHalfToneBW(const TDIBInfos& Source, TDIBInfos& Dest) {
    HalfTone(Source, Dest, "ConvertToHalfToneBW", 1, BlackWhiteColorTable(), 2,
             [](std::uint8_t* Row, std::int64_t x, std::ptrdiff_t R, std::ptrdiff_t G,
                std::ptrdiff_t B) {
                 // Without a branch: dithered output is as unpredictable as noise. The
                 // buffer starts zeroed, so black needs no write.
                 const int white = R + G + B >= 384;
                 Row[x >> 3] |= static_cast<std::uint8_t>(white << (7 - (x & 7)));
                 const std::ptrdiff_t top = 255 & -white;
                 return TColour{top - R, top - G, top - B};
             });
}

void ConvertTrueColorTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor) {
    if (Source.Header.biBitCount != 24)
        throw ELmDIBBadDIBType("ConvertTrueColorTo1BitRGB: Invalid Bitcount");
    CheckUncompressedSource(Source, "ConvertTrueColorTo1BitRGB");
    KeyMask<24>(Source, Dest, KeyColor);
}

void Convert8BitTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor) {
    if (Source.Header.biBitCount != 8 || Source.Header.biCompression != biRGB)
        throw ELmDIBBadDIBType("Convert8BitTo1BitRGB: Invalid Bitcount or Compression");
    CheckUncompressedSource(Source, "Convert8BitTo1BitRGB");
    KeyMask<8>(Source, Dest, KeyColor);
}

void Convert4BitRGBTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor) {
    if (Source.Header.biBitCount != 4 || Source.Header.biCompression != biRGB)
        throw ELmDIBBadDIBType("Convert4BitRGBTo1BitRGB: Invalid Bitcount");
    CheckUncompressedSource(Source, "Convert4BitRGBTo1BitRGB");
    KeyMask<4>(Source, Dest, KeyColor);
}
