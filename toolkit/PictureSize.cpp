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

constexpr std::uint32_t Largest = 0x7FFFFFFF; // PNG's own limit of sizes and chunk lengths
constexpr std::size_t PngHeadBytes = 29;      // signature, IHDR's length, type and data

// A PNG's IHDR from its first 29 bytes: Fits with the bytes of one unfiltered row, TooLarge, or
// Unknown for a header that is not one.
TPictureSize PngHeader(const std::uint8_t* h, std::uint64_t& RowBytes) {
    if (std::memcmp(h, PngSignature, 8) != 0 || Be32(h + 8) != 13 ||
        std::memcmp(h + 12, "IHDR", 4) != 0)
        return {};
    const std::uint32_t w = Be32(h + 16), ht = Be32(h + 20);
    const unsigned depth = h[24], colour = h[25];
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
    RowBytes = (std::uint64_t{w} * channels * depth + 7) / 8;
    return Verdict("PNG", TPictureVerdict::Fits, w, ht);
}

TPictureSize Png(TSource& S) {
    std::uint8_t h[PngHeadBytes];
    std::uint64_t rowBytes = 0;
    if (!S.At(0, h, sizeof h)) return {};
    const TPictureSize head = PngHeader(h, rowBytes);
    if (head.Verdict != TPictureVerdict::Fits) return head;
    const std::uint32_t w = head.Width, ht = head.Height;
    // The fewest bytes the compressed rows unpack to, filter bytes left out (interlaced rows
    // only add to it), and so the fewest compressed bytes that can hold them.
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

// One entry of an icon or cursor file's directory. An image is a PNG file or a bitmap whose
// height counts the colour rows and the mask rows.
struct TIconEntry {
    unsigned Index = 0;
    std::uint64_t Offset = 0, Bytes = 0;
    std::uint8_t Directory[16] = {};
    bool Png = false;
    std::uint64_t Pixels = 0;            // what its own header declares
    std::uint32_t Width = 0, Height = 0; // the same, cut to 32 bits for a message
};

// The entry an icon file shows: the image whose own header declares the most pixels, the first
// of equals, as the decoder would find it by opening each. Each entry is judged by its header
// alone, and entries that share their bytes once: the directory is read in the order of the
// images' places, so that the whole walk reads the file about once. False when no entry has a
// header that reads.
bool BestIconEntry(TSource& S, unsigned Count, TIconEntry& Best) {
    std::vector<TIconEntry> entries;
    entries.reserve(Count);
    for (unsigned k = 0; k < Count; ++k) {
        TIconEntry e;
        if (!S.At(6 + 16 * std::uint64_t{k}, e.Directory, sizeof e.Directory)) break;
        e.Index = k;
        e.Bytes = Le32(e.Directory + 8);
        e.Offset = Le32(e.Directory + 12);
        entries.push_back(e);
    }
    std::sort(entries.begin(), entries.end(), [](const TIconEntry& a, const TIconEntry& b) {
        return a.Offset != b.Offset ? a.Offset < b.Offset : a.Index < b.Index;
    });
    bool found = false;
    std::uint8_t head[PngHeadBytes];
    std::size_t have = 0; // of head, for the entries at one place
    for (std::size_t k = 0; k < entries.size(); ++k) {
        TIconEntry& e = entries[k];
        if (k == 0 || e.Offset != entries[k - 1].Offset) {
            have = S.At(e.Offset, head, PngHeadBytes) ? PngHeadBytes
                   : S.At(e.Offset, head, 16)         ? 16
                                                      : 0;
        }
        const std::size_t usable = static_cast<std::size_t>(std::min<std::uint64_t>(have, e.Bytes));
        if (usable >= 8 && std::memcmp(head, PngSignature, 8) == 0) {
            std::uint64_t rowBytes = 0;
            if (usable < PngHeadBytes) continue;
            const TPictureSize p = PngHeader(head, rowBytes);
            if (p.Verdict == TPictureVerdict::Unknown) continue;
            e.Png = true;
            e.Width = p.Width, e.Height = p.Height;
            e.Pixels = std::uint64_t{p.Width} * p.Height;
        } else {
            if (usable < 16 || Le32(head) < BmpInfoHeaderSize) continue;
            const std::int64_t w = static_cast<std::int32_t>(Le32(head + 4));
            const std::int64_t rows =
                std::abs(std::int64_t{static_cast<std::int32_t>(Le32(head + 8))}) / 2;
            const unsigned bits = Le16(head + 14);
            if (w <= 0 || rows == 0 || bits == 0 || bits > 32) continue;
            const auto size32 = [](std::int64_t v) {
                return static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0xFFFFFFFF));
            };
            e.Width = size32(w), e.Height = size32(rows);
            e.Pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(rows);
        }
        if (!found || e.Pixels > Best.Pixels || (e.Pixels == Best.Pixels && e.Index < Best.Index))
            Best = e, found = true;
    }
    return found;
}

