// The area-averaging resampler on a photo-like 24-bit picture (gradients with mild noise):
// 3840 x 2160 to 1920 x 1080 (the 2:1 shrink after a JPEG decoded at full size), to 1366 x 768
// (a shrink by a fraction on both axes), 2000 x 1500 to 1920 x 1080 (what follows a JPEG of
// 8000 x 6000 decoded at 1/4) and 8000 x 6000 to 1920 x 1080 (the same picture decoded whole).
// The destination is warm (one buffer reused); it holds a quarter of the source or less, so its
// first touch is small beside reading the source. Throughput counts the source bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchPhoto.h"
#include "dib/LmDIBResample.h"

namespace {

std::vector<std::uint8_t> MakePhoto(int W, int H, std::int64_t Stride) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(Stride * H));
    bench::FillPhoto(bits.data(), Stride, W, H);
    return bits;
}

void BM_ResampleArea(benchmark::State& state) {
    const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
    const int dw = static_cast<int>(state.range(2)), dh = static_cast<int>(state.range(3));
    const std::int64_t sStride = (std::int64_t{sw} * 3 + 3) & ~3LL;
    const std::int64_t dStride = (std::int64_t{dw} * 3 + 3) & ~3LL;
    const std::vector<std::uint8_t> source = MakePhoto(sw, sh, sStride);
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(dStride * dh));
    for (auto _ : state) {
        dib::ResampleArea(dib::BottomUpRows(source.data(), sStride, sw, sh),
                          dib::BottomUpRows(dest.data(), dStride, dw, dh));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * sStride * sh);
}

} // namespace

BENCHMARK(BM_ResampleArea)
    ->Args({3840, 2160, 1920, 1080})
    ->Args({3840, 2160, 1366, 768})
    ->Args({2000, 1500, 1920, 1080})
    ->Args({8000, 6000, 1920, 1080})
    ->Unit(benchmark::kMillisecond);
