#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Countdown.h"
#include "toolkit/SysUtils.h"

namespace {

// The window's countdown controls; the timer only ticks while it is enabled.
struct FakeCountdown : lv::TCountdownView {
    std::int32_t Count = 0;
    std::int16_t Interval = 1;
    std::string Label = "Label4";
    bool Timer = false, Paused = false, FailChange = false;
    std::string Caption = lv::PauseCaption;
    int Changes = 0;
    std::vector<bool> TimerDuringChange;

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

    // Ticks n times while the timer runs; the number of the tick that changed, or 0.
    int Run(int n) {
        int changedAt = 0;
        for (int i = 1; i <= n && Timer; ++i) {
            const int before = Changes;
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

} // namespace
