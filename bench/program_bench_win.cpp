// The real program's change, timed from outside as a user's click makes it (run under wine by
// bench/wine-program-change, which makes the library): Lorvandel.exe is started in folder mode on
// LIBRARY, and its button "今すぐ張り替え" is clicked RUNS + 1 times. Each click is timed until the
// program has answered it, which it does once the change is done, and must have changed the
// desktop's wallpaper. The program's key is moved aside first and put back at the end.
//
//   program_bench --exe LORVANDEL --library FOLDER [--runs R] [--mode random|norepeat]
//                 [--subfolders] [--history H] [--settle S]
//
// --history H writes H values of other pictures into the "History" section before the start;
// --settle S waits S seconds after the window shows before the first click.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "sys/Registry.h"
#include "sys/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

constexpr const char* Key = "SOFTWARE\\Varnholt\\Lorvandel";
constexpr const char* Saved = "SOFTWARE\\Varnholt\\LorvandelBenchSaved";

// Moves From to To (To emptied first); false, with To left alone, when From is missing.
bool MoveKey(const char* To, const char* From) {
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, From, 0, KEY_READ, &from) != ERROR_SUCCESS) return false;
    sys::CurrentUserKey()->DeleteKeyTree(To);
    RegCreateKeyExA(HKEY_CURRENT_USER, To, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr);
    RegCopyTreeW(from, nullptr, to);
    RegCloseKey(to);
    RegCloseKey(from);
    sys::CurrentUserKey()->DeleteKeyTree(From);
    return true;
}

std::unique_ptr<sys::TRegKey> Section(const std::string& Name) {
    std::unique_ptr<sys::TRegKey> key;
    sys::CurrentUserKey()->OpenKey(std::string(Key) + "\\" + Name, true, false, key);
    return key;
}

// A visible top-level window of Process: a message box (Box) or any other.
struct TFind {
    DWORD Process;
    bool Box;
    HWND Found;
};

BOOL CALLBACK FindWindowOf(HWND W, LPARAM P) {
    auto* f = reinterpret_cast<TFind*>(P);
    DWORD pid = 0;
    GetWindowThreadProcessId(W, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(W, cls, 64);
    if (pid == f->Process && IsWindowVisible(W) && (std::wcscmp(cls, L"#32770") == 0) == f->Box) {
        f->Found = W;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindButton(HWND W, LPARAM P) {
    wchar_t text[64] = {};
    GetWindowTextW(W, text, 64);
    if (sys::WideToUtf8(text) == "今すぐ張り替え" || std::wcscmp(text, L"Change now") == 0) {
        *reinterpret_cast<HWND*>(P) = W;
        return FALSE;
    }
    return TRUE;
}

// The desktop's wallpaper as the system stores it (the system's own answer may be one this
// process read earlier): each change names another picture.
std::string Wallpaper() {
    std::unique_ptr<sys::TRegKey> key;
    sys::TRegData data;
    if (sys::CurrentUserKey()->OpenKey("Control Panel\\Desktop", false, true, key) != 0 ||
        key->QueryValue("Wallpaper", data) != 0)
        return {};
    return data.Bytes;
}

} // namespace

int main(int argc, char** argv) {
    std::string exe, library, mode = "random";
    int runs = 20, history = 0, settle = 0;
    bool subfolders = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--exe" && i + 1 < argc)
            exe = argv[++i];
        else if (a == "--library" && i + 1 < argc)
            library = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--mode" && i + 1 < argc)
            mode = argv[++i];
        else if (a == "--history" && i + 1 < argc)
            history = std::atoi(argv[++i]);
        else if (a == "--settle" && i + 1 < argc)
            settle = std::atoi(argv[++i]);
        else if (a == "--subfolders")
            subfolders = true;
        else
            exe.clear(), i = argc;
    }
    if (exe.empty() || library.empty() || (mode != "random" && mode != "norepeat")) {
        std::fprintf(stderr, "usage: program_bench --exe LORVANDEL --library FOLDER [--runs R] "
                             "[--mode random|norepeat] [--subfolders] [--history H] "
                             "[--settle S]\n");
        return 2;
    }

    // The user's settings are kept aside under another name and put back at the end.
    MoveKey(Saved, Key);
    sys::CurrentUserKey()->DeleteKeyTree(Key);
    Section("File")->SetString("IsDir", "1");
    Section("File")->SetString("DirName", library);
    const bool noRepeat = mode == "norepeat";
    Section("Grobal")->SetString("RRandom", noRepeat ? "0" : "1");
    Section("Grobal")->SetString("RRandom2", noRepeat ? "1" : "0");
    Section("Grobal")->SetString("Interval", "60");
    Section("Extended")->SetString("Subfolders", subfolders ? "1" : "0");
    if (history > 0) {
        auto h = Section("History");
        for (int i = 0; i < history; ++i)
            h->SetString("C:\\Elsewhere\\picture" + std::to_string(i) + ".jpg", "1");
    }

    std::string line = "\"" + exe + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "cannot start %s\n", exe.c_str());
        return 1;
    }
    WaitForInputIdle(pi.hProcess, 30000);
    TFind main{pi.dwProcessId, false, nullptr};
    HWND button = nullptr;
    for (int i = 0; i < 300 && !button; ++i) {
        main.Found = nullptr;
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&main));
        if (main.Found) EnumChildWindows(main.Found, FindButton, reinterpret_cast<LPARAM>(&button));
        if (!button) Sleep(100);
    }
    int rc = 0;
    if (!button) {
        std::fprintf(stderr, "no window with the button \"Change now\"\n");
        rc = 1;
    }
    Sleep(static_cast<DWORD>(settle) * 1000);
    std::vector<double> times;
    double first = 0;
    for (int r = 0; rc == 0 && r <= runs; ++r) {
        const std::string before = Wallpaper();
        const auto t0 = Clock::now();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 120000, &result)) {
            std::fprintf(stderr, "the program did not answer within 2 minutes\n");
            rc = 1;
            break;
        }
        const double ms = Ms(Clock::now() - t0);
        TFind box{pi.dwProcessId, true, nullptr};
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&box));
        if (box.Found) {
            std::fprintf(stderr, "the change failed: the program shows a box\n");
            rc = 1;
            break;
        }
        if (Wallpaper() == before) {
            std::fprintf(stderr, "the click did not change the wallpaper\n");
            rc = 1;
            break;
        }
        if (r == 0)
            first = ms;
        else
            times.push_back(ms);
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    if (!MoveKey(Key, Saved)) sys::CurrentUserKey()->DeleteKeyTree(Key);
    if (rc != 0 || times.empty()) return rc;
    std::sort(times.begin(), times.end());
    std::printf("%-9s %-6s history %6d: first %7.1f ms (after %d s), median %6.1f ms, "
                "max %6.1f ms (%zu changes)\n",
                mode.c_str(), subfolders ? "tree" : "folder", history, first, settle,
                times[times.size() / 2], times.back(), times.size());
    return 0;
}
