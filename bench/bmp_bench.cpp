// Load and save of a 3840 x 2160 24-bit bitmap file from and to memory, beside a plain copy of
// the same bytes (the floor). "Cold" runs give every iteration fresh memory, as the program
// meets it at each wallpaper change; "warm" runs reuse what the previous iteration touched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <vector>

#include "dib/LmDIB.h"

namespace {

constexpr int W = 3840, H = 2160;

const std::vector<std::uint8_t>& File24() {
    static const std::vector<std::uint8_t> bytes = [] {
        TLmDIB d;
        d.SetBitCount(24);
        d.SetWidth(W);
        d.SetHeight(H);
        std::uint8_t* p = d.InternalDIB->Infos.Bits;
        for (std::int32_t i = 0; i < d.InternalDIB->Infos.ImageSize; ++i)
            p[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
        TMemoryStream s;
        d.SaveToStream(s);
        return s.Bytes();
    }();
    return bytes;
}

// A read-only stream over bytes we do not own, so the benchmark measures the reader alone.
class TViewStream : public TStream {
public:
    explicit TViewStream(const std::vector<std::uint8_t>& b) : FB(b) {}
    std::int64_t Read(void* Buffer, std::int64_t Count) override {
        std::int64_t n = std::min<std::int64_t>(Count, static_cast<std::int64_t>(FB.size()) - FPos);
        std::memcpy(Buffer, FB.data() + FPos, static_cast<size_t>(n));
        FPos += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
        FPos = (Origin == soBeginning ? 0
                : Origin == soCurrent ? FPos
                                      : std::int64_t(FB.size())) +
               Offset;
        return FPos;
    }

private:
    const std::vector<std::uint8_t>& FB;
    std::int64_t FPos = 0;
};

// A write stream into a preallocated buffer.
class TSinkStream : public TStream {
public:
    explicit TSinkStream(std::uint8_t* p) : FP(p) {}
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* Buffer, std::int64_t Count) override {
        std::memcpy(FP + FPos, Buffer, static_cast<size_t>(Count));
        FPos += Count;
        return Count;
    }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin) override { return FPos += Offset; }

private:
    std::uint8_t* FP;
    std::int64_t FPos = 0;
};

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(File24().size()));
}

// The floor of loading: the file's bytes copied into fresh memory from the system (the heap
// would hand back the block freed by the previous iteration, already touched).
void BM_CopyFloor_Cold(benchmark::State& state) {
    const auto& f = File24();
    for (auto _ : state) {
        void* dst =
            mmap(nullptr, f.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (dst == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::memcpy(dst, f.data(), f.size());
        benchmark::DoNotOptimize(dst);
        munmap(dst, f.size());
    }
    SetBytes(state);
}

void BM_CopyFloor_Warm(benchmark::State& state) {
    const auto& f = File24();
    std::vector<std::uint8_t> dst(f.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), f.data(), f.size());
        benchmark::DoNotOptimize(dst.data());
    }
    SetBytes(state);
}

void BM_Load_Cold(benchmark::State& state) {
    const auto& f = File24();
    for (auto _ : state) {
        TLmDIB d;
        TViewStream s(f);
        d.LoadFromStream(s);
        benchmark::DoNotOptimize(d.InternalDIB->Infos.Bits);
    }
    SetBytes(state);
}

void BM_Save(benchmark::State& state) {
    const auto& f = File24();
    TLmDIB d;
    TViewStream in(f);
    d.LoadFromStream(in);
    std::vector<std::uint8_t> dst(f.size());
    for (auto _ : state) {
        TSinkStream s(dst.data());
        d.SaveToStream(s);
        benchmark::DoNotOptimize(dst.data());
    }
    SetBytes(state);
}

BENCHMARK(BM_CopyFloor_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloor_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

} // namespace
