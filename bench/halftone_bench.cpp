// The colour and the black-and-white halftone of 24-bit photo-like pictures (smooth gradients with
// mild noise) at 3840 x 2160 and 7680 x 4320. Every conversion makes a fresh destination buffer,
// as the program does, so the figures include first touching that memory ("cold" destination);
// releasing the result afterwards is not timed. Throughput counts the source bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "dib/LmDIBConvert.h"

namespace {

// Horizontal, vertical and diagonal ramps per channel, plus noise of +-8 from a fixed LCG.
std::unique_ptr<TLmDIB> MakePhoto(int W, int H) {
    auto d = std::make_unique<TLmDIB>();
    d->SetBitCount(24);
    d->SetWidth(W);
    d->SetHeight(H);
    const TDIBInfos& i = d->InternalDIB->Infos;
    const std::int64_t stride = RowStride(W, 24);
    std::uint32_t seed = 12345;
    auto channel = [&](std::int64_t ramp) {
        seed = seed * 1664525u + 1013904223u;
        const std::int64_t v = ramp + static_cast<std::int64_t>(seed >> 28) - 8;
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (std::int64_t y = 0; y < H; ++y) {
        std::uint8_t* p = i.Bits + y * stride;
        for (std::int64_t x = 0; x < W; ++x, p += 3) {
            p[0] = channel(255 * y / H);                                     // blue
            p[1] = channel(255 * (x + y) / (W + H));                         // green
            p[2] = channel(64 + 160 * x / W - 48 * ((x / 97 + y / 61) % 2)); // red, soft bands
        }
    }
    return d;
}

const TDIBInfos& Photo(int W, int H) {
    static std::map<std::pair<int, int>, std::unique_ptr<TLmDIB>> made;
    auto& d = made[{W, H}];
    if (!d) d = MakePhoto(W, H);
    return d->InternalDIB->Infos;
}

template <void (*Convert)(const TDIBInfos&, TDIBInfos&)> void BM_Convert(benchmark::State& state) {
    const TDIBInfos& source =
        Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        TDIBInfos out;
        Convert(source, out);
        benchmark::DoNotOptimize(out.Bits);
        state.PauseTiming();
        ReleaseDIBInfosBits(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{source.ImageSize});
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({3840, 2160})->Args({7680, 4320})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Convert<ConvertToHalfTone>)->Name("BM_HalfTone")->Apply(Sizes);
BENCHMARK(BM_Convert<ConvertToHalfToneBW>)->Name("BM_HalfToneBW")->Apply(Sizes);

} // namespace
