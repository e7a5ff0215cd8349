// A picture through the image plug-ins, timed as a plain Windows program: the host loads the
// plug-ins of one folder (for the 64-bit program a 32-bit plug-in starts its helper there) and
// decodes the picture into a fresh toolkit bitmap as a change does, several times. Built for
// win64 and win32; bench/wine-plugin-helper runs both on the same 32-bit plug-in.
//
//   plugin_bench [--runs N] [--helper PATH] --plugins DIR PICTURE
//   plugin_bench --write-picture PATH W H    (a W x H picture of the test plug-ins)
//
// Prints the load's time ("start"), then each decode's and their median, in milliseconds, and the
// process's peak working set at the end.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/SusiePlugIn.h"
#include "toolkit/Bitmap.h"
#include "toolkit/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point From) {
    return std::chrono::duration<double, std::milli>(Clock::now() - From).count();
}

// "LVPX", width and height (2 bytes each), then red, green, blue rows: a gradient, so no plug-in
// or copy can pass it by as zeros.
int WritePicture(const char* Path, int W, int H) {
    std::vector<unsigned char> b = {'L',
                                    'V',
                                    'P',
                                    'X',
                                    static_cast<unsigned char>(W),
                                    static_cast<unsigned char>(W >> 8),
                                    static_cast<unsigned char>(H),
                                    static_cast<unsigned char>(H >> 8)};
    b.reserve(b.size() + static_cast<std::size_t>(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            b.insert(b.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                               static_cast<unsigned char>(x + y)});
    FILE* f = std::fopen(Path, "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--write-picture")
        return WritePicture(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    int runs = 5;
    std::string plugins, picture;
    TPlugInHostSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--helper" && i + 1 < argc)
            settings.HelperPath = argv[++i];
        else if (a == "--plugins" && i + 1 < argc)
            plugins = argv[++i];
        else
            picture = a;
    }
    if (plugins.empty() || picture.empty()) {
        std::fprintf(stderr, "usage: plugin_bench [--runs N] [--helper PATH] --plugins DIR "
                             "PICTURE\n       plugin_bench --write-picture PATH W H\n");
        return 2;
    }
    try {
        const auto start = Clock::now();
        TSusiePlugIn host(nullptr, settings);
        const int loaded = host.LoadPlugIns(plugins + "\\*.SPI");
        std::printf("start %.1f ms (%d plug-ins, %d bits)\n", Ms(start), loaded,
                    static_cast<int>(sizeof(void*) * 8));
        if (loaded == 0) return 1;
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            TBitmap bitmap;
            const auto t = Clock::now();
            if (!host.LoadFromFile(picture, &bitmap)) {
                std::fprintf(stderr, "plugin_bench: no plug-in decoded %s\n", picture.c_str());
                return 1;
            }
            times.push_back(Ms(t));
            std::printf("decode %.1f ms (%d x %d)\n", times.back(), bitmap.GetWidth(),
                        bitmap.GetHeight());
        }
        std::sort(times.begin(), times.end());
        std::printf("median %.1f ms\n", times[times.size() / 2]);
        PROCESS_MEMORY_COUNTERS c{};
        c.cb = sizeof c;
        if (GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c))
            std::printf("peak %.1f MiB\n", static_cast<double>(c.PeakWorkingSetSize) / 1048576.0);
    } catch (const Exception& e) {
        std::fprintf(stderr, "plugin_bench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
