#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Countdown.h"
#include "app/Language.h"
#include "app/Schedule.h"
#include "toolkit/SysUtils.h"

namespace {

// January 2027 on the wall clock, and the real time that passed; a sleep moves both, a setting of
// the clock only the wall.
struct FakeClock : lv::TClock {
    std::int64_t Day = 10, SecondOfDay = 0;
    std::uint64_t Ms = 1'000'000;

    lv::TLocalTime LocalTime() override {
        return {2027,
                1,
                static_cast<int>(Day),
                static_cast<int>(SecondOfDay / 3600),
                static_cast<int>(SecondOfDay / 60 % 60),
                static_cast<int>(SecondOfDay % 60)};
    }
    std::uint64_t Milliseconds() override { return Ms; }
    void Set(int H, int M, int S = 0) { SecondOfDay = H * 3600 + M * 60 + S; }
    // The wall clock moved by Seconds, the real time by none.
    void SetBy(std::int64_t Seconds) {
        SecondOfDay += Seconds;
        Day += SecondOfDay / 86400 - (SecondOfDay % 86400 < 0);
        SecondOfDay = (SecondOfDay % 86400 + 86400) % 86400;
    }
    void Pass(std::int64_t Seconds) {
        SetBy(Seconds);
        Ms += Seconds * 1000;
    }
};

// The window's countdown controls; the timer only ticks while it is enabled.
struct FakeCountdown : lv::TCountdownView {
    std::int32_t Count = 0;
    std::int16_t Interval = 1;
    std::string Label = "Label4";
    bool Timer = false, Paused = false, FailChange = false;
    std::string Caption = lv::PauseCaption;
    int Changes = 0;
    std::vector<bool> TimerDuringChange;
    // With a schedule, a second passes on its clock before each tick.
    lv::TSchedule* Sched = nullptr;
    FakeClock* Clock = nullptr;

    std::int32_t& CountDown() override { return Count; }
    std::int16_t GetInterval() override { return Interval; }
    void SetLabel(const std::string& t) override { Label = t; }
    bool GetTimerEnabled() override { return Timer; }
    void SetTimerEnabled(bool v) override { Timer = v; }
    bool GetPaused() override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    void SetStoppingCaption(const std::string& t) override { Caption = t; }
    void SetWall() override {
        TimerDuringChange.push_back(Timer);
        ++Changes;
        if (FailChange) throw EFOpenError("Cannot open file \"x.bmp\"");
    }
    lv::TSchedule* Schedule() override { return Sched; }

    // Ticks n times while the timer runs; the number of the tick that changed, or 0.
    int Run(int n) {
        int changedAt = 0;
        for (int i = 1; i <= n && Timer; ++i) {
            const int before = Changes;
            if (Clock) Clock->Pass(1);
            lv::TimerTimer(*this);
            if (Changes != before && !changedAt) changedAt = i;
        }
        return changedAt;
    }
};

TEST(Countdown, LabelShowsMinutesAndSecondsWithoutPadding) {
    const std::pair<int, const char*> cases[] = {
        {545, "9分5秒"}, {600, "10分0秒"}, {61, "1分1秒"}, {59, "0分59秒"}, {0, "0分0秒"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(lv::CountdownText(count), text);
}

TEST(Countdown, OneMinuteChangesAtTheSixtiethTickThenEverySixtyFirst) {
    FakeCountdown w;
    lv::StartCountdown(w);
    EXPECT_EQ(w.Label, "1分0秒");
    EXPECT_TRUE(w.Timer);
    EXPECT_EQ(w.Caption, "一時停止");
    EXPECT_EQ(w.Run(59), 0);
    EXPECT_EQ(w.Label, "0分1秒");
    EXPECT_EQ(w.Run(1), 1);
    EXPECT_EQ(w.Label, "1分1秒");
    EXPECT_EQ(w.TimerDuringChange, std::vector<bool>{false}); // no tick during the change
    EXPECT_TRUE(w.Timer);
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "1分0秒");
    EXPECT_EQ(w.Run(61), 60); // 61 ticks after the previous change
    EXPECT_EQ(w.Changes, 2);
}

TEST(Countdown, ResetAndIntervalChangesTakeEffectAtTheReset) {
    FakeCountdown w;
    w.Interval = 2;
    lv::StartCountdown(w);
    w.Run(115); // 5 seconds left
    EXPECT_EQ(w.Label, "0分5秒");
    w.Interval = 3; // typed, not yet in force
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "0分4秒");
    lv::CBTNClick(w);
    EXPECT_EQ(w.Label, "0分4秒"); // the label follows at the next tick
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "3分0秒");
    EXPECT_EQ(w.Run(181), 180);
}

