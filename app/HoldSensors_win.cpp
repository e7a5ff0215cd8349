/*
 * Turns window messages, a foreground hook and a timed look into one set of hold conditions, and
 * passes their changes to the schedule. Watch compares what is asked for with what is registered
 * and adds or drops the difference; afterwards messages, the hook and Poll refresh single
 * conditions. Their results go through Update, which raises OnChange only when something differs.
 * The hook's callback finds its object through a static list, so an entry must leave that list
 * before its object dies.
 */
#include "app/HoldSensors_win.h"

#include <wtsapi32.h>

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

namespace lv {

namespace {

// GUID_ACDC_POWER_SOURCE and GUID_POWER_SAVING_STATUS, defined here: the toolchain's headers
// lack the second and declare the first for a library of their own.
constexpr GUID AcDcPowerSource = {
    0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
constexpr GUID PowerSavingStatus = {
    0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};

// Counted from the last look of either kind, because ForegroundChanged restarts it too.
constexpr std::uint64_t LookEveryMs = 2000;

// The sensors behind each running foreground hook: the hook's callback has no place for them.
std::vector<std::pair<HWINEVENTHOOK, THoldSensors*>>& Hooks() {
    // Has no lock: Windows delivers the events on the thread that set the hook, so Watch must be
    // called on that same thread.
    static std::vector<std::pair<HWINEVENTHOOK, THoldSensors*>> hooks;
    return hooks;
}

void CALLBACK ForegroundEvent(HWINEVENTHOOK Hook, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    for (const auto& [hook, sensors] : Hooks())
        if (hook == Hook) sensors->ForegroundChanged();
}

bool ShellOwnClass(HWND Window) {
    wchar_t name[32] = {};
    // A class name longer than 31 characters is cut to fit, and still equals none of the shorter
    // names below.
    if (!GetClassNameW(Window, name, 32)) return false;
    for (const wchar_t* shell : {L"Progman", L"WorkerW", L"Shell_TrayWnd"})
        if (std::wcscmp(name, shell) == 0) return true;
    return false;
}

} // namespace

bool CoversItsMonitor(HWND Window) {
    if (!Window || !IsWindowVisible(Window) || IsIconic(Window)) return false;
    if (Window == GetDesktopWindow() || Window == GetShellWindow() || ShellOwnClass(Window))
        return false;
    // A window that lies on no monitor gives null here instead of the nearest monitor, and so
    // covers nothing.
    const HMONITOR monitor = MonitorFromWindow(Window, MONITOR_DEFAULTTONULL);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!monitor || !GetMonitorInfoW(monitor, &mi)) return false;
    RECT client{};
    if (!GetClientRect(Window, &client)) return false;
    // The client rectangle starts at 0,0 of the window, while rcMonitor is in screen coordinates.
    // On a monitor whose left edge is 1920, a client area 1920 wide becomes 1920 to 3840 and can
    // be compared.
    MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT& m = mi.rcMonitor;
    return client.left <= m.left && client.top <= m.top && client.right >= m.right &&
           client.bottom >= m.bottom;
}

THoldSensors::THoldSensors(TSystemServices& Services) : FServices(Services) {}

// Unregistering takes this object out of Hooks(). It can also raise OnChange, when a condition was
// still true, so whatever OnChange calls must outlive the sensors; TWindowSchedule declares
// FSensors after FSchedule for that order.
THoldSensors::~THoldSensors() {
    StopAll();
}

void THoldSensors::StopAll() {
    Watch(FWindow, false, false, false);
}

// Can be called again with the same arguments: a source already registered is left alone.
void THoldSensors::Watch(HWND Window, bool FullScreen, bool Battery, bool Locked) {
    // The registrations belong to one window: a new one starts them all afresh.
    if (Window != FWindow && FWindow) StopAll();
    // Set only after StopAll, which needs the old handle to end the session registration.
    FWindow = Window;
    if (!Window) FullScreen = Battery = Locked = false;
    // Changes gather in a copy, and the one Update at the end reports them together.
    THoldConditions c = FConditions;

    if (FullScreen && !FHook) {
        // Out of context: the events come through this thread's message loop.
        FHook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                ForegroundEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
        if (FHook) Hooks().emplace_back(FHook, this);
        FLastLook = FServices.Milliseconds();
        // The hook tells only of later changes, so the present state is asked for once here.
        c.FullScreen = FServices.ForegroundFullScreen();
    } else if (!FullScreen && FHook) {
        UnhookWinEvent(FHook);
        // Compares with FHook, so it has to run before FHook is cleared.
        std::erase_if(Hooks(), [this](const auto& h) { return h.first == FHook; });
        FHook = nullptr;
    }
    if (!FullScreen) c.FullScreen = false;

    if (Battery && !FPower) {
        // Set whether or not the registrations succeed. One that fails leaves a null handle, which
        // the loop below skips when unregistering.
        FPower = true;
        FPowerSource =
            RegisterPowerSettingNotification(Window, &AcDcPowerSource, DEVICE_NOTIFY_WINDOW_HANDLE);
        FPowerSaving = RegisterPowerSettingNotification(Window, &PowerSavingStatus,
                                                        DEVICE_NOTIFY_WINDOW_HANDLE);
        const TPowerState p = FServices.PowerState();
        c.OnBattery = p.OnBattery || p.BatterySaver;
    } else if (!Battery && FPower) {
        for (HPOWERNOTIFY* n : {&FPowerSource, &FPowerSaving})
            if (*n) UnregisterPowerSettingNotification(std::exchange(*n, nullptr));
        FPower = false;
    }
    if (!Battery) c.OnBattery = false;

    if (Locked && !FSession) {
        // Ticked while the user works in the session: it is neither locked nor disconnected.
        FSession = WTSRegisterSessionNotification(Window, NOTIFY_FOR_THIS_SESSION) != FALSE;
        FSessionLocked = FDisconnected = false;
    } else if (!Locked && FSession) {
        WTSUnRegisterSessionNotification(FWindow);
        FSession = false;
    }
    // Two flags, because the states overlap: a session locked and then disconnected sets both, and
    // reconnecting clears only FDisconnected, so the condition holds until the unlock.
    c.Locked = Locked && (FSessionLocked || FDisconnected);
    if (!Locked) FSessionLocked = FDisconnected = false;
    Update(c);
}

void THoldSensors::HandleMessage(const TMessage& Message) {
    if (Message.Msg == WM_WTSSESSION_CHANGE && FSession) {
        switch (Message.WParam) {
        case WTS_SESSION_LOCK:
            FSessionLocked = true;
            break;
        case WTS_SESSION_UNLOCK:
            FSessionLocked = false;
            break;
        case WTS_CONSOLE_DISCONNECT:
        case WTS_REMOTE_DISCONNECT:
            FDisconnected = true;
            break;
        case WTS_CONSOLE_CONNECT:
        case WTS_REMOTE_CONNECT:
            FDisconnected = false;
            break;
        default:
            // Other session events, such as a logon, change neither flag.
            return;
        }
        THoldConditions c = FConditions;
        c.Locked = FSessionLocked || FDisconnected;
        Update(c);
        return;
    }
    if (Message.Msg != WM_POWERBROADCAST) return;
    switch (Message.WParam) {
    case PBT_POWERSETTINGCHANGE:
    case PBT_APMPOWERSTATUSCHANGE:
        // The system's state is the truth; the message's own data, which any program could
        // send, is not read.
        if (FPower) QueryPower();
        break;
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
        // The plug may have been pulled, and the window in front changed, while asleep.
        if (FPower) QueryPower();
        if (FHook) ForegroundChanged();
        break;
    default:
        break;
    }
}

void THoldSensors::QueryPower() {
    const TPowerState p = FServices.PowerState();
    THoldConditions c = FConditions;
    c.OnBattery = p.OnBattery || p.BatterySaver;
    Update(c);
}

void THoldSensors::ForegroundChanged() {
    // Without the hook the box is not being watched, and the condition must keep reading false.
    if (!FHook) return;
    FLastLook = FServices.Milliseconds();
    THoldConditions c = FConditions;
    c.FullScreen = FServices.ForegroundFullScreen();
    Update(c);
}

void THoldSensors::Poll() {
    // After a look at 10000 ms, a call at 11999 returns and one at 12000 looks again.
    if (!FHook || FServices.Milliseconds() - FLastLook < LookEveryMs) return;
    ForegroundChanged();
}

void THoldSensors::Update(const THoldConditions& Conditions) {
    if (Conditions == FConditions) return;
    // Stored before the call, because the handler reads the new state back through Conditions().
    FConditions = Conditions;
    if (OnChange) OnChange();
}

TWindowSchedule::TWindowSchedule(TSystemServices& Services)
    : FServices(Services), FSchedule(*this), FSensors(Services) {
    // The lambda holds this, so the object must stay where it is; the deleted copy operations of
    // THoldSensors rule out copying or moving it.
    FSensors.OnChange = [this] { FSchedule.SetConditions(FSensors.Conditions()); };
}

bool TWindowSchedule::Apply(HWND Window, const TBehaviourSettings& Settings) {
    // The schedule gets the settings first, since Watch may raise OnChange at once and hand it new
    // conditions.
    const bool restart = FSchedule.SetSettings(Settings);
    FSensors.Watch(Window, Settings.HoldFullScreen, Settings.HoldOnBattery, Settings.HoldLocked);
    return restart;
}

void TWindowSchedule::HandleMessage(const TMessage& Message) {
    FSensors.HandleMessage(Message);
    if (Message.Msg == WM_TIMECHANGE) FSchedule.ClockChanged();
}

} // namespace lv
