#include "toolkit/BmpFormat.h"

#include <algorithm>
#include <cstring>

#include "toolkit/SafeSize.h"

namespace tk {

namespace {

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool AcceptedHeaderSize(std::uint32_t Size, const TBmpRules& Rules) {
    if (Size == BmpCoreHeaderSize) return Rules.CoreHeader;
    if (Size == BmpInfoHeaderSize) return true;
    if (Rules.AnyInfoHeader) return Size > BmpInfoHeaderSize;
    return Rules.LaterHeaders && (Size == 52 || Size == 56 || Size == 108 || Size == 124);
}

bool AcceptedCompression(const TBmpLayout& L, const TBmpRules& Rules) {
    const unsigned bits = L.BitCount;
    const bool deep = bits == 16 || bits == 32;
    if (!Rules.StrictCompression) {
        const bool bitFields = L.Compression == biBitFields;
        return deep ? bitFields || L.Compression == biRGB : !bitFields;
    }
    switch (L.Compression) {
    case biRGB:
        return true;
    case biRLE8:
        return bits == 8;
    case biRLE4:
        return bits == 4;
    case biBitFields:
        return deep;
    default:
        return false;
    }
}

// ---- run-length decoding -----------------------------------------------------------------------

// Pixel access of one depth within a destination row. Positions are checked by the caller:
// pixels x .. x + n - 1 lie inside the row.
struct TPixels8 {
    static std::int64_t Columns(std::int64_t width) { return width; }
    // Data bytes of a literal of n pixels, and what it occupies with its padding.
    static std::int64_t LiteralBytes(std::int64_t n) { return n; }
    static std::int64_t LiteralSpan(std::int64_t n) { return (n + 1) & ~std::int64_t{1}; }
    static void Fill(std::uint8_t* row, std::int64_t x, std::int64_t n, std::uint8_t v) {
        // Most runs of a picture are short: a plain loop beats the call.
        if (n <= 16) {
            for (std::int64_t i = 0; i < n; ++i) row[x + i] = v;
        } else {
            std::memset(row + x, v, static_cast<size_t>(n));
        }
    }
    static void Copy(std::uint8_t* row, std::int64_t x, std::int64_t n, const std::uint8_t* src) {
        std::memcpy(row + x, src, static_cast<size_t>(n));
    }
};

struct TPixels4 {
    // A run may also fill the unused low nibble that ends an odd-width row.
    static std::int64_t Columns(std::int64_t width) { return (width + 1) / 2 * 2; }
    static std::int64_t LiteralBytes(std::int64_t n) { return (n + 1) / 2; }
    static std::int64_t LiteralSpan(std::int64_t n) { return 2 * ((n + 3) / 4); }
    // The destination is zero-filled and no pixel is written twice (positions only move on), so
    // a pixel at an odd column can be merged into the low nibble and one at an even column can
    // set the whole byte.
    static void Fill(std::uint8_t* row, std::int64_t x, std::int64_t n, std::uint8_t v) {
        std::uint8_t* d = row + x / 2;
        std::uint8_t pair = v;
        if (x & 1) {
            *d++ |= static_cast<std::uint8_t>(v >> 4);
            --n;
            pair = static_cast<std::uint8_t>(v << 4 | v >> 4);
        }
        std::memset(d, pair, static_cast<size_t>(n / 2));
        if (n & 1) d[n / 2] = pair & 0xF0;
    }
    static void Copy(std::uint8_t* row, std::int64_t x, std::int64_t n, const std::uint8_t* src) {
        std::uint8_t* d = row + x / 2;
        if ((x & 1) == 0) {
            std::memcpy(d, src, static_cast<size_t>(n / 2));
            if (n & 1) d[n / 2] = src[n / 2] & 0xF0;
            return;
        }
        // Odd start: every destination byte takes the low nibble of one source byte and the high
        // nibble of the next; only the nibbles of the run are read.
        d[0] |= static_cast<std::uint8_t>(src[0] >> 4);
        const std::int64_t rest = n - 1;
        for (std::int64_t k = 0; k < rest / 2; ++k)
            d[1 + k] = static_cast<std::uint8_t>(src[k] << 4 | src[k + 1] >> 4);
        if (rest & 1) d[1 + rest / 2] = static_cast<std::uint8_t>(src[rest / 2] << 4);
    }
};

template <class Px>
TRleResult Decode(const std::uint8_t* src, std::int64_t end, std::int64_t width, std::int64_t rows,
                  std::int64_t stride, std::uint8_t* bits, bool clip) {
    const std::int64_t columns = Px::Columns(width);
    // What a clipped run may write at column x: the pixels left in the row.
    auto room = [&](std::int64_t x, std::int64_t n) { return std::min(n, columns - x); };
    // Stops clipped decoding quietly; strict decoding reports the code.
    auto fail = [&](TRleResult r) { return clip ? TRleResult::Done : r; };

    // y may reach `rows` after an end of line or a move; nothing is written there, and the row
    // address is formed only for a write.
    std::int64_t pos = 0, x = 0, y = 0;
    for (;;) {
        // Data that stops between two codes ends the picture as an end of bitmap would.
        if (pos == end) return TRleResult::Done;
        if (end - pos < 2) return fail(TRleResult::UnexpectedEnd);
        const std::int64_t first = src[pos], second = src[pos + 1];
        pos += 2;
        if (first > 0) {
            if (x + first > columns || y >= rows) {
                if (!clip || y >= rows) return fail(TRleResult::Encoded);
                if (x < columns)
                    Px::Fill(bits + y * stride, x, room(x, first),
                             static_cast<std::uint8_t>(second));
            } else {
                Px::Fill(bits + y * stride, x, first, static_cast<std::uint8_t>(second));
            }
            x += first;
        } else if (second == 0) {
            x = 0;
            ++y;
            if (y > rows) return fail(TRleResult::EndOfLine);
        } else if (second == 1) {
            return TRleResult::Done;
        } else if (second == 2) {
            if (end - pos < 2) return fail(TRleResult::UnexpectedEnd);
            x += src[pos];
            y += src[pos + 1];
            pos += 2;
            if ((x > columns || y > rows) && !clip) return TRleResult::Delta;
        } else {
            const std::int64_t n = second;
            const bool outside = x + n > columns || y >= rows;
            if (outside && (!clip || y >= rows)) return fail(TRleResult::Absolute);
            if (end - pos < Px::LiteralBytes(n)) return fail(TRleResult::UnexpectedEnd);
            if (!outside)
                Px::Copy(bits + y * stride, x, n, src + pos);
            else if (x < columns)
                Px::Copy(bits + y * stride, x, room(x, n), src + pos);
            x += n;
            // A missing pad byte at the very end of the data is no loss: the pixels are whole.
            pos = std::min(pos + Px::LiteralSpan(n), end);
        }
    }
}

} // namespace

TBmpError ParseBmpHeader(const std::uint8_t* p, std::size_t Size, const TBmpRules& Rules,
                         TBmpLayout& L) {
    L = {};
    if (Size < 4) return TBmpError::TruncatedHeader;
    L.HeaderSize = U32(p);
    if (!AcceptedHeaderSize(L.HeaderSize, Rules)) return TBmpError::HeaderSize;
    if (Size < L.HeaderSize) return TBmpError::TruncatedHeader;
    std::int32_t height;
    L.Core = L.HeaderSize == BmpCoreHeaderSize;
    if (L.Core) {
        L.Width = U16(p + 4);
        height = U16(p + 6);
        L.Planes = U16(p + 8);
        L.BitCount = U16(p + 10);
        L.EntrySize = 3;
    } else {
        L.Width = static_cast<std::int32_t>(U32(p + 4));
        height = static_cast<std::int32_t>(U32(p + 8));
        L.Planes = U16(p + 12);
        L.BitCount = U16(p + 14);
        L.Compression = U32(p + 16);
        L.SizeImage = U32(p + 20);
        L.ClrUsed = U32(p + 32);
    }
    const unsigned bits = L.BitCount;
    const bool indexedOrTrue = bits == 1 || bits == 4 || bits == 8 || bits == 24;
    if (!(indexedOrTrue || (!L.Core && (bits == 16 || bits == 32)))) return TBmpError::BitCount;
    if (!AcceptedCompression(L, Rules)) return TBmpError::Compression;

    L.TableEntries = L.ClrUsed ? L.ClrUsed : BmpDefaultColors(bits);
    if (L.Compression == biBitFields) {
        // Headers from 52 bytes on hold the masks; a shorter one is followed by them.
        L.MasksAfterHeader = L.HeaderSize < 52;
        if (!L.MasksAfterHeader)
            for (int k = 0; k < 3; ++k) L.Masks[k] = U32(p + 40 + 4 * k);
    }

    L.TopDown = height < 0;
    L.Rows = L.TopDown ? -static_cast<std::int64_t>(height) : height;
    if (L.Width <= 0 || L.Rows == 0) return TBmpError::WidthOrHeight;
    if (Rules.StrictCompression && L.TopDown &&
        (L.Compression == biRLE8 || L.Compression == biRLE4))
        return TBmpError::TopDownRle;
    L.Stride = RowStride(L.Width, static_cast<int>(bits));
    const auto image =
        CheckedProduct({static_cast<std::uint64_t>(L.Stride), static_cast<std::uint64_t>(L.Rows)});
    if (!image) return TBmpError::TooLarge;
    L.ImageSize = static_cast<std::int64_t>(*image);
    return TBmpError::None;
}

bool RleCanFill(std::uint64_t DataBytes, std::int64_t Width, std::int64_t Rows) {
    if (Width <= 0 || Rows <= 0) return true;
    const auto pixels =
        CheckedProduct({static_cast<std::uint64_t>(Width), static_cast<std::uint64_t>(Rows)},
                       std::numeric_limits<std::uint64_t>::max());
    if (!pixels) return false;
    if (*pixels <= RleFreePixels) return true;
    return DataBytes >= (*pixels + RlePixelsPerByte - 1) / RlePixelsPerByte;
}

TRleResult DecodeRle(const std::uint8_t* Data, std::size_t Size, int Bits, std::int64_t Width,
                     std::int64_t Rows, std::uint8_t* Dest, bool Clip) {
    const std::int64_t end = Data ? static_cast<std::int64_t>(Size) : 0;
    const std::int64_t stride = RowStride(Width, Bits);
    return Bits == 8 ? Decode<TPixels8>(Data, end, Width, Rows, stride, Dest, Clip)
                     : Decode<TPixels4>(Data, end, Width, Rows, stride, Dest, Clip);
}

TBmpError ReadBmpFile(const std::uint8_t* f, std::size_t size, TBmpPicture& P) {
    if (size < BmpFileHeaderSize + BmpCoreHeaderSize || U16(f) != BmpFileType)
        return TBmpError::NotBitmapFile;
    const std::uint32_t offBits = U32(f + 10);
    TBmpRules rules;
    rules.LaterHeaders = true;
    TBmpLayout L;
    const TBmpError e = ParseBmpHeader(f + BmpFileHeaderSize, size - BmpFileHeaderSize, rules, L);
    if (e != TBmpError::None) return e;
    if (L.Planes != 1) return TBmpError::WidthOrHeight;

    TBitmapInfoHeader& h = P.Info.Header;
    h = {};
    h.biSize = BmpInfoHeaderSize;
    h.biWidth = L.Width;
    h.biHeight = L.TopDown ? -static_cast<std::int32_t>(L.Rows) : static_cast<std::int32_t>(L.Rows);
    h.biPlanes = 1;
    h.biBitCount = L.BitCount;
    h.biCompression = L.Compression == biBitFields ? biBitFields : biRGB;
    P.Width = L.Width;
    P.Rows = static_cast<int>(L.Rows);
    P.PaletteEntries = 0;

    // The colour table (or the three masks of a bit-field picture) after the header.
    std::size_t tableEnd = BmpFileHeaderSize + L.HeaderSize;
    if (L.Compression == biBitFields) {
        std::uint32_t masks[3] = {L.Masks[0], L.Masks[1], L.Masks[2]};
        if (L.MasksAfterHeader) {
            if (size - tableEnd < 12) return TBmpError::TruncatedMasks;
            for (int k = 0; k < 3; ++k) masks[k] = U32(f + tableEnd + 4 * k);
            tableEnd += 12;
        }
        std::memcpy(P.Info.Colors, masks, sizeof masks);
    } else if (L.BitCount <= 8) {
        const std::uint32_t colors = std::min(L.TableEntries, BmpDefaultColors(L.BitCount));
        // A short table is read as far as the file has it; the rest stays black.
        const std::size_t room = (size - tableEnd) / L.EntrySize;
        const std::size_t have = std::min<std::size_t>(colors, room);
        for (std::size_t k = 0; k < have; ++k) {
            const std::uint8_t* c = f + tableEnd + k * L.EntrySize;
            P.Info.Colors[k] = {c[0], c[1], c[2], 0};
        }
        std::fill(P.Info.Colors + have, P.Info.Colors + 256, TRGBQuad{});
        h.biClrUsed = colors;
        P.PaletteEntries = colors;
        tableEnd += have * L.EntrySize;
        if (have < colors && offBits == 0) return TBmpError::TruncatedTable;
    }

    const std::size_t offset = offBits != 0 ? offBits : tableEnd;
    if (offset > size) return TBmpError::PixelDataMissing;
    const std::size_t dataSize = size - offset;
    P.Pixels = f + offset;
    P.Unpacked.clear();
    if (L.Compression == biRLE8 || L.Compression == biRLE4) {
        const std::size_t n = L.SizeImage != 0 && L.SizeImage <= dataSize ? L.SizeImage : dataSize;
        // Checked before the rows are allocated: a few bytes must not claim gigabytes.
        if (!RleCanFill(n, L.Width, L.Rows)) return TBmpError::DataTooShort;
        P.Unpacked.assign(static_cast<std::size_t>(L.ImageSize), 0);
        DecodeRle(P.Pixels, n, L.BitCount, L.Width, L.Rows, P.Unpacked.data(), true);
        P.Pixels = P.Unpacked.data();
    } else if (dataSize < static_cast<std::uint64_t>(L.ImageSize)) {
        return TBmpError::DataTooShort;
    }
    return TBmpError::None;
}

} // namespace tk