TEST(Countdown, PauseKeepsTheCounterFromBothPlaces) {
    FakeCountdown w;
    w.Interval = 5;
    lv::StartCountdown(w);
    w.Run(100);
    EXPECT_EQ(w.Label, "3分20秒");
    lv::StoppingClick(w);
    EXPECT_TRUE(w.Paused);
    EXPECT_FALSE(w.Timer);
    EXPECT_EQ(w.Caption, "動作再開");
    EXPECT_EQ(w.Run(3600), 0);
    EXPECT_EQ(w.Label, "3分20秒");
    lv::ActionFClick(w);
    EXPECT_FALSE(w.Paused);
    EXPECT_TRUE(w.Timer);
    EXPECT_EQ(w.Caption, "一時停止");
    w.Run(1);
    EXPECT_EQ(w.Label, "3分19秒");
}

TEST(Countdown, StartingPausedShowsTheFullIntervalAndStandsStill) {
    FakeCountdown w;
    w.Interval = 10;
    w.Paused = true;
    lv::StartCountdown(w);
    EXPECT_EQ(w.Label, "10分0秒");
    EXPECT_FALSE(w.Timer);
    EXPECT_TRUE(w.Paused);
    EXPECT_EQ(w.Caption, "動作再開");
}

TEST(Countdown, AFailedChangeStopsTheCountdownUntilPauseAndResume) {
    FakeCountdown w;
    lv::StartCountdown(w);
    w.Run(59);
    w.FailChange = true;
    EXPECT_THROW(lv::TimerTimer(w), EFOpenError);
    EXPECT_FALSE(w.Timer);
    EXPECT_EQ(w.Count, 0);
    EXPECT_EQ(w.Label, "0分1秒");
    EXPECT_EQ(w.Caption, "一時停止");
    EXPECT_FALSE(w.Paused);
    EXPECT_EQ(w.Run(10), 0); // stands still

    w.FailChange = false;
    lv::StoppingClick(w);
    lv::StoppingClick(w);
    EXPECT_TRUE(w.Timer);
    // Resumed, the countdown starts over from the interval instead of going below zero.
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "1分0秒");
    EXPECT_EQ(w.Run(60), 60);
    EXPECT_EQ(w.Label, "1分1秒");
}

// The commands: each sets only its own state, whatever the countdown was doing.
TEST(Countdown, PauseAndResumeCommandsOnlySetTheirState) {
    FakeCountdown w;
    lv::StartCountdown(w);
    w.Run(59);
    w.FailChange = true;
    EXPECT_THROW(lv::TimerTimer(w), EFOpenError);
    ASSERT_FALSE(w.Timer);
    ASSERT_FALSE(w.Paused);

    // Stopped after a failed change, without the pause mark: resume starts it.
    w.FailChange = false;
    lv::Resume(w);
    EXPECT_TRUE(w.Timer);
    EXPECT_FALSE(w.Paused);
    EXPECT_EQ(w.Caption, "一時停止");
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "1分0秒");
    lv::Resume(w); // running already: nothing changes
    EXPECT_TRUE(w.Timer);
    EXPECT_EQ(w.Label, "1分0秒");

    lv::Pause(w);
    EXPECT_FALSE(w.Timer);
    EXPECT_TRUE(w.Paused);
    EXPECT_EQ(w.Caption, "動作再開");
    lv::Pause(w); // paused already: stays paused
    EXPECT_TRUE(w.Paused);
    EXPECT_FALSE(w.Timer);
    lv::Resume(w);
    EXPECT_TRUE(w.Timer);
    EXPECT_FALSE(w.Paused);

    // Stopped after a failed change: pause marks it paused, and resume then starts it.
    w.Timer = false;
    lv::Pause(w);
    EXPECT_TRUE(w.Paused);
    EXPECT_EQ(w.Caption, "動作再開");
    lv::Resume(w);
    EXPECT_TRUE(w.Timer);
}

// The times of day and holds beside the countdown, on a clock of the test's own.
struct Scheduled : FakeCountdown {
    FakeClock C;
    lv::TSchedule S{C};
    lv::TBehaviourSettings B;

