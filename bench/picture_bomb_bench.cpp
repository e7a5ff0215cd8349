// What judging a picture and making the bounded copy for the system's decoders cost on the small
// files that froze the window through them (tk::ReadPictureSize, tk::ReadDecoderInput), from
// memory. `picture_bomb_bench --write DIR` writes the files instead, for the run under wine
// (bench/wine-picture-bombs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "PictureBombs.h"
#include "toolkit/PictureSize.h"

namespace {

// Built on the first call and kept until the program ends, so the references and pointers taken
// from the list stay valid while the benchmarks run.
const std::vector<bombs::TBomb>& Bombs() {
    static const std::vector<bombs::TBomb> b = bombs::IssueBombs();
    return b;
}

// The returned function holds F by reference and copies nothing up front, so F must outlive it.
tk::TReadAt Reader(const bombs::Bytes& F) {
    return [&F](std::uint64_t Offset, void* Buffer, std::size_t N) {
        // Tested before the subtraction below, which is unsigned and would wrap for an offset past
        // the end.
        if (Offset >= F.size()) return std::size_t{0};
        // A read across the end is cut short: with 100 bytes, offset 90 and N 32, it copies and
        // returns 10.
        const std::size_t n = std::min<std::size_t>(N, F.size() - Offset);
        std::memcpy(Buffer, F.data() + Offset, n);
        return n;
    };
}

void ReadPictureSize(benchmark::State& State, const bombs::TBomb* Bomb) {
    const tk::TReadAt read = Reader(Bomb->File);
    for (auto _ : State) benchmark::DoNotOptimize(tk::ReadPictureSize(read));
    State.counters["file_bytes"] = static_cast<double>(Bomb->File.size());
}

void ReadDecoderInput(benchmark::State& State, const bombs::TBomb* Bomb) {
    const tk::TReadAt read = Reader(Bomb->File);
    // Declared outside the loop so that the last iteration's size is still there for the counter.
    std::uint64_t given = 0;
    for (auto _ : State) {
        const tk::TDecoderInput in = tk::ReadDecoderInput(read, Bomb->File.size());
        given = in.Bytes.Size();
        benchmark::DoNotOptimize(given);
    }
    State.counters["file_bytes"] = static_cast<double>(Bomb->File.size());
    State.counters["given_bytes"] = static_cast<double>(given);
}

} // namespace

int main(int argc, char** argv) {
    // Handled before the library sees the arguments; this path writes the files and returns
    // without running a benchmark.
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        for (const bombs::TBomb& b : Bombs()) {
            const std::string name = std::string(argv[2]) + "/" + b.Name + ".bin";
            // The directory must already exist, since fopen creates only the file; a file of the
            // same name is overwritten.
            std::FILE* f = std::fopen(name.c_str(), "wb");
            if (!f || std::fwrite(b.File.data(), 1, b.File.size(), f) != b.File.size()) return 1;
            std::fclose(f);
            std::printf("%s %zu bytes\n", name.c_str(), b.File.size());
        }
        return 0;
    }
    for (const bombs::TBomb& b : Bombs()) {
        // Registered at run time because the names come from the list. Each benchmark keeps a
        // pointer to its element, used only once RunSpecifiedBenchmarks runs.
        benchmark::RegisterBenchmark((std::string("ReadPictureSize/") + b.Name).c_str(),
                                     ReadPictureSize, &b)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ReadDecoderInput/") + b.Name).c_str(),
                                     ReadDecoderInput, &b)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
