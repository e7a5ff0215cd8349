// The program's own wallpaper change, timed as a plain Windows program: lv::MakeWallpaper, the
// function the window's SetWall calls, on one picture once or several times, with the real
// toolkit bitmaps and GDI. The wallpaper file goes beneath a scratch "Windows directory" given on
// the command line, never the system's; the desktop is not touched. It prints the wall time of
// each change and the working set with its peak before the first change and after the last.
//
//   change_bench [--reduce] [--size WxH] [--fit 0|1|2] [--runs N] --windir DIR PICTURE
//   change_bench [--reduce] [--fit 0|1|2] [--runs N] --windir DIR
//                --monitor X,Y,WxH PICTURE [--monitor X,Y,WxH PICTURE ...]
//
// With monitors it runs the change that gives each monitor a picture of its own
// (lv::TComposedWallpaper, as the window's), the pictures in the monitors' order from left to
// right; bench/wine-monitors-vs-djpeg runs it.
//
// --runs 0 starts, brings up the display driver, prints the memory and ends: the cost of starting
// the program, which a script that times whole processes can take off. bench/wine-change-vs-djpeg
// runs it under wine.
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/Change.h"
#include "app/Compose.h"
#include "app/Monitors.h"
#include "app/Wallpaper.h"
#include "toolkit/SysUtils.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: change_bench [--reduce] [--size WxH] [--fit 0|1|2] [--runs N] "
                         "--windir DIR PICTURE\n"
                         "       change_bench [--reduce] [--fit 0|1|2] [--runs N] --windir DIR "
                         "--monitor X,Y,WxH PICTURE ...\n");
}

double MiB(SIZE_T Bytes) {
    return static_cast<double>(Bytes) / (1024.0 * 1024.0);
}

void PrintMemory(const char* When) {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) {
        std::printf("%-7s working set unknown (error %lu)\n", When, GetLastError());
        return;
    }
    std::printf("%-7s working set %.1f MiB, peak %.1f MiB\n", When, MiB(c.WorkingSetSize),
                MiB(c.PeakWorkingSetSize));
}

// A whole decimal number in [Min, Max], the whole text.
bool ParseInt(const char* Text, int Min, int Max, int& Value) {
    char* end = nullptr;
    const long v = std::strtol(Text, &end, 10);
    if (end == Text || *end != '\0' || v < Min || v > Max) return false;
    Value = static_cast<int>(v);
    return true;
}

bool ParseSize(const char* Text, int& W, int& H) {
    const char* x = std::strchr(Text, 'x');
    if (!x) return false;
    const std::string w(Text, x);
    return ParseInt(w.c_str(), 1, 32767, W) && ParseInt(x + 1, 1, 32767, H);
}

// "X,Y,WxH": a monitor's place and size.
bool ParseMonitor(const char* Text, lv::TMonitor& M) {
    const std::string t = Text;
    const std::size_t a = t.find(','), b = a == std::string::npos ? a : t.find(',', a + 1);
    if (b == std::string::npos) return false;
    return ParseInt(t.substr(0, a).c_str(), -32768, 32767, M.Left) &&
           ParseInt(t.substr(a + 1, b - a - 1).c_str(), -32768, 32767, M.Top) &&
           ParseSize(t.c_str() + b + 1, M.Width, M.Height);
}

// One change of the monitors, as the window runs it: every picture into its place, then the
// file.
std::string ChangeMonitors(const lv::TMonitorLayout& Layout, const std::vector<std::string>& Names,
                           const lv::TChangeSettings& S) {
    lv::TComposedWallpaper composed(Layout, S);
    std::string failure;
    for (std::size_t i = 0; i < Layout.Monitors.size(); ++i)
        composed.Draw(i, Names[i], nullptr, failure);
    return composed.Write(false);
}

} // namespace

int main(int argc, char** argv) {
    lv::TChangeSettings s;
    int runs = 1;
    std::string picture;
    std::vector<lv::TMonitor> monitors;
    std::vector<std::pair<lv::TMonitor, std::string>> shown;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--reduce") {
            s.More256 = true;
        } else if (a == "--size" && hasValue) {
            if (!ParseSize(argv[++i], s.Width, s.Height)) {
                std::fprintf(stderr, "change_bench: bad size %s (WxH)\n", argv[i]);
                return 2;
            }
            s.ForceSize = true;
        } else if (a == "--fit" && hasValue) {
            int fit;
            if (!ParseInt(argv[++i], 0, 2, fit)) {
                std::fprintf(stderr, "change_bench: bad fit mode %s (0, 1 or 2)\n", argv[i]);
                return 2;
            }
            s.Extended.FitMode = static_cast<lv::TFitMode>(fit);
        } else if (a == "--runs" && hasValue) {
            if (!ParseInt(argv[++i], 0, 100000, runs)) {
                std::fprintf(stderr, "change_bench: bad run count %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--monitor" && i + 2 < argc) {
            lv::TMonitor m;
            if (!ParseMonitor(argv[++i], m)) {
                std::fprintf(stderr, "change_bench: bad monitor %s (X,Y,WxH)\n", argv[i]);
                return 2;
            }
            shown.emplace_back(m, argv[++i]);
        } else if (a == "--windir" && hasValue) {
            s.WindowsDirectory = argv[++i];
        } else if (!a.empty() && a[0] != '-' && picture.empty()) {
            picture = a;
        } else {
            Usage();
            return 2;
        }
    }
    if (s.WindowsDirectory.empty() || (picture.empty() && shown.empty() && runs > 0)) {
        Usage();
        return 2;
    }
    s.Background = GetSysColor(COLOR_BACKGROUND);
    lv::TMonitorLayout layout;
    std::vector<std::string> names;
    if (!shown.empty()) {
        for (const auto& [m, name] : shown) monitors.push_back(m);
        layout = lv::ComposeLayout(monitors);
        // Each picture with its monitor, in the order the layout gives them.
        for (const lv::TMonitor& m : layout.Monitors)
            for (const auto& [from, name] : shown)
                if (from == m) {
                    names.push_back(name);
                    break;
                }
    }

    // The wallpaper file goes into TEMP beneath the directory, as beneath the system's.
    const std::string wallpaper = TempWallpaperPath(s.WindowsDirectory);
    const std::string temp = wallpaper.substr(0, wallpaper.find_last_of('\\'));
    if (!CreateDirectoryA(temp.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "change_bench: cannot make %s (error %lu)\n", temp.c_str(),
                     GetLastError());
        return 1;
    }

    // The running program has its window and the display driver up before any change: bring
    // the driver up here too, so that its start-up cost is not timed as part of a change.
    std::printf("display keeps true colour: %s\n", lv::DisplayKeepsTrueColor() ? "yes" : "no");
    PrintMemory("before");
    for (int r = 1; r <= runs; ++r) {
        std::string result, failure;
        const auto t0 = std::chrono::steady_clock::now();
        try {
            if (shown.empty())
                lv::MakeWallpaper(picture, s, nullptr, result, failure);
            else
                result = ChangeMonitors(layout, names, s);
        } catch (const Exception& e) {
            std::fprintf(stderr, "change_bench: %s\n", e.Message().c_str());
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "change_bench: %s\n", e.what());
            return 1;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        std::printf("change %d: %.1f ms -> %s\n", r, ms, result.c_str());
    }
    PrintMemory("after");
    return 0;
}
