#pragma once
// The bitmap-file format, written once for every reader of it: the headers' layout and
// constants, the row stride, a header parser that answers with a checked layout or an error
// code, and the run-length decoder. Portable; each reader turns the codes into its own errors.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

static_assert(std::endian::native == std::endian::little, "bitmap files are little-endian");

// The system's BITMAPINFOHEADER and RGBQUAD, laid out byte for byte.
struct TBitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

struct TRGBQuad {
    std::uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
static_assert(sizeof(TRGBQuad) == 4);

namespace tk {

// Compression codes of biCompression (the system's BI_ names are macros in its headers).
inline constexpr std::uint32_t biRGB = 0;
inline constexpr std::uint32_t biRLE8 = 1;
inline constexpr std::uint32_t biRLE4 = 2;
inline constexpr std::uint32_t biBitFields = 3;

inline constexpr std::uint16_t BmpFileType = 0x4D42; // "BM"
inline constexpr std::uint32_t BmpFileHeaderSize = 14;
inline constexpr std::uint32_t BmpInfoHeaderSize = 40;
inline constexpr std::uint32_t BmpCoreHeaderSize = 12;

// Bytes in one uncompressed row, padded to a multiple of 4.
constexpr std::int64_t RowStride(std::int64_t Width, int BitCount) {
    return (Width * BitCount + 31) / 32 * 4;
}

// 1 -> 2, 4 -> 16, 8 -> 256, anything else -> 0.
constexpr std::uint32_t BmpDefaultColors(unsigned BitCount) {
    return BitCount == 1 || BitCount == 4 || BitCount == 8 ? 1u << BitCount : 0u;
}

enum class TBmpError {
    None,
    NotBitmapFile,   // no "BM" signature, or too short for one
    HeaderSize,      // a header size this reader does not take
    TruncatedHeader, // the data ends inside the header
    BitCount,
    Compression,   // a compression the depth does not allow
    WidthOrHeight, // width <= 0, height 0 (or planes other than 1 where the reader checks)
    TopDownRle,    // run-length rows are bottom-up only
    TooLarge,      // the uncompressed rows would pass the largest buffer
    TruncatedMasks,
    TruncatedTable,
    PixelDataMissing, // the pixel data would start past the end
    DataTooShort,     // the data cannot fill the picture's rows
};

// Which headers and compressions a reader takes.
struct TBmpRules {
    bool CoreHeader = true;        // the 12-byte core header
    bool LaterHeaders = false;     // the 52-, 56-, 108- and 124-byte info headers
    bool AnyInfoHeader = false;    // any info header of 40 bytes or more
    bool StrictCompression = true; // RLE8 only with 8 bits, RLE4 with 4 (bottom-up), bit fields
                                   // with 16 and 32; otherwise only bit fields are refused for 1,
                                   // 4, 8 and 24 bits and all but none and bit fields for 16, 32
};

// One parsed header. Fields are filled in the order they are checked, so a caller that must
// read the colour table before it reports a bad size finds the table's extent filled.
struct TBmpLayout {
    std::uint32_t HeaderSize = 0;
    bool Core = false;
    std::int32_t Width = 0;
    std::int64_t Rows = 0; // |height|
    bool TopDown = false;
    std::uint16_t Planes = 0;
    std::uint16_t BitCount = 0;
    std::uint32_t Compression = biRGB;
    std::uint32_t SizeImage = 0;
    std::uint32_t ClrUsed = 0;      // as declared
    std::uint32_t TableEntries = 0; // ClrUsed, or the depth's default when 0 (always so for core)
    std::uint32_t EntrySize = 4;    // 3 after a core header
    bool MasksAfterHeader = false;  // bit fields after a header under 52 bytes: masks follow it
    std::uint32_t Masks[3] = {};    // red, green, blue when a longer header holds them
    std::int64_t Stride = 0;
    std::int64_t ImageSize = 0; // Stride x Rows, within the largest buffer
};

// Parses the header at p (Size bytes available). Checks, in this order: header size, bit count,
// compression, width and height, run-length row order, the size of the uncompressed rows.
TBmpError ParseBmpHeader(const std::uint8_t* p, std::size_t Size, const TBmpRules& Rules,
                         TBmpLayout& Layout);

// Run-length data may leave most of a picture at index 0 (moves, early ends), so no count of
// bytes strictly bounds the picture it describes. We accept what encoded runs, the densest code
// that sets pixels (2 bytes for up to 255 pixels), can fill from the bytes present, and any
// picture of up to 16 megapixels: honest encoders stay well inside (a 100-megapixel picture of
// one colour takes about 800 KB), and a few bytes can no longer claim gigabytes.
inline constexpr std::uint64_t RlePixelsPerByte = 128;
inline constexpr std::uint64_t RleFreePixels = std::uint64_t{1} << 24;
bool RleCanFill(std::uint64_t DataBytes, std::int64_t Width, std::int64_t Rows);

enum class TRleResult {
    Done,          // an end of bitmap, or the data ended between two codes
    EndOfLine,     // an end of line past the last row
    Delta,         // a move out of the picture
    Absolute,      // literal pixels out of the picture
    Encoded,       // a run out of the picture
    UnexpectedEnd, // the data ends inside a code
};

// Unpacks BI_RLE8 (Bits 8) or BI_RLE4 (Bits 4) data into Rows rows of RowStride(Width, Bits)
// bytes at Dest, which must be zero-filled; rows are filled in memory order. Strict decoding
// stops at the first code that leaves the picture and reports it; clipped decoding drops the
// pixels outside, ends at the last row or at a cut-off code, and always reports Done. Nothing
// is read outside the data nor written outside the rows.
TRleResult DecodeRle(const std::uint8_t* Data, std::size_t Size, int Bits, std::int64_t Width,
                     std::int64_t Rows, std::uint8_t* Dest, bool Clip);

// A BITMAPINFO of our own making: a 40-byte header, then 3 masks or up to 256 colours.
struct TBmpInfo {
    TBitmapInfoHeader Header{};
    TRGBQuad Colors[256]{};
};

// A bitmap file made ready for the system, as the toolkit's bitmap reads one: pixel data at
// bfOffBits (after the table when 0), bfSize ignored, run-length data unpacked (clipped).
struct TBmpPicture {
    TBmpInfo Info; // uncompressed, bottom-up unless the file is top-down
    int Width = 0, Rows = 0;
    unsigned PaletteEntries = 0;          // entries of Info.Colors that form the palette
    const std::uint8_t* Pixels = nullptr; // into the file, or into Unpacked
    std::vector<std::uint8_t> Unpacked;
};
TBmpError ReadBmpFile(const std::uint8_t* File, std::size_t Size, TBmpPicture& Picture);

} // namespace tk
