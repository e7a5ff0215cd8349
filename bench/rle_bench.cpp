// RLE8 and RLE4 encoding and decoding of photo-like pictures at 3840 x 2160 and 7680 x 4320.
//
// The pictures are smooth diagonal gradients of palette indices (a step every 24 pixels for 8
// bits, every 96 for 4 bits) with mild noise: about one pixel in 24 is raised by one. So rows hold
// runs of many lengths broken by short literals, and the compressed form fits.
//
// Every converter call makes its destination afresh (and the encoder its work buffer), so each
// iteration meets fresh memory: these are cold figures, and a warm variant cannot exist. Bytes
// processed are the uncompressed pixel bytes (read by the encoder, written by the decoder); the
// counter "ratio" is compressed / uncompressed size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include "dib/LmDIBConvert.h"

namespace {

struct TPicture {
    TDIBInfos Pixels; // uncompressed, bottom-up
    TDIBInfos Packed; // its run-length form
    ~TPicture() {
        ReleaseDIBInfosBits(Pixels);
        ReleaseDIBInfosBits(Packed);
    }
};

std::uint8_t PhotoIndex(int bits, int x, int y, std::uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    const int step = bits == 8 ? 24 : 96;
    const int levels = bits == 8 ? 256 : 16;
    const int bump = (noise >> 24) < 256 / 24 ? 1 : 0;
    return static_cast<std::uint8_t>(((x + y) / step + bump) % levels);
}

const TPicture& Picture(int bits, int width) {
    static std::map<std::pair<int, int>, std::unique_ptr<TPicture>> made;
    auto& p = made[{bits, width}];
    if (p) return *p;
    p = std::make_unique<TPicture>();
    const int height = width * 9 / 16;
    TDIBInfos& d = p->Pixels;
    d.Header = {40, width, height, 1, static_cast<std::uint16_t>(bits), biRGB, 0, 0, 0, 0, 0};
    d.Header.biClrUsed = static_cast<std::uint32_t>(DefaultColorCount(bits));
    const std::int64_t stride = RowStride(width, bits);
    NewDIBInfosBits(d, stride * height);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = d.Bits + y * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = PhotoIndex(bits, x, y, noise);
            if (bits == 8)
                row[x] = v;
            else
                row[x / 2] |= static_cast<std::uint8_t>(x & 1 ? v : v << 4);
        }
    }
    (bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE)(d, p->Packed);
    return *p;
}

void Report(benchmark::State& state, const TPicture& p) {
    state.SetBytesProcessed(state.iterations() * std::int64_t{p.Pixels.ImageSize});
    state.counters["ratio"] = static_cast<double>(p.Packed.ImageSize) / p.Pixels.ImageSize;
}

template <int Bits> void BM_Encode(benchmark::State& state) {
    const TPicture& p = Picture(Bits, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TDIBInfos out;
        (Bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE)(p.Pixels, out);
        benchmark::DoNotOptimize(out.Bits);
        ReleaseDIBInfosBits(out);
    }
    Report(state, p);
}

template <int Bits> void BM_Decode(benchmark::State& state) {
    const TPicture& p = Picture(Bits, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TDIBInfos out;
        (Bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB)(p.Packed, out);
        benchmark::DoNotOptimize(out.Bits);
        ReleaseDIBInfosBits(out);
    }
    Report(state, p);
}

// The floor of a cold converter: a fresh pixel buffer of the picture's size, written once.
void BM_FreshBufferFloor(benchmark::State& state) {
    const TPicture& p = Picture(8, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TDIBInfos out;
        NewDIBInfosBits(out, p.Pixels.ImageSize);
        std::memset(out.Bits, 1, static_cast<size_t>(out.ImageSize));
        benchmark::DoNotOptimize(out.Bits);
        ReleaseDIBInfosBits(out);
    }
    Report(state, p);
}

BENCHMARK(BM_FreshBufferFloor)->Arg(3840)->Arg(7680)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<8>)
    ->Name("BM_EncodeRLE8_Cold")
    ->Arg(3840)
    ->Arg(7680)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode<8>)
    ->Name("BM_DecodeRLE8_Cold")
    ->Arg(3840)
    ->Arg(7680)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<4>)
    ->Name("BM_EncodeRLE4_Cold")
    ->Arg(3840)
    ->Arg(7680)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode<4>)
    ->Name("BM_DecodeRLE4_Cold")
    ->Arg(3840)
    ->Arg(7680)
    ->Unit(benchmark::kMillisecond);

} // namespace