    Scheduled() {
        Sched = &S;
        Clock = &C;
    }
    // As the window does after every edit of the page.
    void Apply() {
        if (S.SetSettings(B)) lv::CBTNClick(*this);
    }
    void Hold(bool FullScreen, bool Battery = false, bool Locked = false) {
        S.SetConditions({FullScreen, Battery, Locked});
    }
    void Tick() {
        C.Pass(1);
        lv::TimerTimer(*this);
    }
};

TEST(Schedule, TimeOfDayArithmetic) {
    const std::vector<int> times = {7 * 60 + 30, 18 * 60, 0};
    const struct {
        int H, M, S;
        int Next;
        bool Tomorrow;
    } next[] = {{7, 29, 59, 450, false}, {7, 30, 0, 1080, false}, {17, 59, 59, 1080, false},
                {18, 0, 0, 0, true},     {0, 0, 0, 450, false},   {23, 59, 59, 0, true}};
    for (const auto& c : next) {
        const auto n = lv::NextTimeOfDay(times, {2027, 1, 1, c.H, c.M, c.S});
        ASSERT_TRUE(n);
        EXPECT_EQ(n->Minute, c.Next) << c.H << ":" << c.M << ":" << c.S;
        EXPECT_EQ(n->Tomorrow, c.Tomorrow) << c.H << ":" << c.M << ":" << c.S;
    }
    EXPECT_FALSE(lv::NextTimeOfDay({}, {}));
    EXPECT_EQ(lv::TimeOfDayText(7 * 60 + 5), "07:05");
    EXPECT_EQ(lv::TimeOfDayText(23 * 60 + 59), "23:59");

    // Consecutive days are a day apart across month, leap day and year.
    const lv::TLocalTime days[][2] = {{{2024, 2, 28}, {2024, 2, 29}},
                                      {{2024, 2, 29}, {2024, 3, 1}},
                                      {{2026, 12, 31}, {2027, 1, 1}},
                                      {{2100, 2, 28}, {2100, 3, 1}}};
    for (const auto& d : days)
        EXPECT_EQ(lv::WallSeconds(d[1]) - lv::WallSeconds(d[0]), 86400) << d[1].Year;
    EXPECT_EQ(lv::WallSeconds({1970, 1, 2, 0, 0, 1}), 86401);

    const std::int64_t day = lv::WallSeconds({2027, 1, 10});
    const std::int64_t at730 = day + 450 * 60;
    const struct {
        std::int64_t From, To;
        bool Due;
    } spans[] = {{at730 - 1, at730, true},
                 {at730, at730 + 1, false},
                 {at730 - 10, at730 - 1, false},
                 {day + 23 * 3600, day + 86400 + 1, true}, // midnight
                 {at730 + 1, at730 + 86400, true},
                 {at730, at730 - 5, false},
                 {day + 19 * 3600, day + 86399, false}};
    for (const auto& c : spans)
        EXPECT_EQ(lv::TimeOfDayBetween({450, 1080, 0}, c.From, c.To), c.Due)
            << c.From - day << ".." << c.To - day;
    EXPECT_FALSE(lv::TimeOfDayBetween({}, day, day + 3 * 86400));
}

// Nothing set, or boxes ticked that hold nothing: the design's countdown, tick for tick.
TEST(Schedule, WithoutAHoldTheCountdownRunsAsDesigned) {
    FakeCountdown design;
    Scheduled plain, watching;
    watching.B.HoldFullScreen = watching.B.HoldOnBattery = watching.B.HoldLocked = true;
    watching.Apply();
    FakeCountdown* all[] = {&design, &plain, &watching};
    for (FakeCountdown* w : all) lv::StartCountdown(*w);
    for (int i = 0; i < 200; ++i) {
        for (FakeCountdown* w : all) w->Run(1);
        ASSERT_EQ(plain.Label, design.Label) << i;
        ASSERT_EQ(watching.Label, design.Label) << i;
        ASSERT_EQ(plain.Changes, design.Changes) << i;
        ASSERT_EQ(watching.Changes, design.Changes) << i;
    }
    EXPECT_EQ(design.Changes, 3);
    EXPECT_EQ(watching.TimerDuringChange, design.TimerDuringChange);
}

