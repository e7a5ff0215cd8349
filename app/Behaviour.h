#pragma once
// The settings of the page "動作" ("Behaviour"): how the program lives beside the user's other
// programs. They live in section "Extended" beside the fourth page's, and each default keeps the
// original behaviour (off, empty).
#include <cstdint>
#include <vector>

namespace lv {

// Times of day at which a change is made every day; more are not kept.
inline constexpr int MaxTimesOfDay = 24;

struct TBehaviourSettings {
    // The system's hotkey control's value (virtual key in the low byte, HOTKEYF_* flags in the
    // high byte); 0 for none. "HotkeyNext", "HotkeyPrevious", "HotkeyPause".
    std::uint16_t HotkeyNext = 0;
    std::uint16_t HotkeyPrevious = 0;
    std::uint16_t HotkeyPause = 0;
    // Hold the countdown while a full-screen program is in front, on battery, while locked.
    // "HoldFullScreen", "HoldOnBattery", "HoldLocked".
    bool HoldFullScreen = false;
    bool HoldOnBattery = false;
    bool HoldLocked = false;
    // "Times": minutes after local midnight (0..1439), ascending, no repeats, at most
    // MaxTimesOfDay; stored as "HH:MM" texts joined by ",".
    std::vector<int> Times;
    // "TimesAndInterval": with times given, the interval's countdown runs beside them; unticked,
    // only the times change the wallpaper.
    bool TimesAndInterval = true;
    // "MatchOrientation": with a picture per monitor, prefer one of the monitor's orientation.
    bool MatchOrientation = false;
};

} // namespace lv
