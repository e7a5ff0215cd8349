#include "app/Countdown.h"

#include "app/Language.h"

namespace lv {

namespace {

void ShowRunState(TCountdownView& view) {
    view.SetTimerEnabled(!view.GetPaused());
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

void TimerTimer(TCountdownView& View) {
    std::int32_t& count = View.CountDown();
    // After a failed change the counter stands at 0; once the timer runs again the countdown
    // starts over from the interval instead of running on below zero.
    if (count < 1) CBTNClick(View);
    --count;
    if (count == 0) {
        View.SetTimerEnabled(false);
        View.SetWall();
        CBTNClick(View);
        View.SetTimerEnabled(true);
    }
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
