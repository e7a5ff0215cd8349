/*
 * Answers the window's questions to the system with Windows API calls. Most answers are default
 * bodies of the base class, so a derived class can replace just those it needs; the class below
 * adds the ones the base leaves abstract by passing them on to the sys functions. Failed queries
 * mostly turn into a plain answer, such as an empty list or mains power, and do not throw.
 */
#include "app/SystemServices.h"

#include <windows.h>

#include <shellapi.h>

#include "app/HoldSensors_win.h"
#include "sys/Wallpaper.h"
#include "toolkit/Text.h"

namespace lv {

bool TSystemServices::OpenFile(const std::string& FileName) {
    const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", sys::Utf8ToWide(FileName).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed as a handle: above 32 is success, the rest are error
    // codes.
    return rc > 32;
}

bool TSystemServices::ShowInFolder(const std::string& FileName) {
    // The quotes keep a path with spaces or commas in one piece. True below means that Explorer
    // was started, not that it found the file.
    const std::wstring args = L"/select,\"" + sys::Utf8ToWide(FileName) + L"\"";
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", L"explorer.exe", args.c_str(), nullptr, SW_SHOWNORMAL));
    return rc > 32;
}

namespace {

class TWindowsServices : public TSystemServices {
public:
    std::string WindowsDirectory() override { return sys::WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& FileName) override {
        return sys::SetDeskWallpaper(FileName);
    }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override { return sys::CurrentUserKey(); }
};

// List carries the address of the caller's vector. A monitor that gives no information is skipped,
// and TRUE keeps the enumeration going. Left of the primary monitor the coordinates are negative:
// left -1920 and right 0 give a width of 1920.
BOOL CALLBACK AddMonitor(HMONITOR Monitor, HDC, LPRECT, LPARAM List) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(Monitor, &mi)) {
        const RECT& r = mi.rcMonitor;
        reinterpret_cast<std::vector<TMonitor>*>(List)->push_back(
            {r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    return TRUE;
}

} // namespace

TPixelSize TSystemServices::WindowMonitorSize(HWND Window) {
    return MonitorPixelSize(Window);
}

std::vector<TMonitor> TSystemServices::Monitors() {
    std::vector<TMonitor> list;
    // The callback runs before this call returns, so handing it the address of a local is sound.
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

bool TSystemServices::SpansWallpaper() {
    // The version the system really is: GetVersionExW answers for the manifest's systems only.
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = ntdll ? reinterpret_cast<TRtlGetVersion>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    // Without an answer the system is taken to be a newer one.
    if (!get || get(&v) != 0) return true;
    // The minor number counts only for major 6: 6.1 is refused, 6.2 and 10.0 pass.
    return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
}

TLocalTime TSystemServices::LocalTime() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::uint64_t TSystemServices::Milliseconds() {
    // Counts the time asleep too, and no setting of the clock moves it.
    return GetTickCount64();
}

bool TSystemServices::ForegroundFullScreen() {
    if (CoversItsMonitor(GetForegroundWindow())) return true;
    QUERY_USER_NOTIFICATION_STATE state{};
    // A failed query counts as no full-screen program.
    return SUCCEEDED(SHQueryUserNotificationState(&state)) &&
           (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN ||
            state == QUNS_PRESENTATION_MODE);
}

TPowerState TSystemServices::PowerState() {
    SYSTEM_POWER_STATUS s{};
    if (!GetSystemPowerStatus(&s)) return {};
    // 255 is "unknown": taken as mains power. This toolchain's headers call the status flag,
    // whose bit tells battery saver, Reserved1.
    return {s.ACLineStatus == 0, (s.Reserved1 & SYSTEM_STATUS_FLAG_POWER_SAVING_ON) != 0};
}

TSystemServices& SystemServices() {
    // Built at the first call and shared by all callers.
    static TWindowsServices services;
    return services;
}

} // namespace lv
