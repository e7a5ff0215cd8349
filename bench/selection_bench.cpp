// One change's selection among N files (100, 10,000, 100,000), random and no-repeat, one folder
// and a tree of folders: the program's own TSelector on a real folder, the history in the
// in-memory registry. The first change reads the folder; the figures are of the changes after
// it. The folders are made once under the temporary folder (lv-selection-bench).
#include <benchmark/benchmark.h>

#include "SelectionBench.h"
#include "sys/RegistryMemory.h"

namespace {

void BM_Change(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const bool noRepeat = State.range(1) != 0;
    const bool subfolders = State.range(2) != 0;
    const std::string folder = selbench::Library(
        std::filesystem::temp_directory_path() / "lv-selection-bench", n, subfolders);
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    lv::TSelector selector;
    lv::TRandomSource random(1);
    lv::TSelectionInput in = selbench::Input(folder, noRepeat, subfolders);
    selbench::Change(selector, *root, in, random); // the first change reads the folder
    for (auto _ : State) benchmark::DoNotOptimize(selbench::Change(selector, *root, in, random));
    State.SetLabel(std::string(noRepeat ? "no-repeat" : "random") +
                   (subfolders ? " tree" : " folder"));
}

BENCHMARK(BM_Change)
    ->ArgsProduct({{100, 10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The first change: the folder read and the history's set built.
void BM_FirstChange(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const bool subfolders = State.range(1) != 0;
    const std::string folder = selbench::Library(
        std::filesystem::temp_directory_path() / "lv-selection-bench", n, subfolders);
    for (auto _ : State) {
        sys::TMemoryRegistry reg;
        auto root = reg.Root();
        lv::TSelector selector;
        lv::TRandomSource random(1);
        lv::TSelectionInput in = selbench::Input(folder, true, subfolders);
        benchmark::DoNotOptimize(selbench::Change(selector, *root, in, random));
    }
}

BENCHMARK(BM_FirstChange)
    ->ArgsProduct({{100, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
