// The holds and the times of day on the real window, through the page's settings and the
// system's messages; the clock and the system's state through the window's services.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>
#include <wtsapi32.h>

#include "WindowTestSupport.h"
#include "app/Main.h"

namespace {

// The recorder's wallpaper and shell, with a clock, a foreground and a power state of the test's.
struct TScheduleSystem : wt::TShellRecorder {
    bool FullScreen = false;
    lv::TPowerState Power;
    std::int64_t Wall = 0; // seconds since 2027-01-10 00:00 on the wall clock
    std::uint64_t Ms = 5'000'000;

    lv::TLocalTime LocalTime() override {
        const std::int64_t s = Wall % 86400;
        return {2027,
                1,
                static_cast<int>(10 + Wall / 86400),
                static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60)};
    }
    std::uint64_t Milliseconds() override { return Ms; }
    bool ForegroundFullScreen() override { return FullScreen; }
    lv::TPowerState PowerState() override { return Power; }
    void Pass(std::int64_t Seconds) {
        Wall += Seconds;
        Ms += Seconds * 1000;
    }
};

class ScheduleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        Picture = wt::MakeFile("sched-a.bmp", wt::TinyBitmap());
        System.Wall = 11 * 3600;
        Form = new TLVMAIN(Application, System);
        Form->ListBox->Items().Add(Picture);
        Form->UpDown->SetPosition(1);
        Form->CBTNClick(Form);
        wt::Pump(50);
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
    }
    void Tick(int N = 1, std::int64_t Seconds = 1) {
        for (int i = 0; i < N; ++i) {
            System.Pass(Seconds);
            Form->TimerTimer(Form);
        }
    }
    std::string Label() { return Form->Label4->GetCaption(); }

    TScheduleSystem System;
    TLVMAIN* Form = nullptr;
    std::string Picture;
};

TEST_F(ScheduleWindow, OnBatteryTheChangeWaitsAndComesOnceOnTheMains) {
    lv::TBehaviourSettings b;
    b.HoldOnBattery = true;
    Form->SetBehaviourSettings(b);
    System.Power = {true, false};
    SendMessageW(Form->Handle(), WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
    Tick(200);
    EXPECT_TRUE(System.Walls.empty());
    EXPECT_EQ(Label(), "待機中（バッテリー駆動）");
    System.Power = {};
    SendMessageW(Form->Handle(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0);
    Tick();
    EXPECT_EQ(System.Walls.size(), 1u);
    EXPECT_EQ(Label(), "1分1秒");
    EXPECT_TRUE(wt::Errors().empty());
}

TEST_F(ScheduleWindow, LockedTheChangeWaits) {
    lv::TBehaviourSettings b;
    b.HoldLocked = true;
    Form->SetBehaviourSettings(b);
    SendMessageW(Form->Handle(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    Tick(100);
    EXPECT_TRUE(System.Walls.empty());
    EXPECT_EQ(Label(), "待機中（ロック中）");
    SendMessageW(Form->Handle(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    Tick();
    EXPECT_EQ(System.Walls.size(), 1u);
}

TEST_F(ScheduleWindow, AFullScreenWindowHoldsAndItsClosingGivesOneChange) {
    lv::TBehaviourSettings b;
    b.HoldFullScreen = true;
    Form->SetBehaviourSettings(b);
    System.FullScreen = true;
    Tick(3); // the look every two seconds
    EXPECT_EQ(Label(), "待機中（全画面のアプリ）");
    Tick(200);
    EXPECT_TRUE(System.Walls.empty());
    System.FullScreen = false;
    Tick(3);
    EXPECT_EQ(System.Walls.size(), 1u);
}

TEST_F(ScheduleWindow, ADayInATickAndASleepAcrossTwoTimes) {
    lv::TBehaviourSettings b;
    b.Times = {12 * 60, 18 * 60};
    b.TimesAndInterval = false;
    Form->SetBehaviourSettings(b);
    Tick();
    EXPECT_EQ(Label(), "次は 12:00");
    Tick(3, 86400);
    EXPECT_EQ(System.Walls.size(), 3u);
    SendMessageW(Form->Handle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    // Asleep from 11:00 to 19:00 across both.
    Tick(1, 8 * 3600);
    EXPECT_EQ(System.Walls.size(), 4u);
    EXPECT_EQ(Label(), "次は明日 12:00");
    // The time zone two hours west: 18:00 comes again, on the new clock.
    System.Wall -= 2 * 3600;
    SendMessageW(Form->Handle(), WM_TIMECHANGE, 0, 0);
    Tick();
    EXPECT_EQ(Label(), "次は 18:00");
    EXPECT_EQ(System.Walls.size(), 4u);
}

// As a user sets them: the boxes clicked and the times typed on the page "動作" hold the change
// and make it at the times, and unticking lets the interval run again.
TEST_F(ScheduleWindow, ThePagesBoxesAndTimesAsAUserSetsThem) {
    SendMessageW(Form->HoldOnBattery->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(Form->BehaviourSettings().HoldOnBattery);
    System.Power = {true, false};
    SendMessageW(Form->Handle(), WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
    Tick(200);
    EXPECT_TRUE(System.Walls.empty());
    EXPECT_EQ(Label(), "待機中（バッテリー駆動）");
    // Unticked while on battery: the change that fell due comes at the next tick.
    SendMessageW(Form->HoldOnBattery->Handle(), BM_CLICK, 0, 0);
    Tick();
    EXPECT_EQ(System.Walls.size(), 1u);

    // Times typed into the field, the interval's box unticked: only 12:00 changes.
    SetWindowTextW(Form->Times->Handle(), L"12:00");
    SendMessageW(Form->TimesAndInterval->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(Form->BehaviourSettings().Times, std::vector<int>{12 * 60});
    EXPECT_FALSE(Form->BehaviourSettings().TimesAndInterval);
    Tick();
    EXPECT_EQ(Label(), "次は 12:00");
    Tick(static_cast<int>(12 * 3600 - System.Wall) - 1); // up to 11:59:59, without a change
    EXPECT_EQ(System.Walls.size(), 1u);
    Tick();
    EXPECT_EQ(System.Walls.size(), 2u);
    EXPECT_TRUE(wt::Errors().empty());
}

} // namespace
