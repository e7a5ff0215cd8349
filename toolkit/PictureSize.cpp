#include "toolkit/PictureSize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "toolkit/BmpFormat.h"

namespace tk {

namespace {

// A window onto the file: Size bytes from Base, read through a cache so that walking many small
// blocks costs few reads.
class TSource {
public:
    TSource(const TReadAt& Read, std::uint64_t Base = 0,
            std::uint64_t Size = std::numeric_limits<std::uint64_t>::max())
        : FRead(Read), FBase(Base),
          FSize(std::min(Size, std::numeric_limits<std::uint64_t>::max() - Base)) {}

    // Exactly N bytes at Offset, or false.
    bool At(std::uint64_t Offset, void* Dst, std::size_t N) {
        if (Offset > FSize || N > FSize - Offset) return false;
        if (Offset >= FStart && N <= FCache.size() && Offset - FStart <= FCache.size() - N) {
            std::memcpy(Dst, FCache.data() + (Offset - FStart), N);
            return true;
        }
        if (N > CacheBytes) return FRead(FBase + Offset, Dst, N) == N;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(CacheBytes, FSize - Offset));
        FCache.resize(want);
        FCache.resize(std::min(want, FRead(FBase + Offset, FCache.data(), want)));
        FStart = Offset;
        if (FCache.size() < N) return false;
        std::memcpy(Dst, FCache.data(), N);
        return true;
    }
    bool Byte(std::uint64_t Offset, std::uint8_t& B) { return At(Offset, &B, 1); }

private:
    static constexpr std::size_t CacheBytes = 64 * 1024;
    const TReadAt& FRead;
    std::uint64_t FBase, FSize;
    std::uint64_t FStart = 0;
    std::vector<std::uint8_t> FCache;
};

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

const std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

TPictureSize Verdict(const char* Format, TPictureVerdict V, std::uint32_t W, std::uint32_t H) {
    TPictureSize r;
    r.Format = Format;
    r.Verdict = V;
    r.Width = W;
    r.Height = H;
    return r;
}

// Deflate gives at most 1032 bytes for one (258 bytes per length code of at least 2 bits).
constexpr std::uint64_t InflateRatio = 1032;

TPictureSize Png(TSource& S) {
    std::uint8_t h[29];
    if (!S.At(0, h, sizeof h) || Be32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return {};
    const std::uint32_t w = Be32(h + 16), ht = Be32(h + 20);
    const unsigned depth = h[24], colour = h[25];
    constexpr std::uint32_t Largest = 0x7FFFFFFF; // the format's own limit
    if (w == 0 || ht == 0 || w > Largest || ht > Largest) return {};
    if (std::uint64_t{w} * ht > MaxPicturePixels)
        return Verdict("PNG", TPictureVerdict::TooLarge, w, ht);
    unsigned channels = 0;
    switch (colour) {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return {};
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return {};
    // The fewest bytes the compressed rows unpack to, filter bytes left out (interlaced rows
    // only add to it), and so the fewest compressed bytes that can hold them.
    const std::uint64_t rowBytes = (std::uint64_t{w} * channels * depth + 7) / 8;
    const std::uint64_t needed = rowBytes * ht / InflateRatio;
    std::uint64_t idat = 0;
    for (std::uint64_t pos = 8;;) {
        std::uint8_t c[8];
        if (!S.At(pos, c, sizeof c)) break;
        const std::uint32_t length = Be32(c);
        if (length > Largest) break;
        if (std::memcmp(c + 4, "IDAT", 4) == 0) idat += length;
        if (idat >= needed) return Verdict("PNG", TPictureVerdict::Fits, w, ht);
        if (std::memcmp(c + 4, "IEND", 4) == 0) break;
        pos += 12 + std::uint64_t{length};
    }
    return Verdict("PNG", TPictureVerdict::Dishonest, w, ht);
}

// The data sub-blocks that start at Pos; Pos ends after them. False when the file ends first.
bool SkipSubBlocks(TSource& S, std::uint64_t& Pos, std::uint64_t& Bytes) {
    for (;;) {
        std::uint8_t n;
        if (!S.Byte(Pos++, n)) return false;
        if (n == 0) return true;
        Pos += n;
        Bytes += n;
    }
}

// Each LZW code is at least 2 bits and gives at most 4096 pixels (the longest string a table of
// 4096 entries can hold).
std::uint64_t LzwMostPixels(std::uint64_t Bytes) {
    return (Bytes * 8 / 2 + 1) * 4096;
}

TPictureSize Gif(TSource& S) {
    std::uint8_t h[13];
    if (!S.At(0, h, sizeof h)) return {};
    const std::uint32_t screenWidth = Le16(h + 6), screenHeight = Le16(h + 8);
    std::uint64_t pos = 13;
    if (h[10] & 0x80) pos += 3u << ((h[10] & 7) + 1);
    std::uint32_t reachWidth = 0, reachHeight = 0;
    std::uint64_t allData = 0;
    bool frames = false;
    for (;;) {
        std::uint8_t b;
        if (!S.Byte(pos++, b) || b == 0x3B) break;
        if (b == 0x21) { // an extension: its label, then its sub-blocks
            std::uint64_t ignored = 0;
            if (!SkipSubBlocks(S, ++pos, ignored)) break;
            continue;
        }
        if (b != 0x2C) break; // damaged from here on: the decoder decides about the rest
        std::uint8_t d[9];
        if (!S.At(pos, d, sizeof d)) break;
        pos += sizeof d;
        const std::uint32_t left = Le16(d), top = Le16(d + 2), w = Le16(d + 4), ht = Le16(d + 6);
        if (d[8] & 0x80) pos += 3u << ((d[8] & 7) + 1);
        ++pos; // the LZW code size
        std::uint64_t data = 0;
        const bool whole = SkipSubBlocks(S, pos, data);
        allData += data;
        const std::uint64_t pixels = std::uint64_t{w} * ht;
        if (pixels > MaxPicturePixels) return Verdict("GIF", TPictureVerdict::TooLarge, w, ht);
        if (pixels > LzwMostPixels(data)) return Verdict("GIF", TPictureVerdict::Dishonest, w, ht);
        if (pixels != 0) {
            frames = true;
            reachWidth = std::max(reachWidth, left + w);
            reachHeight = std::max(reachHeight, top + ht);
        }
        if (!whole) break;
    }
    if (!frames) return {};
    TPictureSize r = Verdict("GIF", TPictureVerdict::Fits, screenWidth, screenHeight);
    if (screenWidth != 0 && screenHeight != 0) {
        // A screen that all the frames' bytes could fill is kept, margins and all, as any viewer
        // shows it; a larger one holds nothing of the file beyond where its frames reach.
        const bool honest = std::uint64_t{screenWidth} * screenHeight <= LzwMostPixels(allData);
        r.CanvasWidth = honest ? screenWidth : std::min(screenWidth, reachWidth);
        r.CanvasHeight = honest ? screenHeight : std::min(screenHeight, reachHeight);
        if (std::uint64_t{r.CanvasWidth} * r.CanvasHeight > MaxPicturePixels) {
            r.Verdict = TPictureVerdict::TooLarge;
            r.Width = r.CanvasWidth, r.Height = r.CanvasHeight;
        }
    }
    return r;
}

// Icon and cursor files: every image, since the decoder opens each to find the largest. An image
// is a PNG file or a bitmap whose height counts the colour rows and the mask rows.
TPictureSize Ico(const TReadAt& Read, TSource& S) {
    std::uint8_t h[6];
    if (!S.At(0, h, sizeof h)) return {};
    const unsigned count = Le16(h + 4);
    TPictureSize r = Verdict("ICO", TPictureVerdict::Unknown, 0, 0);
    for (unsigned k = 0; k < count; ++k) {
        std::uint8_t e[16];
        if (!S.At(6 + 16 * std::uint64_t{k}, e, sizeof e)) break;
        const std::uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
        TSource image(Read, offset, bytes);
        std::uint8_t head[16];
        if (!image.At(0, head, sizeof head)) continue; // the decoder fails on it by itself
        if (std::memcmp(head, PngSignature, 8) == 0) {
            TPictureSize p = Png(image);
            if (p.Verdict == TPictureVerdict::TooLarge || p.Verdict == TPictureVerdict::Dishonest) {
                p.Format = "ICO";
                return p;
            }
            if (p.Verdict == TPictureVerdict::Fits) r.Verdict = TPictureVerdict::Fits;
            continue;
        }
        const std::uint32_t headerSize = Le32(head);
        if (headerSize < BmpInfoHeaderSize) continue;
        const std::int64_t w = static_cast<std::int32_t>(Le32(head + 4));
        const std::int64_t rows =
            std::abs(std::int64_t{static_cast<std::int32_t>(Le32(head + 8))}) / 2;
        const unsigned bits = Le16(head + 14);
        if (w <= 0 || rows == 0 || bits == 0 || bits > 32) continue;
        const auto size32 = [](std::int64_t v) {
            return static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0xFFFFFFFF));
        };
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(rows);
        if (pixels > MaxPicturePixels)
            return Verdict("ICO", TPictureVerdict::TooLarge, size32(w), size32(rows));
        // The colour rows at least must be in the image's bytes.
        if (static_cast<std::uint64_t>(RowStride(w, static_cast<int>(bits))) *
                static_cast<std::uint64_t>(rows) >
            bytes)
            return Verdict("ICO", TPictureVerdict::Dishonest, size32(w), size32(rows));
        r.Verdict = TPictureVerdict::Fits;
    }
    return r.Verdict == TPictureVerdict::Unknown ? TPictureSize{} : r;
}

// TIFF: the first image's width and length, which the decoder shows.
TPictureSize Tiff(TSource& S, bool Big) {
    const auto u16 = [Big](const std::uint8_t* p) { return Big ? Be16(p) : Le16(p); };
    const auto u32 = [Big](const std::uint8_t* p) { return Big ? Be32(p) : Le32(p); };
    std::uint8_t h[8];
    if (!S.At(0, h, sizeof h)) return {};
    const std::uint64_t ifd = u32(h + 4);
    std::uint8_t n[2];
    if (!S.At(ifd, n, sizeof n)) return {};
    std::uint32_t w = 0, ht = 0;
    for (unsigned k = 0, count = u16(n); k < count; ++k) {
        std::uint8_t e[12];
        if (!S.At(ifd + 2 + 12 * std::uint64_t{k}, e, sizeof e)) break;
        const unsigned tag = u16(e), type = u16(e + 2);
        if (tag != 256 && tag != 257) continue;
        const std::uint32_t v = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
        (tag == 256 ? w : ht) = v;
    }
    if (w == 0 || ht == 0) return {};
    return Verdict("TIFF",
                   std::uint64_t{w} * ht > MaxPicturePixels ? TPictureVerdict::TooLarge
                                                            : TPictureVerdict::Fits,
                   w, ht);
}

std::string Grouped(std::uint64_t V) {
    std::string s = std::to_string(V);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
        s.insert(static_cast<std::size_t>(i), ",");
    return s;
}

} // namespace

