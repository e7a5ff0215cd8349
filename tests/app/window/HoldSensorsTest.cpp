// What holds a change, learnt on a real window: the system's session and power messages sent to
// it, the system's state through the services, and a full-screen window of the test's own in
// front. The main window with nothing ticked holds nothing and asks the system nothing.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>
#include <wtsapi32.h>

#include "WindowTestSupport.h"
#include "app/HoldSensors_win.h"
#include "app/Main.h"

namespace {

// The system's own services, but for the clock and what holds a change, which the tests set
// and count.
struct TFakeSystem : lv::TSystemServices {
    // Whether the system's own look for a full-screen program answers.
    bool SystemsFullScreen = false;
    bool FullScreen = false;
    lv::TPowerState Power;
    std::uint64_t Ms = 5'000'000;
    int FullScreenAsked = 0, PowerAsked = 0;

    std::string WindowsDirectory() override { return lv::SystemServices().WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string&) override { return true; }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override {
        return lv::SystemServices().CurrentUserKey();
    }
    lv::TLocalTime LocalTime() override { return {2027, 1, 10, 12, 0, 0}; }
    std::uint64_t Milliseconds() override { return Ms; }
    bool ForegroundFullScreen() override {
        ++FullScreenAsked;
        return SystemsFullScreen ? lv::TSystemServices::ForegroundFullScreen() : FullScreen;
    }
    lv::TPowerState PowerState() override {
        ++PowerAsked;
        return Power;
    }
};

// A plain top-level window that hands every message to the schedule under test.
lv::TWindowSchedule* Target = nullptr;

LRESULT CALLBACK Forward(HWND W, UINT M, WPARAM Wp, LPARAM Lp) {
    if (Target) Target->HandleMessage(TMessage{M, Wp, Lp, 0});
    return DefWindowProcW(W, M, Wp, Lp);
}

HWND MakeWindow(const wchar_t* Class, DWORD Style, RECT R, WNDPROC Proc = DefWindowProcW) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = Class;
    RegisterClassW(&wc); // again for each test: the second registration fails harmlessly
    return CreateWindowExW(0, Class, L"", Style, R.left, R.top, R.right - R.left, R.bottom - R.top,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

RECT PrimaryMonitor() {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

class HoldSensors : public ::testing::Test {
protected:
    void SetUp() override {
        wt::HookErrorBox();
        Schedule = std::make_unique<lv::TWindowSchedule>(System);
        Target = Schedule.get();
        Window = MakeWindow(L"LvHoldSensorsTest", WS_OVERLAPPEDWINDOW, {0, 0, 200, 100}, Forward);
        ASSERT_TRUE(Window);
    }
    void TearDown() override {
        Schedule.reset();
        Target = nullptr;
        DestroyWindow(Window);
    }
    void Tick(bool FullScreen, bool Battery, bool Locked) {
        lv::TBehaviourSettings b;
        b.HoldFullScreen = FullScreen;
        b.HoldOnBattery = Battery;
        b.HoldLocked = Locked;
        Schedule->Apply(Window, b);
    }
    lv::THoldReason Held() { return Schedule->Schedule().Held(); }
    void Session(WPARAM Event) { SendMessageW(Window, WM_WTSSESSION_CHANGE, Event, 0); }
    void Power(WPARAM Event, LPARAM Data = 0) {
        SendMessageW(Window, WM_POWERBROADCAST, Event, Data);
    }

    TFakeSystem System;
    std::unique_ptr<lv::TWindowSchedule> Schedule;
    HWND Window = nullptr;
};

using lv::THoldReason;

TEST_F(HoldSensors, TheSessionsLockAndDisconnectionHoldUntilBothEnd) {
    Tick(false, false, true);
    EXPECT_EQ(Held(), THoldReason::None);
    const struct {
        WPARAM Event;
        THoldReason Held;
    } steps[] = {
        {WTS_SESSION_LOCK, THoldReason::Locked},      {WTS_SESSION_UNLOCK, THoldReason::None},
        {WTS_REMOTE_DISCONNECT, THoldReason::Locked}, {WTS_REMOTE_CONNECT, THoldReason::None},
        {WTS_SESSION_LOCK, THoldReason::Locked},      {WTS_CONSOLE_DISCONNECT, THoldReason::Locked},
        {WTS_SESSION_UNLOCK, THoldReason::Locked},    {WTS_SESSION_LOGON, THoldReason::Locked},
        {WTS_CONSOLE_CONNECT, THoldReason::None},
    };
    for (const auto& s : steps) {
        Session(s.Event);
        EXPECT_EQ(Held(), s.Held) << s.Event;
    }
    EXPECT_EQ(Schedule->Schedule().Label(600), "10分0秒");
    Session(WTS_SESSION_LOCK);
    EXPECT_EQ(Schedule->Schedule().Label(600), "待機中（ロック中）");

    // Unticked: no longer held, and the session's messages no longer count.
    Tick(false, false, false);
    EXPECT_EQ(Held(), THoldReason::None);
    Session(WTS_SESSION_LOCK);
    EXPECT_EQ(Held(), THoldReason::None);
    EXPECT_FALSE(Schedule->Sensors().Conditions().Locked);
}

TEST_F(HoldSensors, TheBatteryIsWhatTheSystemSaysWhenItsMessagesCome) {
    System.Power = {true, false};
    Tick(false, true, false);
    EXPECT_EQ(Held(), THoldReason::Battery); // as it was when ticked
    EXPECT_EQ(Schedule->Schedule().Label(600), "待機中（バッテリー駆動）");

    // The power setting's message with data that says "battery": the system's state counts.
    System.Power = {false, false};
    alignas(POWERBROADCAST_SETTING) unsigned char data[sizeof(POWERBROADCAST_SETTING) + 4] = {};
    auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(data);
    setting->DataLength = sizeof(DWORD);
    setting->Data[0] = 1;
    Power(PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(setting));
    EXPECT_EQ(Held(), THoldReason::None);
    System.Power = {false, true}; // battery saver on the mains
    Power(PBT_APMPOWERSTATUSCHANGE);
    EXPECT_EQ(Held(), THoldReason::Battery);
    System.Power = {false, false};
    Power(PBT_APMRESUMEAUTOMATIC); // the plug went in while asleep
    EXPECT_EQ(Held(), THoldReason::None);
    // A message that any program could send with a pointer of its own is not read.
    Power(PBT_POWERSETTINGCHANGE, 0x10);
    EXPECT_EQ(Held(), THoldReason::None);

    Tick(false, false, false);
    const int asked = System.PowerAsked;
    System.Power = {true, true};
    Power(PBT_APMPOWERSTATUSCHANGE);
    EXPECT_EQ(Held(), THoldReason::None);
    EXPECT_EQ(System.PowerAsked, asked);
}

TEST_F(HoldSensors, TheLookForAFullScreenProgramComesEveryTwoSecondsAtMost) {
    Tick(true, false, false);
    EXPECT_EQ(System.FullScreenAsked, 1);
    System.FullScreen = true;
    System.Ms += 1999;
    Schedule->Poll();
    EXPECT_EQ(System.FullScreenAsked, 1);
    EXPECT_EQ(Held(), THoldReason::None);
    System.Ms += 1;
    Schedule->Poll();
    EXPECT_EQ(System.FullScreenAsked, 2);
    EXPECT_EQ(Held(), THoldReason::FullScreen);
    EXPECT_EQ(Schedule->Schedule().Label(600), "待機中（全画面のアプリ）");

    // The first ticked reason is shown; unticked, the look stops.
    System.Power = {true, false};
    Tick(true, true, false);
    EXPECT_EQ(Held(), THoldReason::FullScreen);
    Tick(false, true, false);
    EXPECT_EQ(Held(), THoldReason::Battery);
    System.Ms += 10'000;
    Schedule->Poll();
    EXPECT_EQ(System.FullScreenAsked, 2);
}

TEST(HoldSensorsSystem, AWindowCoveringItsMonitorIsFullScreenUnlessItIsTheShells) {
    const RECT all = PrimaryMonitor();
    const DWORD shown = WS_POPUP | WS_VISIBLE;
    HWND w = MakeWindow(L"LvCover", shown, all);
    ASSERT_TRUE(w);
    const struct {
        RECT Bounds;
        bool Covers;
    } bounds[] = {{all, true},
                  {{-10, -10, all.right + 10, all.bottom + 10}, true},
                  {{0, 0, all.right - 1, all.bottom}, false},
                  {{0, 1, all.right, all.bottom}, false}};
    for (const auto& c : bounds) {
        const RECT& r = c.Bounds;
        SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
        EXPECT_EQ(lv::CoversItsMonitor(w), c.Covers) << r.left << "," << r.top << " " << r.right;
    }
    SetWindowPos(w, nullptr, 0, 0, all.right, all.bottom, SWP_NOZORDER);
    ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(lv::CoversItsMonitor(w));
    DestroyWindow(w);

    const struct {
        const wchar_t* Class;
        DWORD Style;
        RECT Bounds;
    } others[] = {
        {L"WorkerW", shown, all},
        {L"Progman", shown, all},
        {L"Shell_TrayWnd", shown, all},
        // Its frame and caption reach beyond the monitor, its client area does not cover it.
        {L"LvCaption", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {-8, -8, all.right + 8, all.bottom + 8}},
    };
    for (const auto& c : others) {
        HWND o = MakeWindow(c.Class, c.Style, c.Bounds);
        ASSERT_TRUE(o);
        EXPECT_FALSE(lv::CoversItsMonitor(o)) << sys::WideToUtf8(c.Class);
        DestroyWindow(o);
    }
    EXPECT_FALSE(lv::CoversItsMonitor(nullptr));
    EXPECT_FALSE(lv::CoversItsMonitor(GetDesktopWindow()));
}

// The system's own look at the window in front, when the foreground event comes (as the system
// raises it on Windows; wine raises none) and at the poll. The clock is the test's.
TEST(HoldSensorsSystem, AFullScreenWindowInFrontHoldsUntilItCloses) {
    wt::HookErrorBox();
    TFakeSystem system;
    system.SystemsFullScreen = true;
    lv::TWindowSchedule schedule(system);
    HWND own = MakeWindow(L"LvHoldOwner", WS_OVERLAPPED, {0, 0, 100, 100});
    lv::TBehaviourSettings b;
    b.HoldFullScreen = true;
    schedule.Apply(own, b);
    ASSERT_EQ(schedule.Schedule().Held(), THoldReason::None);
    auto inFront = [](HWND W) {
        SetForegroundWindow(W);
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, W, OBJID_WINDOW, CHILDID_SELF);
        wt::Pump(100);
    };

    HWND cover = MakeWindow(L"LvCover", WS_POPUP | WS_VISIBLE, PrimaryMonitor());
    inFront(cover);
    ASSERT_EQ(GetForegroundWindow(), cover);
    EXPECT_EQ(schedule.Schedule().Held(), THoldReason::FullScreen);
    inFront(own);
    EXPECT_EQ(schedule.Schedule().Held(), THoldReason::None);
    inFront(cover);
    EXPECT_EQ(schedule.Schedule().Held(), THoldReason::FullScreen);
    // It shrinks to a window while in front: the poll sees it.
    SetWindowPos(cover, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    wt::Pump(50);
    system.Ms += 2000;
    schedule.Poll();
    EXPECT_EQ(schedule.Schedule().Held(), THoldReason::None);

    // Unticked, the hook is gone and the poll stops: a covering window in front holds nothing.
    b.HoldFullScreen = false;
    schedule.Apply(own, b);
    const RECT all = PrimaryMonitor();
    SetWindowPos(cover, nullptr, 0, 0, all.right, all.bottom, SWP_NOZORDER);
    inFront(cover);
    system.Ms += 2000;
    schedule.Poll();
    EXPECT_EQ(schedule.Schedule().Held(), THoldReason::None);
    DestroyWindow(cover);
    DestroyWindow(own);
}

// The design's countdown with nothing ticked: the system's messages reach the main window and
// change nothing, and the system is not asked what would hold a change.
TEST(HoldSensorsSystem, TheMainWindowWithNothingTickedHoldsNothing) {
    wt::StartClean();
    TFakeSystem system;
    system.FullScreen = true;
    system.Power = {true, true};
    auto* form = new TLVMAIN(Application, system);
    wt::Pump(50);
    EXPECT_EQ(form->Label4->GetCaption(), "10分0秒");
    SendMessageW(form->Handle(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    SendMessageW(form->Handle(), WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
    SendMessageW(form->Handle(), WM_TIMECHANGE, 0, 0);
    form->ScheduleChanged();
    for (int i = 0; i < 3; ++i) {
        system.Ms += 1000;
        form->TimerTimer(form);
    }
    EXPECT_EQ(form->Label4->GetCaption(), "9分57秒");
    EXPECT_EQ(system.FullScreenAsked, 0);
    EXPECT_EQ(system.PowerAsked, 0);
    EXPECT_TRUE(wt::Errors().empty());
    delete form;
    wt::DeleteKey(wt::StoreKey);
}

} // namespace
