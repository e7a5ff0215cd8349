/*
 * Turns the page's settings into registry values and back, and parses the small formats they use:
 * hotkey words, lists of times and Run values. Loading puts hotkeys and times through the same
 * checks that are public here, so a damaged store yields usable settings instead of an error.
 * Saving writes what it is given, unchecked. The Run functions only build and compare text; none
 * of them touches the registry. Nothing is kept between calls.
 */
#include "app/Behaviour.h"

#include <algorithm>
#include <cstdio>

#include "app/Extended.h"
#include "app/Settings.h"
#include "sys/AnsiText.h"
#include "toolkit/Registry.h"

namespace lv {

namespace {

// The unsigned cast lets one upper limit also refuse negatives: -1 becomes 0xFFFFFFFF and gives 0.
// A stored 0 fails the check too and comes back as 0, meaning none.
std::uint16_t ReadHotkey(TRegIniFile& Store, const char* Name) {
    const int v = ReadExtendedInteger(Store, Name, 0);
    return IsValidHotkey(static_cast<std::uint32_t>(v)) ? static_cast<std::uint16_t>(v) : 0;
}

// Paths compare as the file system does for the program's own name: ASCII letters folded.
bool SameText(const std::string& A, const std::string& B) {
    return sys::AsciiLower(A) == sys::AsciiLower(B);
}

// The program's path in a Run value: the quoted part, or the whole text unquoted.
std::string RunValuePath(const std::string& Value) {
    // A blank value or an unclosed quote gives an empty path. Arguments after a closing quote are
    // dropped, but those of an unquoted value stay in the result, so it will not equal a bare
    // path.
    std::size_t b = Value.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    if (Value[b] == '"') {
        const std::size_t e = Value.find('"', b + 1);
        return e == std::string::npos ? std::string() : Value.substr(b + 1, e - b - 1);
    }
    std::size_t e = Value.find_last_not_of(" \t");
    return Value.substr(b, e - b + 1);
}

// The minutes of "H:MM" or "HH:MM", or -1.
int ParseTime(const std::string& T) {
    const std::size_t colon = T.find(':');
    // Exactly two characters must follow the colon: "7:30" has it at 1 and size 4, while "7:5" is
    // refused. With the digit check below, this keeps std::stoi from throwing.
    if (colon == std::string::npos || colon == 0 || colon > 2 || T.size() != colon + 3) return -1;
    for (std::size_t i = 0; i < T.size(); ++i)
        if (i != colon && (T[i] < '0' || T[i] > '9')) return -1;
    const int h = std::stoi(T.substr(0, colon));
    const int m = std::stoi(T.substr(colon + 1));
    return h < 24 && m < 60 ? h * 60 + m : -1;
}

} // namespace

TBehaviourSettings LoadBehaviourSettings(sys::TRegKey& Root) {
    TRegIniFile store(Root, StoreKey);
    TBehaviourSettings s;
    // Defaults come from the members' initial values, so they are stated only in the struct.
    const auto flag = [&](const char* Name, bool Default) {
        return ReadExtendedBool(store, Name, Default);
    };
    s.HotkeyNext = ReadHotkey(store, "HotkeyNext");
    s.HotkeyPrevious = ReadHotkey(store, "HotkeyPrevious");
    s.HotkeyPause = ReadHotkey(store, "HotkeyPause");
    s.HoldFullScreen = flag("HoldFullScreen", s.HoldFullScreen);
    s.HoldOnBattery = flag("HoldOnBattery", s.HoldOnBattery);
    s.HoldLocked = flag("HoldLocked", s.HoldLocked);
    s.Times = ParseTimesOfDay(ReadExtendedString(store, "Times", "")).Times;
    s.TimesAndInterval = flag("TimesAndInterval", s.TimesAndInterval);
    s.MatchOrientation = flag("MatchOrientation", s.MatchOrientation);
    return s;
}

void SaveBehaviourSettings(sys::TRegKey& Root, const TBehaviourSettings& Settings) {
    TRegIniFile store(Root, StoreKey);
    store.WriteInteger(ExtendedSection, "HotkeyNext", Settings.HotkeyNext);
    store.WriteInteger(ExtendedSection, "HotkeyPrevious", Settings.HotkeyPrevious);
    store.WriteInteger(ExtendedSection, "HotkeyPause", Settings.HotkeyPause);
    store.WriteBool(ExtendedSection, "HoldFullScreen", Settings.HoldFullScreen);
    store.WriteBool(ExtendedSection, "HoldOnBattery", Settings.HoldOnBattery);
    store.WriteBool(ExtendedSection, "HoldLocked", Settings.HoldLocked);
    store.WriteString(ExtendedSection, "Times", FormatTimesOfDay(Settings.Times));
    store.WriteBool(ExtendedSection, "TimesAndInterval", Settings.TimesAndInterval);
    store.WriteBool(ExtendedSection, "MatchOrientation", Settings.MatchOrientation);
}

bool IsValidHotkey(std::uint32_t Value) {
    // A flag above the low four bits refuses the value: 0x0241 passes, 0x1041 does not.
    if (Value > 0xFFFF || (Value >> 8) & ~0x0Fu) return false;
    const unsigned key = Value & 0xFF;
    // Mouse buttons, Shift, Ctrl, Alt and the Windows keys on their own, and the reserved 0xFF.
    if (key < 0x08 || (key >= 0x10 && key <= 0x12) || key == 0x5B || key == 0x5C ||
        (key >= 0xA0 && key <= 0xA5) || key == 0xFF)
        return false;
    return true;
}

unsigned HotkeyModifiers(std::uint16_t Value) {
    const unsigned f = Value >> 8;
    // Shift and Alt trade places between the two layouts: 0x0341 (Shift and Ctrl) gives 4 | 2 = 6.
    // The extended-key flag is dropped.
    return ((f & 1) ? 4u : 0u) | ((f & 2) ? 2u : 0u) | ((f & 4) ? 1u : 0u);
}

TTimesOfDay ParseTimesOfDay(const std::string& Text) {
    TTimesOfDay r;
    std::size_t at = 0;
    while (at < Text.size()) {
        const std::size_t b = Text.find_first_not_of(",; \t\r\n", at);
        if (b == std::string::npos) break;
        std::size_t e = Text.find_first_of(",; \t\r\n", b);
        if (e == std::string::npos) e = Text.size();
        const std::string entry = Text.substr(b, e - b);
        at = e;
        const int t = ParseTime(entry);
        if (t < 0) {
            r.Bad.push_back(entry);
        } else if (std::find(r.Times.begin(), r.Times.end(), t) == r.Times.end()) {
            // Repeats of a kept time never reach this limit. The times kept are the first in the
            // text, not the earliest in the day, because sorting comes last.
            if (r.Times.size() < static_cast<std::size_t>(MaxTimesOfDay))
                r.Times.push_back(t);
            else
                r.TooMany = true;
        }
    }
    std::sort(r.Times.begin(), r.Times.end());
    return r;
}

std::string FormatTimesOfDay(const std::vector<int>& Times) {
    std::string s;
    for (int t : Times) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d:%02d", t / 60 % 24, t % 60);
        // ParseTimesOfDay takes both comma and blank as separators, so this text reads back.
        if (!s.empty()) s += ", ";
        s += buf;
    }
    return s;
}

std::string RunCommandFor(const std::string& ExePath) {
    return "\"" + ExePath + "\"";
}

bool RunValueIsOurs(const std::string& Value, const std::string& ExePath) {
    // Without the test for an empty ExePath, a blank value would match it, both paths being empty.
    return Value.size() <= MaxRunValue && !ExePath.empty() &&
           SameText(RunValuePath(Value), ExePath);
}

bool RunValueNamesMovedProgram(const std::string& Value, const std::string& ExePath) {
    if (Value.size() > MaxRunValue) return false;
    const std::string path = RunValuePath(Value);
    const std::size_t slash = path.find_last_of("\\/");
    // A bare file name without a folder does not count as a moved program.
    if (slash == std::string::npos) return false;
    return SameText(path.substr(slash + 1), "Lorvandel.exe") && !SameText(path, ExePath);
}

} // namespace lv