TPictureSize Ico(const TReadAt& Read, TSource& S, const TIconEntry& Best) {
    if (Best.Png) {
        TSource image(Read, Best.Offset, Best.Bytes);
        TPictureSize p = Png(image);
        if (p.Verdict == TPictureVerdict::Unknown) return {};
        p.Format = "ICO";
        return p;
    }
    std::uint8_t head[16];
    if (!S.At(Best.Offset, head, sizeof head)) return {};
    if (Best.Pixels > MaxPicturePixels)
        return Verdict("ICO", TPictureVerdict::TooLarge, Best.Width, Best.Height);
    // The colour rows at least must be in the image's bytes.
    const unsigned bits = Le16(head + 14);
    if (static_cast<std::uint64_t>(RowStride(Best.Width, static_cast<int>(bits))) * Best.Height >
        Best.Bytes)
        return Verdict("ICO", TPictureVerdict::Dishonest, Best.Width, Best.Height);
    return Verdict("ICO", TPictureVerdict::Fits, Best.Width, Best.Height);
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

enum class TKind { Other, Png, Gif, Ico, TiffLittle, TiffBig };

TKind Sniff(TSource& S) {
    std::uint8_t m[8];
    if (!S.At(0, m, sizeof m)) return TKind::Other;
    if (std::memcmp(m, PngSignature, 8) == 0) return TKind::Png;
    if (std::memcmp(m, "GIF87a", 6) == 0 || std::memcmp(m, "GIF89a", 6) == 0) return TKind::Gif;
    if (Le16(m) == 0 && (Le16(m + 2) == 1 || Le16(m + 2) == 2) && Le16(m + 4) != 0)
        return TKind::Ico;
    if (std::memcmp(m, "II*\0", 4) == 0) return TKind::TiffLittle;
    if (std::memcmp(m, "MM\0*", 4) == 0) return TKind::TiffBig;
    return TKind::Other;
}

unsigned IconCount(TSource& S) {
    std::uint8_t h[6];
    return S.At(0, h, sizeof h) ? Le16(h + 4) : 0;
}

TPictureSize Judge(const TReadAt& Read, TSource& S, TKind Kind) {
    switch (Kind) {
    case TKind::Png:
        return Png(S);
    case TKind::Gif:
        return Gif(S);
    case TKind::Ico: {
        TIconEntry best;
        return BestIconEntry(S, IconCount(S), best) ? Ico(Read, S, best) : TPictureSize{};
    }
    case TKind::TiffLittle:
        return Tiff(S, false);
    case TKind::TiffBig:
        return Tiff(S, true);
    default:
        return {};
    }
}

bool TextOrProfile(const std::uint8_t* Type) {
    for (const char* t : {"tEXt", "zTXt", "iTXt", "iCCP"})
        if (std::memcmp(Type, t, 4) == 0) return true;
    return false;
}

// The PNG of Size bytes at Base of the file (S reads it from its start) as the decoder gets it:
// its chunks in their order up to IEND, without the text and profile chunks beyond the bounds.
// From a chunk that is cut or damaged on, the rest goes as it is: the decoder judges it.
void PngBytes(TSource& S, std::uint64_t Base, std::uint64_t Size, TDecoderBytes& Out) {
    Out.AddFile(Base, std::min<std::uint64_t>(8, Size));
    std::uint64_t textBytes = 0;
    for (std::uint64_t pos = 8; pos < Size;) {
        std::uint8_t c[8];
        const std::uint64_t length = S.At(pos, c, sizeof c) ? Be32(c) : Largest + std::uint64_t{1};
        if (length > Largest || 12 + length > Size - pos) {
            Out.AddFile(Base + pos, Size - pos);
            return;
        }
        const std::uint64_t chunk = 12 + length;
        if (!TextOrProfile(c + 4)) {
            Out.AddFile(Base + pos, chunk);
        } else if (length <= MaxPngTextChunk && textBytes + chunk <= MaxPngTextBytes) {
            textBytes += chunk;
            Out.AddFile(Base + pos, chunk);
        }
        pos += chunk;
        if (std::memcmp(c + 4, "IEND", 4) == 0) return;
    }
}

// A GIF as the decoder gets it: everything up to the end of its first image, and a trailer.
// False when the first image cannot be followed to its end; the file then goes as it is.
bool GifBytes(TSource& S, TDecoderBytes& Out) {
    std::uint8_t h[13];
    if (!S.At(0, h, sizeof h)) return false;
    std::uint64_t pos = 13;
    if (h[10] & 0x80) pos += 3u << ((h[10] & 7) + 1);
    for (;;) {
        std::uint8_t b;
        if (!S.Byte(pos++, b)) return false;
        std::uint64_t ignored = 0;
        if (b == 0x21) {
            if (!SkipSubBlocks(S, ++pos, ignored)) return false;
            continue;
        }
        if (b != 0x2C) return false;
        std::uint8_t d[9];
        if (!S.At(pos, d, sizeof d)) return false;
        pos += sizeof d;
        if (d[8] & 0x80) pos += 3u << ((d[8] & 7) + 1);
        ++pos; // the LZW code size
        if (!SkipSubBlocks(S, pos, ignored)) return false;
        Out.AddFile(0, pos);
        const std::uint8_t trailer = 0x3B;
        Out.AddOwn(&trailer, 1);
        return true;
    }
}

// An icon file as the decoder gets it: a directory of the one entry shown, then its image (a
// PNG one bounded as a PNG file is).
void IcoBytes(const TReadAt& Read, TSource& S, std::uint64_t FileSize, const TIconEntry& Entry,
              TDecoderBytes& Out) {
    const std::uint64_t offset = std::min(Entry.Offset, FileSize);
    const std::uint64_t bytes = std::min(Entry.Bytes, FileSize - offset);
    TDecoderBytes image;
    if (Entry.Png) {
        TSource png(Read, offset, bytes);
        PngBytes(png, offset, bytes, image);
    } else {
        image.AddFile(offset, bytes);
    }
    std::uint8_t head[6 + 16] = {};
    S.At(0, head, 4); // reserved and type, as the file has them
    head[4] = 1;
    std::memcpy(head + 6, Entry.Directory, 16);
    const std::uint64_t size = image.Size(), at = sizeof head;
    for (int k = 0; k < 4; ++k) {
        head[6 + 8 + k] = static_cast<std::uint8_t>(size >> 8 * k);
        head[6 + 12 + k] = static_cast<std::uint8_t>(at >> 8 * k);
    }
    Out.AddOwn(head, sizeof head);
    Out.Append(image);
}

} // namespace

