// Colour reductions of photo-like 24-bit pictures (smooth gradients and shapes with mild noise,
// many distinct colours) at 3840 x 2160 and 7680 x 4320, beside the floor of the Low method: two
// plain passes over the same pixels (read every pixel; then read every pixel and write one byte
// per pixel into a fresh 8-bit buffer).
//
// "Cold" runs give every iteration a fresh destination from GetFileMap, as every conversion gets;
// the warm floor reuses one buffer. BM_LowAgainstFloor runs the Low conversion and the floor in
// turn in each iteration and reports their ratio, so that load from other processes hits both.
// BM_LowCountedAgainstFloor does the same for the conversion that is handed the picture's
// histogram, counted beforehand (as a JPEG change counts it while decoding); the histogram's
// memory, made for the picture, becomes the 8-bit picture.
// items_per_second is pixels per second: equal figures at both sizes mean linear growth.
//
// Heap use is counted by the replacement operator new below: heap_peak_bytes is the most heap the
// conversion held at once (its pixel buffers are file mappings: the picture itself and the
// destination, which are not on the heap).
//
// REDUCE_BENCH_PPM=path writes the 3840 x 2160 picture as a binary PPM before the benchmarks run,
// REDUCE_BENCH_BMP=path its Low 8-bit reduction as a bitmap file (bench/compare-imagemagick).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dib/LmDIBConvert.h"
#include "dib/LmLowHistogram.h"

// ---- heap accounting ----------------------------------------------------------------------------

