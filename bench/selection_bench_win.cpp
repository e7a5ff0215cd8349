// One change's selection among N files, timed as a plain Windows program (run under wine): the
// program's own TSelector on real folders, the history in the real registry under a scratch key
// (HKCU\Software\LorvandelBench, removed at the end). For each N (100, 10,000, 100,000), random
// and no-repeat, one folder and a tree of folders: the first change (which reads the folder) and
// the median and the slowest of the next RUNS changes. Then, with --history N, a "History"
// section of N values: the time one pass over it takes, and the first no-repeat change with it.
//
//   selection_bench [--runs R] [--dir FOLDER] [--history N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SelectionBench.h"
#include "app/Settings.h"
#include "sys/Registry.h"
#include "toolkit/Registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

constexpr const char* ScratchKey = "Software\\LorvandelBench";

std::unique_ptr<sys::TRegKey> ScratchRoot() {
    std::unique_ptr<sys::TRegKey> key;
    sys::CurrentUserKey()->OpenKey(ScratchKey, true, false, key);
    return key;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 50, history = 0;
    std::string dir = (std::filesystem::temp_directory_path() / "lv-selection-bench").string();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = argv[++i];
        else if (!std::strcmp(argv[i], "--history") && i + 1 < argc)
            history = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: selection_bench [--runs R] [--dir FOLDER] [--history N]\n");
            return 2;
        }
    }
    std::printf("%-9s %-6s %7s %12s %12s %12s\n", "mode", "source", "N", "first ms", "median ms",
                "max ms");
    for (bool subfolders : {false, true}) {
        if (runs <= 0) break;
        for (int n : {100, 10000, 100000}) {
            const std::string folder = selbench::Library(dir, n, subfolders);
            for (bool noRepeat : {false, true}) {
                sys::CurrentUserKey()->DeleteKeyTree(ScratchKey);
                auto root = ScratchRoot();
                lv::TSelector selector;
                lv::TRandomSource random(1);
                lv::TSelectionInput in = selbench::Input(folder, noRepeat, subfolders);
                auto t0 = Clock::now();
                selbench::Change(selector, *root, in, random);
                const double first = Ms(Clock::now() - t0);
                std::vector<double> times;
                for (int r = 0; r < runs; ++r) {
                    t0 = Clock::now();
                    selbench::Change(selector, *root, in, random);
                    times.push_back(Ms(Clock::now() - t0));
                }
                std::sort(times.begin(), times.end());
                std::printf("%-9s %-6s %7d %12.2f %12.3f %12.3f\n",
                            noRepeat ? "no-repeat" : "random", subfolders ? "tree" : "folder", n,
                            first, times.empty() ? 0.0 : times[times.size() / 2],
                            times.empty() ? 0.0 : times.back());
                std::fflush(stdout);
            }
        }
    }
    if (history > 0) {
        sys::CurrentUserKey()->DeleteKeyTree(ScratchKey);
        auto root = ScratchRoot();
        {
            TRegIniFile store(*root, lv::StoreKey);
            std::unique_ptr<sys::TRegKey> section;
            std::unique_ptr<sys::TRegKey> storeKey;
            root->OpenKey(std::string(lv::StoreKey) + "\\" + lv::HistorySection, true, false,
                          section);
            for (int i = 0; i < history; ++i)
                section->SetString("C:\\Pictures\\folder" + std::to_string(i / 100) + "\\picture" +
                                       std::to_string(i) + ".jpg",
                                   "1");
        }
        TRegIniFile store(*root, lv::StoreKey);
        {
            // The enumeration alone, for comparison.
            std::vector<std::pair<std::string, sys::TRegData>> values;
            const auto t0 = Clock::now();
            store.OpenSectionKey(lv::HistorySection)->Values(values);
            std::printf("history of %zu values enumerated in %.1f ms\n", values.size(),
                        Ms(Clock::now() - t0));
        }
        // The first no-repeat change with that history, among folders of each size.
        for (int n : {100, 10000, 100000}) {
            lv::TSelector selector;
            lv::TRandomSource random(1);
            lv::TSelectionInput in = selbench::Input(selbench::Library(dir, n, false), true, false);
            const auto t1 = Clock::now();
            selbench::Change(selector, *root, in, random);
            std::printf("first no-repeat change among %d files with that history: %.1f ms\n", n,
                        Ms(Clock::now() - t1));
            std::fflush(stdout);
        }
    }
    sys::CurrentUserKey()->DeleteKeyTree(ScratchKey);
    return 0;
}