TEST(Schedule, AHoldMakesOneChangeAtItsEndWhenOneFellDue) {
    Scheduled w;
    w.B.HoldFullScreen = true;
    w.Apply();
    lv::StartCountdown(w);
    w.Run(30);
    w.Hold(true);
    w.Tick();
    EXPECT_EQ(w.Label, "待機中（全画面のアプリ）");
    EXPECT_EQ(w.Run(300), 0); // five intervals' time, not one change
    EXPECT_TRUE(w.Timer);
    w.Hold(false);
    EXPECT_EQ(w.Run(1), 1);
    EXPECT_EQ(w.Changes, 1);
    EXPECT_EQ(w.Label, "1分1秒"); // and the countdown starts again
    EXPECT_EQ(w.Run(61), 61);
    EXPECT_EQ(w.Changes, 2);

    // A hold shorter than the time left: no change at its end, the countdown went on.
    w.Run(10);
    EXPECT_EQ(w.Label, "0分51秒");
    w.Hold(true);
    w.Run(20);
    w.Hold(false);
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "0分30秒");
    EXPECT_EQ(w.Changes, 2);
}

TEST(Schedule, TheLabelGivesTheFirstReasonOfATickedBox) {
    Scheduled w;
    w.B.HoldFullScreen = w.B.HoldOnBattery = w.B.HoldLocked = true;
    w.Apply();
    lv::StartCountdown(w);
    const struct {
        bool FullScreen, Battery, Locked, BoxFullScreen;
        const char *Japanese, *English;
    } cases[] = {
        {true, true, true, true, "待機中（全画面のアプリ）", "Waiting (full-screen program)"},
        {false, true, true, true, "待機中（バッテリー駆動）", "Waiting (on battery)"},
        {true, false, true, false, "待機中（ロック中）", "Waiting (locked)"},
        {false, false, true, true, "待機中（ロック中）", "Waiting (locked)"},
        {true, false, false, false, "1分0秒", "1 min 0 s"}, // its box is not ticked
    };
    for (const auto& c : cases) {
        w.B.HoldFullScreen = c.BoxFullScreen;
        w.Apply();
        w.Hold(c.FullScreen, c.Battery, c.Locked);
        lv::CBTNClick(w);
        w.Tick();
        EXPECT_EQ(w.Label, c.Japanese);
        lv::SetLanguage(lv::TLanguage::English);
        lv::CBTNClick(w);
        w.Tick();
        EXPECT_EQ(w.Label, c.English);
        lv::SetLanguage(lv::TLanguage::Japanese);
    }
}

TEST(Schedule, TimesOfDayInsteadOfTheInterval) {
    Scheduled w;
    w.B.Times = {7 * 60 + 30, 18 * 60};
    w.B.TimesAndInterval = false;
    w.C.Set(7, 29, 50);
    w.Apply();
    lv::StartCountdown(w);
    EXPECT_EQ(w.Label, "次は 07:30");
    EXPECT_EQ(w.Run(9), 0);
    EXPECT_EQ(w.Run(1), 1); // at 07:30:00
    EXPECT_EQ(w.TimerDuringChange, std::vector<bool>{false});
    EXPECT_EQ(w.Label, "次は 18:00");
    EXPECT_EQ(w.Run(600), 0); // no interval
    w.C.Pass(18 * 3600 - w.C.SecondOfDay - 1);
    EXPECT_EQ(w.Run(1), 1);
    EXPECT_EQ(w.Label, "次は明日 07:30");
    lv::SetLanguage(lv::TLanguage::English);
    w.Tick();
    EXPECT_EQ(w.Label, "next tomorrow at 07:30");
    lv::SetLanguage(lv::TLanguage::Japanese);

    // A day in a tick: one change for its two times, never a burst.
    for (int day = 0; day < 3; ++day) {
        w.C.Pass(24 * 3600 - 1);
        w.Tick();
    }
    EXPECT_EQ(w.Changes, 2 + 3);
}

TEST(Schedule, TimesBesideTheIntervalRestartTheCountdown) {
    Scheduled w;
    w.B.Times = {12 * 60};
    w.C.Set(11, 59, 0);
    w.Interval = 10;
    w.Apply();
    lv::StartCountdown(w);
    EXPECT_EQ(w.Label, "10分0秒 / 次は 12:00");
    EXPECT_EQ(w.Run(60), 60);
    EXPECT_EQ(w.Label, "10分1秒 / 次は明日 12:00");
    EXPECT_EQ(w.Run(601), 601); // the interval's own change, counted from the time's
    EXPECT_EQ(w.Changes, 2);

    // Unticking the interval stops its count; ticking it again starts the count afresh.
    w.Run(100);
    w.B.TimesAndInterval = false;
    w.Apply();
    w.Run(700);
    EXPECT_EQ(w.Changes, 2);
    w.B.TimesAndInterval = true;
    w.Apply();
    w.Tick();
    EXPECT_EQ(w.Label, "10分0秒 / 次は明日 12:00");
}