namespace {
std::atomic<std::int64_t> HeapNow{0}, HeapPeak{0};

void* CountedAlloc(std::size_t n, std::size_t align) {
    // The size goes in front of the block, in a header as large as the alignment.
    const std::size_t head = align < sizeof(std::max_align_t) ? sizeof(std::max_align_t) : align;
    void* raw = std::aligned_alloc(head, (n + 2 * head - 1) / head * head);
    if (!raw) throw std::bad_alloc();
    auto* p = static_cast<unsigned char*>(raw) + head;
    std::memcpy(p - sizeof(std::size_t), &n, sizeof n);
    std::memcpy(p - 2 * sizeof(std::size_t), &head, sizeof head);
    const std::int64_t now = HeapNow += static_cast<std::int64_t>(n);
    std::int64_t peak = HeapPeak.load();
    while (now > peak && !HeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void CountedFree(void* p) noexcept {
    if (!p) return;
    auto* q = static_cast<unsigned char*>(p);
    std::size_t n, head;
    std::memcpy(&n, q - sizeof(std::size_t), sizeof n);
    std::memcpy(&head, q - 2 * sizeof(std::size_t), sizeof head);
    HeapNow -= static_cast<std::int64_t>(n);
    std::free(q - head);
}
} // namespace

void* operator new(std::size_t n) {
    return CountedAlloc(n, 0);
}
void* operator new[](std::size_t n) {
    return CountedAlloc(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return CountedAlloc(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return CountedAlloc(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    CountedFree(p);
}

namespace {

// ---- pictures -----------------------------------------------------------------------------------

struct TPicture {
    TLmDIB Dib;
    const TDIBInfos& Infos() const { return Dib.InternalDIB->Infos; }
};

std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A landscape-like picture: a sky gradient, hills, a sun and a lake, with noise of +-4. It
// scales with the size, so both sizes show the same picture.
void Paint(TLmDIB& d, int W, int H) {
    d.SetBitCount(24);
    d.SetWidth(W);
    d.SetHeight(H);
    TDIBInfos& i = d.InternalDIB->Infos;
    const std::int64_t stride = RowStride(W, 24);
    std::uint32_t seed = 12345;
    for (int y = 0; y < H; ++y) {
        const double fy = static_cast<double>(y) / H; // 0 at the bottom row
        std::uint8_t* p = i.Bits + y * stride;
        for (int x = 0; x < W; ++x, p += 3) {
            const double fx = static_cast<double>(x) / W;
            double r = 40 + 150 * fy + 30 * fx, g = 70 + 120 * fy, b = 120 + 130 * fy - 20 * fx;
            const double hill = 0.35 + 0.08 * std::sin(fx * 9.0) + 0.05 * std::sin(fx * 23.0 + 1);
            if (fy < hill) {
                r = 30 + 60 * fy + 40 * std::sin(fx * 31.0) * 0.5;
                g = 90 + 140 * fy * (1 - fx * 0.3);
                b = 30 + 40 * fx;
            }
            const double dx = fx - 0.72, dy = fy - 0.78, sun = dx * dx + dy * dy * 3.2;
            if (sun < 0.006) {
                r = 255;
                g = 220 - 3000 * sun;
                b = 120;
            }
            const double lx = fx - 0.25, ly = fy - 0.2;
            if (lx * lx * 4 + ly * ly * 9 < 0.04) { // a lake
                r = 20 + 80 * fx;
                g = 60 + 90 * fy;
                b = 150 + 60 * fy;
            }
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>(seed >> 24) % 9 - 4;
            p[0] = Clamp(static_cast<int>(b) + n);
            p[1] = Clamp(static_cast<int>(g) + (n * 3) / 4);
            p[2] = Clamp(static_cast<int>(r) - n / 2);
        }
    }
}

const TPicture& Picture(int W) {
    static TPicture small, large;
    static bool madeSmall = false, madeLarge = false;
    if (W == 3840) {
        if (!madeSmall) Paint(small.Dib, 3840, 2160), madeSmall = true;
        return small;
    }
    if (!madeLarge) Paint(large.Dib, 7680, 4320), madeLarge = true;
    return large;
}

// The 8-bit picture that Convert8BitRGBTo4BitRGB starts from: the Low reduction of the picture.
const TPicture& Picture8(int W) {
    static TPicture small, large;
    static bool madeSmall = false, madeLarge = false;
    TPicture& p = W == 3840 ? small : large;
    bool& made = W == 3840 ? madeSmall : madeLarge;
    if (!made) {
        p.Dib.Assign(const_cast<TLmDIB*>(&Picture(W).Dib));
        p.Dib.ConvertTo8Bit();
        made = true;
    }
    return p;
}

std::int64_t Pixels(const TDIBInfos& i) {
    return std::int64_t{i.Header.biWidth} * DIBRows(i.Header);
}

void SetRates(benchmark::State& state, const TDIBInfos& src) {
    state.SetItemsProcessed(state.iterations() * Pixels(src));
    state.SetBytesProcessed(state.iterations() * src.ImageSize);
}

// ---- the floor ----------------------------------------------------------------------------------

// Pass 1 reads every pixel; pass 2 reads every pixel again and writes one byte for it. Both go a
// word at a time, so that they run at memory speed rather than at one byte per instruction.
std::uint64_t TwoPasses(const TDIBInfos& src, std::uint8_t* dst) {
    const int W = src.Header.biWidth;
    const std::int64_t rows = DIBRows(src.Header), s24 = RowStride(W, 24), s8 = RowStride(W, 8);
    std::uint64_t fold = 0;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = src.Bits + y * s24;
        int x = 0;
        for (; x + 8 <= 3 * W; x += 8) {
            std::uint64_t v;
            std::memcpy(&v, p + x, 8);
            fold ^= v;
        }
        for (; x < 3 * W; ++x) fold ^= p[x];
    }
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* p = src.Bits + y * s24;
        std::uint8_t* d = dst + y * s8;
        int x = 0;
        for (; x + 4 <= W; x += 4, p += 12) { // 4 pixels in 3 words; one green byte each
            std::uint32_t a, b, c;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + 4, 4);
            std::memcpy(&c, p + 8, 4);
            const std::uint32_t g =
                (a >> 8 & 0xFF) | (b & 0xFF00) | (b >> 24 & 0xFF) << 16 | (c >> 16 & 0xFF) << 24;
            std::memcpy(d + x, &g, 4);
        }
        for (; x < W; ++x, p += 3) d[x] = p[1];
    }
    return fold;
}

void FloorCold(const TDIBInfos& src) {
    sys::TMapHandle map = 0;
    std::uint8_t* bits = nullptr;
    GetFileMap(UncompressedSize(src.Header, 8), map, bits);
    benchmark::DoNotOptimize(TwoPasses(src, bits));
    benchmark::ClobberMemory();
    ReleaseFileMap(map, bits);
}

void BM_TwoPassFloor_Cold(benchmark::State& state) {
    const TDIBInfos& src = Picture(static_cast<int>(state.range(0))).Infos();
    for (auto _ : state) FloorCold(src);
    SetRates(state, src);
}

void BM_TwoPassFloor_Warm(benchmark::State& state) {
    const TDIBInfos& src = Picture(static_cast<int>(state.range(0))).Infos();
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(UncompressedSize(src.Header, 8)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TwoPasses(src, dst.data()));
        benchmark::ClobberMemory();
    }
    SetRates(state, src);
}

// ---- the reductions -----------------------------------------------------------------------------

using TReduce = void (*)(const TDIBInfos&, TDIBInfos&, const TStepEvent&);

void RunOnce(TReduce Fn, const TDIBInfos& src) {
    TDIBInfos out;
    Fn(src, out, TStepEvent());
    benchmark::DoNotOptimize(out.Bits);
    ReleaseDIBInfosBits(out);
}

void Reduce(benchmark::State& state, TReduce Fn, const TDIBInfos& src) {
    HeapPeak = HeapNow.load();
    const std::int64_t before = HeapNow.load();
    for (auto _ : state) RunOnce(Fn, src);
    SetRates(state, src);
    state.counters["heap_peak_bytes"] = static_cast<double>(HeapPeak.load() - before);
    state.counters["picture_bytes"] = static_cast<double>(src.ImageSize);
}

void BM_Low8(benchmark::State& state) {
    Reduce(state, ConvertTrueColorTo8BitRGBLow, Picture(static_cast<int>(state.range(0))).Infos());
}
void BM_Low4(benchmark::State& state) {
    Reduce(state, ConvertTrueColorTo4BitRGBLow, Picture(static_cast<int>(state.range(0))).Infos());
}
void BM_High8(benchmark::State& state) {
    Reduce(state, ConvertTrueColorTo8BitRGBHigh, Picture(static_cast<int>(state.range(0))).Infos());
}
void BM_High4(benchmark::State& state) {
    Reduce(state, ConvertTrueColorTo4BitRGBHigh, Picture(static_cast<int>(state.range(0))).Infos());
}
void BM_8To4(benchmark::State& state) {
    Reduce(state, Convert8BitRGBTo4BitRGB, Picture8(static_cast<int>(state.range(0))).Infos());
}

// The cold floor and a conversion in turn; the reported time is the conversion's. Prepare runs
// untimed before each pair.
template <class TPrepare, class TConvert>
void AgainstFloor(benchmark::State& state, const TDIBInfos& src, TPrepare Prepare,
                  TConvert Convert) {
    using Clock = std::chrono::steady_clock;
    double low = 0, floor = 0;
    for (auto _ : state) {
        Prepare();
        const auto t0 = Clock::now();
        FloorCold(src);
        const auto t1 = Clock::now();
        Convert();
        const auto t2 = Clock::now();
        const double l = std::chrono::duration<double>(t2 - t1).count();
        floor += std::chrono::duration<double>(t1 - t0).count();
        low += l;
        state.SetIterationTime(l);
    }
    SetRates(state, src);
    state.counters["floor_ms"] = floor * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = low / floor;
}

// The Low conversion beside the cold floor.
void BM_LowAgainstFloor(benchmark::State& state) {
    const TDIBInfos& src = Picture(static_cast<int>(state.range(0))).Infos();
    AgainstFloor(state, src, [] {}, [&src] { RunOnce(ConvertTrueColorTo8BitRGBLow, src); });
}

// The Low conversion of a picture whose pixels were counted beforehand, as a JPEG change counts
// them while it decodes: the mapping pass and the split alone. Counting is not timed, nor is
// making the histogram, whose fresh memory then becomes the 8-bit picture (cold, as in the
// floor). Beside it the cold floor, as in BM_LowAgainstFloor.
void BM_LowCountedAgainstFloor(benchmark::State& state) {
    const TDIBInfos& src = Picture(static_cast<int>(state.range(0))).Infos();
    const std::int64_t stride = RowStride(src.Header.biWidth, 24);
    std::optional<TLmLowHistogram> counted;
    AgainstFloor(
        state, src,
        [&] {
            counted.emplace(src.Header.biWidth, src.Header.biHeight);
            counted->AddRows(src.Bits, stride, src.Header.biWidth,
                             static_cast<int>(DIBRows(src.Header)));
        },
        [&] {
            TDIBInfos out;
            ConvertTrueColorTo8BitRGBLowCounted(src, out, TStepEvent(), *counted);
            benchmark::DoNotOptimize(out.Bits);
            ReleaseDIBInfosBits(out);
        });
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(3840)->Arg(7680)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TwoPassFloor_Cold)->Apply(Sizes);
BENCHMARK(BM_TwoPassFloor_Warm)->Apply(Sizes);
BENCHMARK(BM_Low8)->Apply(Sizes);
BENCHMARK(BM_LowAgainstFloor)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_LowCountedAgainstFloor)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_Low4)->Apply(Sizes);
BENCHMARK(BM_High8)->Apply(Sizes);
BENCHMARK(BM_High4)->Apply(Sizes);
BENCHMARK(BM_8To4)->Apply(Sizes);

