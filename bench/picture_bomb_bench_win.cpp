// One picture through the system's decoders as the program reads it (WicLoadFromFile, the path of
// the list's preview, the open dialog's and a change's), timed as a plain Windows program: the
// wall time, what came out, and the process's peak memory. One file per run, so that the peak is
// that file's. bench/wine-picture-bombs runs it under wine over the files that
// `picture_bomb_bench --write DIR` (native) writes.
//
//   picture_bomb_bench FILE
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "toolkit/Bitmap.h"
#include "toolkit/SysUtils.h"
#include "toolkit/WicDecoder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_bomb_bench FILE\n");
        return 2;
    }
    const std::string name = argv[1];
    TBitmap bitmap;
    bool got = false;
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    try {
        got = WicLoadFromFile(name, &bitmap, RGB(0, 0, 0));
    } catch (const Exception& e) {
        failure = e.Message();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("%s: %.3f s, %s %dx%d, peak working set %.1f MB, peak private %.1f MB\n",
                name.c_str(), seconds,
                got               ? "decoded"
                : failure.empty() ? "not decoded"
                                  : "refused",
                bitmap.GetWidth(), bitmap.GetHeight(), memory.PeakWorkingSetSize / 1048576.0,
                memory.PeakPagefileUsage / 1048576.0);
    if (!failure.empty()) std::printf("  %s\n", failure.c_str());
    return 0;
}