TDecoderBytes TDecoderBytes::WholeFile(std::uint64_t FileSize) {
    TDecoderBytes b;
    b.AddFile(0, FileSize);
    b.FWhole = true;
    return b;
}

void TDecoderBytes::AddFile(std::uint64_t Offset, std::uint64_t Size) {
    if (Size == 0) return;
    FWhole = false;
    if (!FPieces.empty() && !FPieces.back().Own &&
        FPieces.back().From + FPieces.back().Size == Offset) {
        FPieces.back().Size += Size;
    } else {
        FPieces.push_back({FSize, Offset, Size, false});
    }
    FSize += Size;
}

void TDecoderBytes::AddOwn(const void* Data, std::size_t Size) {
    if (Size == 0) return;
    FWhole = false;
    if (!FPieces.empty() && FPieces.back().Own) {
        FPieces.back().Size += Size;
    } else {
        FPieces.push_back({FSize, FOwn.size(), Size, true});
    }
    const auto* p = static_cast<const std::uint8_t*>(Data);
    FOwn.insert(FOwn.end(), p, p + Size);
    FSize += Size;
}

void TDecoderBytes::Append(const TDecoderBytes& Other) {
    for (const TPiece& p : Other.FPieces) {
        if (p.Own)
            AddOwn(Other.FOwn.data() + p.From, static_cast<std::size_t>(p.Size));
        else
            AddFile(p.From, p.Size);
    }
}

