// The colour and the black-and-white halftone of 24-bit photo-like pictures (smooth gradients with
// mild noise) at 3840 x 2160 and 7680 x 4320. Every conversion makes a fresh destination buffer,
// as the program does, so the figures include first touching that memory ("cold" destination);
// releasing the result afterwards is not timed. Throughput counts the source bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "BenchPhoto.h"
#include "dib/LmDIBConvert.h"

namespace {

std::unique_ptr<TLmDIB> MakePhoto(int W, int H) {
    auto d = std::make_unique<TLmDIB>();
    d->SetBitCount(24);
    d->SetWidth(W);
    d->SetHeight(H);
    bench::FillPhoto(d->InternalDIB->Infos.Bits, RowStride(W, 24), W, H);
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
