#pragma once
// The settings of the page "動作" ("Behaviour"): how the program lives beside the user's other
// programs. They live in section "Extended" beside the fourth page's, and each default keeps the
// original behaviour (off, empty).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/Registry.h"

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
    friend bool operator==(const TBehaviourSettings&, const TBehaviourSettings&) = default;
};

// Reads the page's values from section "Extended". A missing value, or one of the wrong kind,
// gives its default: the page is newer than the store's error report, and the next save writes
// the right kind. A hotkey that is no valid key is dropped; "Times" keeps its valid entries.
TBehaviourSettings LoadBehaviourSettings(sys::TRegKey& Root);
void SaveBehaviourSettings(sys::TRegKey& Root, const TBehaviourSettings& Settings);

// The hotkey control's value: a key in the low byte and HOTKEYF_SHIFT (1), HOTKEYF_CONTROL (2),
// HOTKEYF_ALT (4) and HOTKEYF_EXT (8) in the high byte. Valid: a key that is not a mouse button
// or a modifier alone, with no other flags.
bool IsValidHotkey(std::uint32_t Value);
// RegisterHotKey's modifiers for a valid value: MOD_ALT (1), MOD_CONTROL (2), MOD_SHIFT (4).
unsigned HotkeyModifiers(std::uint16_t Value);
inline unsigned HotkeyKey(std::uint16_t Value) {
    return Value & 0xFFu;
}

// The times of day in a text such as "7:30, 12:00,18:45": entries apart by commas, semicolons
// or blanks, each H:MM or HH:MM of 00:00..23:59.
struct TTimesOfDay {
    std::vector<int> Times;       // minutes after midnight, ascending, each once
    std::vector<std::string> Bad; // entries that are no time, as written
    bool TooMany = false;         // more than MaxTimesOfDay valid entries: the first are kept
};
TTimesOfDay ParseTimesOfDay(const std::string& Text);
// "07:30, 12:00"
std::string FormatTimesOfDay(const std::vector<int>& Times);

// Start with Windows: the value "Lorvandel" of the current user's Run key holds the program's
// full path in quotes.
inline constexpr const char* RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* RunValueName = "Lorvandel";
// Longer values are no path of ours (a path holds at most 32767 characters).
inline constexpr std::size_t MaxRunValue = 32767 + 2;
std::string RunCommandFor(const std::string& ExePath);
// Whether Value starts this program: its path, quoted or not, compared without letter case.
bool RunValueIsOurs(const std::string& Value, const std::string& ExePath);
// Whether Value starts a "Lorvandel.exe" other than ExePath: the program was moved.
bool RunValueNamesMovedProgram(const std::string& Value, const std::string& ExePath);

} // namespace lv