std::size_t TDecoderBytes::Read(const TReadAt& File, std::uint64_t Offset, void* Buffer,
                                std::size_t Count) const {
    auto* out = static_cast<std::uint8_t*>(Buffer);
    std::size_t done = 0;
    // The piece that holds Offset: the last that starts at or before it.
    auto it = std::upper_bound(FPieces.begin(), FPieces.end(), Offset,
                               [](std::uint64_t At, const TPiece& P) { return At < P.Start; });
    if (it == FPieces.begin()) return 0;
    for (--it; it != FPieces.end() && done < Count; ++it) {
        const std::uint64_t at = Offset + done;
        if (at < it->Start || at - it->Start >= it->Size) break;
        const std::uint64_t into = at - it->Start;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(Count - done, it->Size - into));
        if (it->Own) {
            std::memcpy(out + done, FOwn.data() + it->From + into, n);
            done += n;
        } else {
            const std::size_t got = File ? File(it->From + into, out + done, n) : 0;
            done += std::min(got, n);
            if (got < n) break; // the file ended early: it changed, or lied about its size
        }
    }
    return done;
}

TPictureSize ReadPictureSize(const TReadAt& Read) {
    if (!Read) return {};
    TSource s(Read);
    return Judge(Read, s, Sniff(s));
}

TDecoderInput ReadDecoderInput(const TReadAt& Read, std::uint64_t FileSize) {
    TDecoderInput r;
    r.Bytes = TDecoderBytes::WholeFile(FileSize);
    if (!Read) return r;
    TSource s(Read, 0, FileSize);
    const TKind kind = Sniff(s);
    TIconEntry best;
    const bool icon = kind == TKind::Ico && BestIconEntry(s, IconCount(s), best);
    r.Size = icon ? Ico(Read, s, best) : Judge(Read, s, kind);
    if (r.Size.Verdict == TPictureVerdict::TooLarge || r.Size.Verdict == TPictureVerdict::Dishonest)
        return r; // refused: nothing reaches the decoder
    TDecoderBytes bounded;
    switch (kind) {
    case TKind::Png:
        PngBytes(s, 0, FileSize, bounded);
        break;
    case TKind::Gif:
        if (!GifBytes(s, bounded)) return r;
        break;
    case TKind::Ico: {
        // With no image that reads, the first entry still goes alone: never every one.
        if (!icon) {
            if (!s.At(6, best.Directory, sizeof best.Directory)) return r;
            best.Bytes = Le32(best.Directory + 8), best.Offset = Le32(best.Directory + 12);
        }
        IcoBytes(Read, s, FileSize, best, bounded);
        break;
    }
    default:
        return r;
    }
    r.Bytes = std::move(bounded);
    return r;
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