TPictureSize ReadPictureSize(const TReadAt& Read) {
    if (!Read) return {};
    TSource s(Read);
    std::uint8_t m[8];
    if (!s.At(0, m, sizeof m)) return {};
    if (std::memcmp(m, PngSignature, 8) == 0) return Png(s);
    if (std::memcmp(m, "GIF87a", 6) == 0 || std::memcmp(m, "GIF89a", 6) == 0) return Gif(s);
    if (Le16(m) == 0 && (Le16(m + 2) == 1 || Le16(m + 2) == 2) && Le16(m + 4) != 0)
        return Ico(Read, s);
    if (std::memcmp(m, "II*\0", 4) == 0) return Tiff(s, false);
    if (std::memcmp(m, "MM\0*", 4) == 0) return Tiff(s, true);
    return {};
}

TPictureSize ReadPictureSize(const void* Data, std::size_t Count) {
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    const TReadAt read = [bytes, Count](std::uint64_t Offset, void* Buffer, std::size_t N) {
        if (!bytes || Offset >= Count) return std::size_t{0};
        const std::size_t n = std::min<std::size_t>(N, Count - static_cast<std::size_t>(Offset));
        std::memcpy(Buffer, bytes + Offset, n);
        return n;
    };
    return ReadPictureSize(read);
}

std::string PictureSizeError(const TPictureSize& S) {
    const std::string size = std::to_string(S.Width) + " x " + std::to_string(S.Height);
    const std::string format = *S.Format ? std::string(" (") + S.Format + ")" : std::string();
    if (S.Verdict == TPictureVerdict::Dishonest)
        return "Picture damaged: its file is too short for " + size + " pixels" + format;
    return "Picture too large: " + size + " pixels" + format + "; at most " +
           Grouped(MaxPicturePixels) + " pixels are read";
}

} // namespace tk
