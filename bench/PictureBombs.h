#pragma once
// Small files that cost the system's decoders far more than they show, written in memory for the
// benchmarks: an icon of many entries over one PNG, a GIF of many honest frames, a PNG of text
// chunks that inflate to gigabytes. Portable.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PictureBytes.h"

namespace bombs {

using picturebytes::Bytes;

// Sig, IHDR (Width x Height, grey of Depth bits), Texts empty tEXt chunks, IDAT of zeros, IEND.
inline Bytes Png(std::uint32_t Width, std::uint32_t Height, unsigned Depth, unsigned Texts) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    picturebytes::Be32(ihdr, Width), picturebytes::Be32(ihdr, Height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(Depth), 0, 0, 0, 0});
    picturebytes::Chunk(b, "IHDR", ihdr);
    Bytes text;
    picturebytes::Chunk(text, "tEXt", {});
    for (unsigned k = 0; k < Texts; ++k) b.insert(b.end(), text.begin(), text.end());
    const std::uint64_t row = (std::uint64_t{Width} * Depth + 7) / 8 + 1;
    picturebytes::Chunk(b, "IDAT", picturebytes::DeflatedZeros(row * Height));
    picturebytes::Chunk(b, "IEND", {});
    return b;
}

// An icon whose Entries directory entries all point at the one image.
inline Bytes IconOver(const Bytes& Image, unsigned Entries) {
    return picturebytes::IconOf({Image}, std::vector<unsigned>(Entries, 0));
}

// The LZW codes of Pixels pixels of colour 0 at the least code size 2, as an encoder that keeps
// extending one string writes them: each code one pixel longer than the one before it.
inline Bytes OneColourCodes(std::uint64_t Pixels) {
    picturebytes::TBits bits;
    int width = 3;
    unsigned next = 6; // after the clear (4) and end (5) codes
    bits.Put(4, width);
    std::uint64_t left = Pixels, length = 1;
    bool first = true;
    while (left > 0) {
        const std::uint64_t n = std::min(left, length);
        bits.Put(n == 1 ? 0 : static_cast<unsigned>(6 + n - 2), width);
        left -= n;
        ++length;
        if (!first && next < 4096) {
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
        first = false;
    }
    bits.Put(5, width);
    return bits.Out;
}

// A GIF of Frames frames of Width x Height pixels, each of one colour and coded as any encoder
// would (a 1000 x 1000 frame in about 1.7 KB).
inline Bytes Gif(unsigned Width, unsigned Height, unsigned Frames) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    picturebytes::Le16(b, Width), picturebytes::Le16(b, Height);
    b.insert(b.end(), {0x81, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255});
    const Bytes codes = OneColourCodes(std::uint64_t{Width} * Height);
    Bytes frame = {0x2C};
    picturebytes::Le16(frame, 0), picturebytes::Le16(frame, 0);
    picturebytes::Le16(frame, Width), picturebytes::Le16(frame, Height);
    frame.insert(frame.end(), {0, 2});
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        frame.push_back(static_cast<std::uint8_t>(n));
        frame.insert(frame.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                     codes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    frame.push_back(0);
    for (unsigned k = 0; k < Frames; ++k) b.insert(b.end(), frame.begin(), frame.end());
    b.push_back(0x3B);
    return b;
}

// A Width x Height PNG with Chunks zTXt chunks, each inflating to Inflated bytes.
inline Bytes PngWithText(std::uint32_t Width, std::uint32_t Height, unsigned Chunks,
                         std::uint64_t Inflated) {
    Bytes png = picturebytes::PngBlack(Width, Height);
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes z = picturebytes::DeflatedZeros(Inflated);
    text.insert(text.end(), z.begin(), z.end());
    Bytes chunk;
    picturebytes::Chunk(chunk, "zTXt", text);
    for (unsigned k = 0; k < Chunks; ++k) png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

struct TBomb {
    const char* Name;
    Bytes File;
};

// The cases of the issue that found them.
inline std::vector<TBomb> IssueBombs() {
    return {
        {"ico-65535-over-8000x8000-1bit-png-80000-texts",
         IconOver(Png(8000, 8000, 1, 80000), 65535)},
        {"ico-100-over-4096x4096-png", IconOver(picturebytes::PngBlack(4096, 4096), 100)},
        {"ico-65535-over-256x256-png", IconOver(picturebytes::PngBlack(256, 256), 65535)},
        {"gif-1000-frames-1000x1000", Gif(1000, 1000, 1000)},
        {"gif-10000-frames-1000x1000", Gif(1000, 1000, 10000)},
        {"png-64x48-20-ztxt-of-256mb", PngWithText(64, 48, 20, std::uint64_t{256} << 20)},
    };
}

} // namespace bombs