// ---- files for the comparison with ImageMagick --------------------------------------------------

void WritePpm(const char* Path) {
    const TDIBInfos& i = Picture(3840).Infos();
    const int W = i.Header.biWidth;
    const std::int64_t H = DIBRows(i.Header), stride = RowStride(W, 24);
    std::FILE* f = std::fopen(Path, "wb");
    if (!f) {
        std::perror(Path);
        std::exit(1);
    }
    std::fprintf(f, "P6\n%d %lld\n255\n", W, static_cast<long long>(H));
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(W));
    for (std::int64_t y = H - 1; y >= 0; --y) { // bottom-up rows, top row first in the file
        const std::uint8_t* p = i.Bits + y * stride;
        for (int x = 0; x < W; ++x) {
            row[3 * x] = p[3 * x + 2];
            row[3 * x + 1] = p[3 * x + 1];
            row[3 * x + 2] = p[3 * x];
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

void WriteBmp(const char* Path) {
    TLmDIB d;
    d.Assign(const_cast<TLmDIB*>(&Picture(3840).Dib));
    d.ConvertTo8Bit();
    d.SaveToFile(Path);
}

} // namespace

// Our own main (in place of benchmark_main's), so that the files are written before any benchmark.
int main(int argc, char** argv) {
    if (const char* p = std::getenv("REDUCE_BENCH_PPM")) WritePpm(p);
    if (const char* p = std::getenv("REDUCE_BENCH_BMP")) WriteBmp(p);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
