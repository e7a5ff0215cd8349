#include "app/Countdown.h"

#include "app/Language.h"
#include "app/Schedule.h"

namespace lv {

namespace {

void ShowRunState(TCountdownView& view) {
    view.SetTimerEnabled(!view.GetPaused());
    // Times of day that passed while the countdown stood are not made up.
    if (TSchedule* s = view.Schedule(); s && view.GetTimerEnabled()) s->Restart();
    view.SetStoppingCaption(Text(view.GetTimerEnabled() ? "Pause" : "Resume"));
}

} // namespace

std::string CountdownText(std::int32_t CountDown) {
    return std::to_string(CountDown / 60) + Text("Minutes") + std::to_string(CountDown % 60) +
           Text("Seconds");
}

void CBTNClick(TCountdownView& View) {
    View.CountDown() = std::int32_t{View.GetInterval()} * 60 + 1;
}

namespace {

// The change at the end of a countdown; the timer stands while it runs, so that no tick comes
// during it, and an error leaves it standing.
void ChangeNow(TCountdownView& View) {
    View.SetTimerEnabled(false);
    View.SetWall();
    CBTNClick(View);
    View.SetTimerEnabled(true);
}

// The tick with holds or times of day. The counter goes on while held and stops at 1 when the
// change falls due, which then waits for the hold's end.
void ScheduledTick(TCountdownView& View, TSchedule& Schedule) {
    std::int32_t& count = View.CountDown();
    bool due = Schedule.TimeFellDue();
    if (Schedule.IntervalRuns()) {
        if (count < 1) CBTNClick(View);
        if (count > 1)
            --count;
        else
            due = true;
    }
    if (due) Schedule.KeepDue();
    if (Schedule.Held() == THoldReason::None && Schedule.TakeDue()) {
        count = 0;
        ChangeNow(View);
    }
    View.SetLabel(Schedule.Label(count));
}

} // namespace

void TimerTimer(TCountdownView& View) {
    if (TSchedule* s = View.Schedule(); s && !s->Plain()) {
        ScheduledTick(View, *s);
        return;
    }
    std::int32_t& count = View.CountDown();
    // After a failed change the counter stands at 0; once the timer runs again the countdown
    // starts over from the interval instead of running on below zero.
    if (count < 1) CBTNClick(View);
    --count;
    if (count == 0) ChangeNow(View);
    View.SetLabel(CountdownText(count));
}

void ActionFClick(TCountdownView& View) {
    View.SetPaused(!View.GetPaused());
    ShowRunState(View);
}

void StoppingClick(TCountdownView& View) {
    ActionFClick(View);
}

void Pause(TCountdownView& View) {
    if (View.GetPaused()) return;
    View.SetPaused(true);
    ShowRunState(View);
}

void Resume(TCountdownView& View) {
    if (!View.GetPaused() && View.GetTimerEnabled()) return;
    View.SetPaused(false);
    ShowRunState(View);
}

void StartCountdown(TCountdownView& View) {
    CBTNClick(View);
    TimerTimer(View);
    ShowRunState(View);
}

} // namespace lv
