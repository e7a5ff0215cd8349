#pragma once
// GIF and PNG files written byte by byte, so that their headers can claim what a test wants
// (portable; every decoder reads them).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace picturebytes {

using Bytes = std::vector<std::uint8_t>;

inline void Le16(Bytes& B, unsigned V) {
    B.push_back(static_cast<std::uint8_t>(V)), B.push_back(static_cast<std::uint8_t>(V >> 8));
}
inline void Be32(Bytes& B, std::uint32_t V) {
    for (int s : {24, 16, 8, 0}) B.push_back(static_cast<std::uint8_t>(V >> s));
}

// Bits, least significant first, as GIF's LZW codes and deflate's headers are packed.
struct TBits {
    Bytes Out;
    int Used = 8;
    void Put(unsigned V, int N) {
        for (int i = 0; i < N; ++i) {
            if (Used == 8) Out.push_back(0), Used = 0;
            Out.back() = static_cast<std::uint8_t>(Out.back() | ((V >> i) & 1) << Used++);
        }
    }
    // A Huffman code, its most significant bit first.
    void Code(unsigned V, int N) {
        for (int i = N - 1; i >= 0; --i) Put(V >> i & 1, 1);
    }
};

struct TGifFrame {
    std::uint16_t Left = 0, Top = 0, Width = 1, Height = 1;
    std::vector<std::uint8_t> Indices; // 0..3, rows from the top; empty: all 0
};

// A GIF89a of four colours (0xRRGGBB) whose logical screen is ScreenWidth x ScreenHeight. Each
// pixel is coded on its own after a clear code, so the codes stay 3 bits wide in every decoder.
inline Bytes Gif(unsigned ScreenWidth, unsigned ScreenHeight, const std::vector<TGifFrame>& Frames,
                 const std::array<std::uint32_t, 4>& Colours = {0xFF0000, 0x0000FF, 0x00FF00,
                                                                0xFFFFFF}) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(b, ScreenWidth), Le16(b, ScreenHeight);
    b.insert(b.end(), {0x81, 0, 0}); // a global table of 4 entries
    for (std::uint32_t c : Colours)
        b.insert(b.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
    for (const TGifFrame& f : Frames) {
        b.push_back(0x2C);
        Le16(b, f.Left), Le16(b, f.Top), Le16(b, f.Width), Le16(b, f.Height);
        b.push_back(0);
        b.push_back(2); // LZW code size: clear 4, end 5
        TBits bits;
        const std::size_t pixels = std::size_t{f.Width} * f.Height;
        for (std::size_t k = 0; k < pixels; ++k) {
            bits.Put(4, 3);
            bits.Put(f.Indices.empty() ? 0 : f.Indices[k], 3);
        }
        bits.Put(5, 3);
        for (std::size_t at = 0; at < bits.Out.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, bits.Out.size() - at);
            b.push_back(static_cast<std::uint8_t>(n));
            b.insert(b.end(), bits.Out.begin() + static_cast<std::ptrdiff_t>(at),
                     bits.Out.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        b.push_back(0);
    }
    b.push_back(0x3B);
    return b;
}

inline std::uint32_t Crc32(const std::uint8_t* P, std::size_t N) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < N; ++i) {
        c ^= P[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

inline void Chunk(Bytes& B, const char* Type, const Bytes& Data) {
    Be32(B, static_cast<std::uint32_t>(Data.size()));
    const std::size_t start = B.size();
    B.insert(B.end(), Type, Type + 4);
    B.insert(B.end(), Data.begin(), Data.end());
    Be32(B, Crc32(B.data() + start, B.size() - start));
}

// A PNG whose header declares Width x Height 8-bit grey pixels and whose IDAT holds Idat.
inline Bytes PngWithData(std::uint32_t Width, std::uint32_t Height, const Bytes& Idat) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Be32(ihdr, Width), Be32(ihdr, Height);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    Chunk(b, "IHDR", ihdr);
    Chunk(b, "IDAT", Idat);
    Chunk(b, "IEND", {});
    return b;
}

// Count zero bytes as a zlib stream: one literal and then copies of 258 bytes (13 bits each), so
// that 100 MB take under 1 MB.
inline Bytes DeflatedZeros(std::uint64_t Count) {
    const std::uint64_t raw = Count;
    TBits bits;
    bits.Put(1, 1), bits.Put(1, 2); // the last block, fixed codes
    bits.Code(0x30, 8);             // literal 0
    std::uint64_t left = raw - 1;
    for (; left >= 258; left -= 258) // length 258 (code 285), distance 1 (code 0)
        bits.Code(0xC5, 8), bits.Code(0, 5);
    for (; left > 0; --left) bits.Code(0x30, 8);
    bits.Code(0, 7); // end of block
    Bytes z = {0x78, 0x01};
    z.insert(z.end(), bits.Out.begin(), bits.Out.end());
    Be32(z, static_cast<std::uint32_t>(raw % 65521) << 16 | 1); // Adler-32 of zeros
    return z;
}

// An honest black PNG of Width x Height grey pixels: every byte of its rows is 0.
inline Bytes PngBlack(std::uint32_t Width, std::uint32_t Height) {
    return PngWithData(Width, Height, DeflatedZeros(std::uint64_t{Height} * (Width + 1)));
}

// The chunk put in right after a PNG's IHDR.
inline void InsertChunk(Bytes& Png, const char* Type, const Bytes& Data) {
    Bytes c;
    Chunk(c, Type, Data);
    Png.insert(Png.begin() + 33, c.begin(), c.end());
}

// An icon file of the images (PNG files, or bitmaps with their masks) whose directory has one
// entry per element of Entries, pointing at that image; the images follow the directory in their
// order. Each entry's width byte is its index.
inline Bytes IconOf(const std::vector<Bytes>& Images, const std::vector<unsigned>& Entries) {
    std::vector<std::uint32_t> at;
    std::uint32_t next = static_cast<std::uint32_t>(6 + 16 * Entries.size());
    for (const Bytes& i : Images) at.push_back(next), next += static_cast<std::uint32_t>(i.size());
    Bytes b = {0, 0, 1, 0};
    Le16(b, static_cast<unsigned>(Entries.size()));
    for (std::size_t k = 0; k < Entries.size(); ++k) {
        b.insert(b.end(), {static_cast<std::uint8_t>(k), 0, 0, 0, 1, 0, 32, 0});
        for (std::uint32_t v :
             {static_cast<std::uint32_t>(Images[Entries[k]].size()), at[Entries[k]]})
            for (int s : {0, 8, 16, 24}) b.push_back(static_cast<std::uint8_t>(v >> s));
    }
    for (const Bytes& i : Images) b.insert(b.end(), i.begin(), i.end());
    return b;
}

} // namespace picturebytes
