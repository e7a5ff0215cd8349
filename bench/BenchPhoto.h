#pragma once
// The photo-like 24-bit picture of the halftone and resampling benchmarks.
#include <cstdint>

namespace bench {

// Fills Height rows of Width pixels (blue, green, red), Stride bytes apart from Bits on, with
// horizontal, vertical and diagonal ramps per channel, soft bands in red, and noise of +-8 from a
// fixed LCG, so that every run sees the same picture.
inline void FillPhoto(std::uint8_t* Bits, std::int64_t Stride, int Width, int Height) {
    const std::int64_t W = Width, H = Height;
    std::uint32_t seed = 12345;
    auto channel = [&](std::int64_t ramp) {
        seed = seed * 1664525u + 1013904223u;
        const std::int64_t v = ramp + static_cast<std::int64_t>(seed >> 28) - 8;
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (std::int64_t y = 0; y < H; ++y) {
        std::uint8_t* p = Bits + y * Stride;
        for (std::int64_t x = 0; x < W; ++x, p += 3) {
            p[0] = channel(255 * y / H);                                     // blue
            p[1] = channel(255 * (x + y) / (W + H));                         // green
            p[2] = channel(64 + 160 * x / W - 48 * ((x / 97 + y / 61) % 2)); // red, soft bands
        }
    }
}

} // namespace bench