TEST(Schedule, ASleepOrAHoldAcrossTimesMakesUpOnce) {
    Scheduled w;
    w.B.Times = {8 * 60, 9 * 60, 10 * 60};
    w.B.TimesAndInterval = false;
    w.B.HoldLocked = true;
    w.C.Set(7, 0);
    w.Apply();
    lv::StartCountdown(w);
    w.C.Pass(2 * 3600 + 30 * 60); // asleep across 08:00 and 09:00
    EXPECT_EQ(w.Run(1), 1);
    EXPECT_EQ(w.Changes, 1);
    EXPECT_EQ(w.Label, "次は 10:00");
    EXPECT_EQ(w.Run(10), 0);

    w.Hold(false, false, true);
    w.Run(3600); // 10:00 passes while locked
    EXPECT_EQ(w.Changes, 1);
    EXPECT_EQ(w.Label, "待機中（ロック中）");
    w.Hold(false);
    EXPECT_EQ(w.Run(5), 1);
    EXPECT_EQ(w.Changes, 2);
    EXPECT_EQ(w.Label, "次は明日 08:00");
}

TEST(Schedule, TheClockSetOrTheTimeZoneChangedIsFollowed) {
    Scheduled w;
    w.B.Times = {7 * 60 + 30};
    w.B.TimesAndInterval = false;
    w.C.Set(7, 0);
    w.Apply();
    lv::StartCountdown(w);
    w.C.SetBy(3600); // set forward across 07:30: skipped, not made up
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Label, "次は明日 07:30");
    w.C.SetBy(-3600); // back over it: it comes again
    w.Run(1);
    EXPECT_EQ(w.Label, "次は 07:30");
    w.C.Set(7, 29, 58);
    w.S.ClockChanged(); // as the system says so, before a tick sees it
    EXPECT_EQ(w.Run(1), 0);
    EXPECT_EQ(w.Run(1), 1);
    EXPECT_EQ(w.Changes, 1);
    // Two hours east while the clock is told at once: the next time on the new clock.
    w.C.SetBy(2 * 3600);
    w.S.ClockChanged();
    w.Run(1);
    EXPECT_EQ(w.Changes, 1);
    EXPECT_EQ(w.Label, "次は明日 07:30");
}

TEST(Schedule, PauseAndAFailedChangeStopTheTimesToo) {
    Scheduled w;
    w.B.Times = {8 * 60, 9 * 60};
    w.B.TimesAndInterval = false;
    w.C.Set(7, 59, 0);
    w.Apply();
    lv::StartCountdown(w);
    lv::StoppingClick(w);
    EXPECT_EQ(w.Run(120), 0); // the timer stands
    w.C.Pass(120);            // 08:00 passes while paused
    const std::string label = w.Label;
    lv::StoppingClick(w);
    EXPECT_EQ(w.Run(10), 0); // not made up after the pause
    EXPECT_NE(w.Label, label);
    EXPECT_EQ(w.Label, "次は 09:00");

    w.FailChange = true;
    w.C.Pass(3529); // to 08:59:59
    EXPECT_THROW(w.Tick(), EFOpenError);
    EXPECT_FALSE(w.Timer); // stopped until pause and resume
    EXPECT_EQ(w.Run(10), 0);
    w.FailChange = false;
    lv::Resume(w);
    EXPECT_TRUE(w.Timer);
    EXPECT_EQ(w.Run(10), 0); // no second try, no burst
    EXPECT_EQ(w.Changes, 1);
    EXPECT_EQ(w.Label, "次は明日 08:00");
}

TEST(Schedule, ADueChangeWaitsWhileHeldAndPaused) {
    Scheduled w;
    w.B.HoldOnBattery = true;
    w.Apply();
    lv::StartCountdown(w);
    w.Hold(false, true);
    w.Run(100); // due at the 60th tick, kept
    lv::StoppingClick(w);
    w.Hold(false);
    EXPECT_EQ(w.Changes, 0);
    EXPECT_EQ(w.Label, "待機中（バッテリー駆動）"); // the label stands while paused
    lv::StoppingClick(w);
    EXPECT_EQ(w.Run(1), 1);
    EXPECT_EQ(w.Changes, 1);
    EXPECT_EQ(w.Label, "1分1秒");
}

} // namespace
