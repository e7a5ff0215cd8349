// The program itself on two real monitors side by side (run by the test "window_two_monitors" in
// a nested X server with two screens; skipped elsewhere): one change writes the two pictures
// composed as the monitors lie, and the desktop's position values span them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

#include "BmpFixture.h"
#include "ComposeFixture.h"
#include "WindowTestSupport.h"
#include "app/SystemServices.h"
#include "app/Wallpaper.h"
#include "sys/Wallpaper.h"
#include "toolkit/Text.h"

#ifdef LORVANDEL_EXE
namespace {

// A 24-bit bitmap file of W x H in four quarters of the given colours (0xRRGGBB), a thin
// diagonal line across so that no flip goes unseen.
std::string Quarters(const std::string& Name, int W, int H, const std::uint32_t (&C)[4]) {
    fixture::Info i;
    i.width = W;
    i.height = H;
    i.bitCount = 24;
    const int stride = (W * 3 + 3) / 4 * 4;
    i.pixels.assign(static_cast<size_t>(stride * H), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int top = H - 1 - y; // bottom-up rows
            std::uint32_t c = C[(top >= H / 2) * 2 + (x >= W / 2)];
            if (x * H / W == top) c = 0;
            auto* p = &i.pixels[static_cast<size_t>(y * stride + x * 3)];
            p[0] = static_cast<std::uint8_t>(c), p[1] = static_cast<std::uint8_t>(c >> 8),
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    const fixture::Bytes file = i.File();
    return wt::MakeFile(Name, std::string(file.begin(), file.end()));
}

std::string DesktopValue(const char* Name) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, &k))
        return "(no key)";
    wchar_t buf[300] = {};
    DWORD size = sizeof buf - sizeof(wchar_t);
    const LONG rc = RegQueryValueExW(k, Utf8ToWide(Name).c_str(), nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return rc ? "(missing)" : WideToUtf8(buf);
}

TEST(TwoMonitors, TheProgramComposesBothScreens) {
    if (!std::getenv("LORVANDEL_EXPECT_MONITORS")) GTEST_SKIP() << "not on two monitors";
    // What the nested X server shows wine.
    std::vector<lv::TMonitor> monitors = lv::SystemServices().Monitors();
    std::sort(monitors.begin(), monitors.end(),
              [](const lv::TMonitor& a, const lv::TMonitor& b) { return a.Left < b.Left; });
    ASSERT_EQ(monitors, (std::vector<lv::TMonitor>{{0, 0, 1280, 1024}, {1280, 0, 1024, 768}}));

    wt::StartClean();
    const std::string a = Quarters("left.bmp", 640, 480, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    const std::string b = Quarters("right.bmp", 300, 500, {0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x804020});
    wt::SetValue("List", "ListCount", "2");
    wt::SetValue("List", "List0", a);
    wt::SetValue("List", "List1", b);
    wt::SetValue("Grobal", "RDown", "1");
    wt::SetValue("Grobal", "RRandom", "0");
    wt::SetValue("Grobal", "IconBoot", "1");
    wt::SetValue("Extended", "PerMonitor", "1");
    wt::SetValue("Extended", "FitMode", "1"); // whole, on the desktop's colour
    const std::string file = TempWallpaperPath(sys::WindowsDirectory());
    DeleteFileW(Utf8ToWide(file).c_str());
    // The user's own position and no wallpaper yet, so that the change shows.
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] :
         {std::pair{L"WallpaperStyle", L"10"}, {L"TileWallpaper", L"0"}, {L"Wallpaper", L""}})
        RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(k);

    // The program itself: started with "/next", it starts as designed and changes at once.
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(wt::StartProgram(LORVANDEL_EXE, "/next", pi));
    for (const DWORD end = GetTickCount() + 120000;
         DesktopValue("Wallpaper") != file && GetTickCount() < end;)
        wt::Pump(100);
    // An error box of the program tells why, when the change did not come.
    std::wstring box;
    wt::ForEachTopWindow([&](HWND W) {
        DWORD pid = 0;
        GetWindowThreadProcessId(W, &pid);
        wchar_t name[16] = {};
        GetClassNameW(W, name, 16);
        if (pid == pi.dwProcessId && std::wstring(name) == L"#32770") box += wt::ChildTexts(W);
        return true;
    });
    EXPECT_TRUE(box.empty()) << WideToUtf8(box);
    // Closed as a user closes it, it saves the last picture: the second monitor's.
    bool closed = false;
    for (const DWORD end = GetTickCount() + 20000; !closed && GetTickCount() < end;) {
        wt::Pump(100);
        wt::ForEachTopWindow([&](HWND W) {
            DWORD pid = 0;
            GetWindowThreadProcessId(W, &pid);
            wchar_t name[16] = {};
            GetClassNameW(W, name, 16);
            if (pid != pi.dwProcessId || std::wstring(name) != L"TLVMAIN") return true;
            closed = PostMessageW(W, WM_CLOSE, 0, 0);
            return false;
        });
    }
    for (const DWORD end = GetTickCount() + 30000;
         WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT && GetTickCount() < end;)
        wt::Pump(50);
    const bool ended = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(pi.hProcess, 9);
    EXPECT_TRUE(closed && ended) << "the program did not close";
    EXPECT_EQ(wt::GetValue("Grobal", "LastWall"), b);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // Read from the registry: this process keeps its own copy of what the system told it.
    ASSERT_EQ(DesktopValue("Wallpaper"), file);
    EXPECT_EQ(composefixture::Differences(
                  file, composefixture::Composition(
                            2304, 1024, {{{0, 0, 1280, 1024}, a}, {{1280, 0, 1024, 768}, b}},
                            lv::TFitMode::Contain)),
              0);
    // The span where the system has it (this prefix says Windows 10).
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "22");
    EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
    EXPECT_EQ(wt::GetValue("Extended", "UserWallpaperStyle"), "10");
    if (const char* shots = std::getenv("LORVANDEL_SCREENSHOT_DIR"))
        CopyFileW(Utf8ToWide(file).c_str(),
                  Utf8ToWide(std::string(shots) + "\\two-monitors.bmp").c_str(), FALSE);
    wt::DeleteKey(wt::StoreKey);
}

} // namespace
#endif
