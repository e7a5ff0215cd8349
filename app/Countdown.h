#pragma once
// The countdown to the next wallpaper change: a counter of one-second ticks, reset from the
// interval in minutes, shown in a label, paused and resumed from a button and the tray menu.
#include <cstdint>
#include <string>

namespace lv {

class TSchedule;

// The pause button's captions in Japanese; other languages take theirs from the language table.
inline constexpr const char* PauseCaption = "一時停止";
inline constexpr const char* ResumeCaption = "動作再開";

// The parts of the main window the countdown drives.
class TCountdownView {
public:
    virtual ~TCountdownView() = default;
    virtual std::int32_t& CountDown() = 0;              // FCountDown
    virtual std::int16_t GetInterval() = 0;             // position of UpDown, minutes
    virtual void SetLabel(const std::string& Text) = 0; // caption of Label4
    virtual bool GetTimerEnabled() = 0;                 // Timer
    virtual void SetTimerEnabled(bool Value) = 0;
    virtual bool GetPaused() = 0; // check mark of ActionF
    virtual void SetPaused(bool Value) = 0;
    virtual void SetStoppingCaption(const std::string& Text) = 0;
    virtual void SetWall() = 0; // one wallpaper change; may raise
    // The holds and the times of day beside the interval; none: the design's countdown.
    virtual TSchedule* Schedule() { return nullptr; }
};

// "9分5秒" for 545 ticks ("9 min 5 s" in English).
std::string CountdownText(std::int32_t CountDown);

// CBTN: the counter restarts from the interval; the label follows at the next tick.
void CBTNClick(TCountdownView& View);
// One timer tick: lowers the counter, changes the wallpaper when it reaches 0, shows the time
// left. An error of the change leaves the timer disabled and the counter at 0.
// With a schedule, a time of day also changes it, and a change that falls due while held is
// made once when the hold ends; while held the label says why.
void TimerTimer(TCountdownView& View);

// ActionF and Stopping: toggle the pause.
void ActionFClick(TCountdownView& View);
void StoppingClick(TCountdownView& View);
// The commands "/pause" and "/resume": each only sets its state. Resume starts the countdown
// whenever it stands, also after a failed change left it stopped without the pause mark.
void Pause(TCountdownView& View);
void Resume(TCountdownView& View);
// The start of the countdown when the window is created: reset, one tick, and the timer
// enabled unless the saved state is paused.
void StartCountdown(TCountdownView& View);

} // namespace lv
