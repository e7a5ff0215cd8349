/*
 * Checks how the behaviour settings and the program's autostart command are read from and written
 * as text, using an in-memory registry in place of the system's. The settings tests write raw
 * values or save a whole struct, load it back through a registry root, and compare either the
 * loaded fields or the stored bytes. The hotkey, time list and run command tests mostly call the
 * parsing functions directly with tables of inputs. Each test builds its own registry, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Behaviour.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"

namespace {

const std::string Section = std::string(lv::StoreKey) + "\\Extended";

// Gives "?" for a value that is missing, not text or without bytes, so a failed lookup can't pass
// for stored empty text. The last byte is dropped unchecked, as it is taken to be the terminating
// null.
std::string Stored(sys::TMemoryRegistry& Reg, const char* Name) {
    sys::TRegData d;
    if (!Reg.GetValue(Section, Name, d) || d.Type != sys::regSz || d.Bytes.empty()) return "?";
    return d.Bytes.substr(0, d.Bytes.size() - 1);
}

// Adds the terminating null that Stored cuts off again.
void Put(sys::TMemoryRegistry& Reg, const char* Name, const std::string& Text) {
    Reg.SetValue(Section, Name, sys::regSz, Text + '\0');
}

TEST(BehaviourSettings, DefaultsWhenMissingAndEveryValueRoundTripsAsText) {
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    EXPECT_EQ(lv::LoadBehaviourSettings(*root), lv::TBehaviourSettings{});
    EXPECT_TRUE(lv::TBehaviourSettings{}.TimesAndInterval);

    lv::TBehaviourSettings s;
    // The low byte is the key code and the high byte the modifier flags: 0x0670 is key 0x70 with
    // flags 2 + 4, stored as decimal 1648.
    s.HotkeyNext = 0x0670;     // Ctrl+Alt+F1
    s.HotkeyPrevious = 0x0341; // Ctrl+Shift+A
    s.HotkeyPause = 0x0013;    // Pause alone
    s.HoldFullScreen = s.HoldOnBattery = s.HoldLocked = true;
    // Times are minutes since midnight, here with both ends of the range, 0 and 1439.
    s.Times = {0, 7 * 60 + 5, 23 * 60 + 59};
    s.TimesAndInterval = false;
    s.MatchOrientation = true;
    lv::SaveBehaviourSettings(*root, s);
    const std::pair<const char*, const char*> stored[] = {
        {"HotkeyNext", "1648"},           {"HotkeyPrevious", "833"}, {"HotkeyPause", "19"},
        {"HoldFullScreen", "1"},          {"HoldOnBattery", "1"},    {"HoldLocked", "1"},
        {"Times", "00:00, 07:05, 23:59"}, {"TimesAndInterval", "0"}, {"MatchOrientation", "1"}};
    for (const auto& [name, text] : stored) EXPECT_EQ(Stored(reg, name), text) << name;
    EXPECT_EQ(lv::LoadBehaviourSettings(*root), s);
}

TEST(BehaviourSettings, AValueOfTheWrongKindIsItsDefaultAndCostsNoOther) {
    sys::TMemoryRegistry reg;
    Put(reg, "HoldLocked", "1");
    Put(reg, "Times", "08:00");
    reg.SetValue(Section, "HoldOnBattery", sys::regDWord, std::string(4, '\1'));
    reg.SetValue(Section, "HotkeyNext", sys::regBinary, "\x70\x06");
    // The default is true, so reading this zero as a number would show up as false.
    reg.SetValue(Section, "TimesAndInterval", sys::regDWord, std::string(4, '\0'));
    auto root = reg.Root();
    const lv::TBehaviourSettings s = lv::LoadBehaviourSettings(*root);
    EXPECT_FALSE(s.HoldOnBattery);
    EXPECT_EQ(s.HotkeyNext, 0);
    EXPECT_TRUE(s.TimesAndInterval);
    EXPECT_TRUE(s.HoldLocked);
    EXPECT_EQ(s.Times, std::vector<int>{8 * 60});
    // The next save writes the right kind.
    lv::SaveBehaviourSettings(*root, s);
    EXPECT_EQ(Stored(reg, "HoldOnBattery"), "0");
    EXPECT_EQ(Stored(reg, "HotkeyNext"), "0");
}

TEST(BehaviourSettings, AStoredHotkeyThatIsNoKeyIsDropped) {
    // The numbers are decimal forms of flags and key: 4208 is 0x1070, flag 0x10 on key 0x70, and
    // 1552 is 0x0610, whose key is itself a modifier.
    const struct {
        const char* Text;
        std::uint16_t Expected;
    } cases[] = {
        {"1648", 0x0670}, // Ctrl+Alt+F1
        {"19", 0x0013},   // Pause
        {"0", 0},         {"-1", 0},   {"65536", 0},
        {"text", 0},      {"4096", 0}, // a flag the control never sets, no key
        {"4208", 0},                   // F1 with a flag the control never sets
        {"1552", 0},                   // Ctrl+Alt+Shift alone (VK_SHIFT)
        {"513", 0},                    // Ctrl + the left mouse button
        {"1627", 0},                   // Ctrl+Alt + the Windows key
        {"1791", 0},                   // Ctrl+Alt + 0xFF
    };
    for (const auto& c : cases) {
        sys::TMemoryRegistry reg;
        Put(reg, "HotkeyPause", c.Text);
        auto root = reg.Root();
        EXPECT_EQ(lv::LoadBehaviourSettings(*root).HotkeyPause, c.Expected) << c.Text;
    }
}

// Shift and Alt have swapped values in the two sets, so merely moving the high byte down would be
// right for Control alone.
TEST(BehaviourSettings, HotkeyFlagsBecomeTheSystemsModifiers) {
    // HOTKEYF_SHIFT 1, _CONTROL 2, _ALT 4 -> MOD_SHIFT 4, MOD_CONTROL 2, MOD_ALT 1.
    EXPECT_EQ(lv::HotkeyModifiers(0x0141), 4u);
    EXPECT_EQ(lv::HotkeyModifiers(0x0241), 2u);
    EXPECT_EQ(lv::HotkeyModifiers(0x0441), 1u);
    EXPECT_EQ(lv::HotkeyModifiers(0x0F41), 7u); // the extended-key flag has no modifier
    EXPECT_EQ(lv::HotkeyKey(0x0F41), 0x41u);
}

TEST(BehaviourSettings, TimesKeepTheirValidEntriesSortedOnceAtMost24) {
    // Commas, semicolons and blanks all separate entries. An hour may have one digit but minutes
    // need two; duplicates and empty entries are dropped without counting as bad.
    const struct {
        const char* Text;
        const char* Times;
        std::size_t Bad;
    } cases[] = {
        {"", "", 0},
        {"7:30", "07:30", 0},
        {"18:45,07:30 ; 12:00", "07:30, 12:00, 18:45", 0},
        {"12:00, 12:00, 0:00", "00:00, 12:00", 0},
        {"25:99, 08:00, text, 24:00, 12:60, 1:5, 123:00, :30, 08:000", "08:00", 8},
        {"23:59,,, 00:00", "00:00, 23:59", 0},
        {"-1:00 +1:00 ０８:００", "", 3},
    };
    for (const auto& c : cases) {
        const lv::TTimesOfDay t = lv::ParseTimesOfDay(c.Text);
        EXPECT_EQ(lv::FormatTimesOfDay(t.Times), c.Times) << c.Text;
        EXPECT_EQ(t.Bad.size(), c.Bad) << c.Text;
        EXPECT_FALSE(t.TooMany) << c.Text;
    }
}

TEST(BehaviourSettings, ThousandsOfTimesKeepTheFirst24AndLoseNothingElse) {
    std::string text;
    for (int i = 3000; i > 0; --i) {
        const int t = i % 1440;
        // Minutes are written with two digits, as 125 gives "2:05"; "2:5" would be a bad entry.
        text += std::to_string(t / 60) + ":" + std::to_string(t % 60 / 10) +
                std::to_string(t % 10) + ",";
    }
    // Stands after the limit is long passed, so finding it in Bad shows that parsing goes on to
    // the end.
    text += "99:99";
    const lv::TTimesOfDay t = lv::ParseTimesOfDay(text);
    // Asserted, because the loop below indexes 24 entries.
    ASSERT_EQ(t.Times.size(), 24u);
    EXPECT_TRUE(t.TooMany);
    // The first 24 written, 3000 % 1440 = 120 (02:00) down to 97 (01:37), in ascending order.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(t.Times[i], 97 + i) << i;
    EXPECT_EQ(t.Bad, std::vector<std::string>{"99:99"});

    sys::TMemoryRegistry reg;
    Put(reg, "Times", text);
    Put(reg, "HoldLocked", "1");
    auto root = reg.Root();
    const lv::TBehaviourSettings s = lv::LoadBehaviourSettings(*root);
    EXPECT_EQ(s.Times, t.Times);
    EXPECT_TRUE(s.HoldLocked);
}

TEST(RunValue, OursIsThisPathQuotedOrNotAndAnotherLorvandelIsAMove) {
    const std::string own = "C:\\Program Files\\Lorvandel\\Lorvandel.exe";
    EXPECT_EQ(lv::RunCommandFor(own), "\"C:\\Program Files\\Lorvandel\\Lorvandel.exe\"");
    // Case is ignored and arguments may follow the closing quote. An unclosed quote, a bare file
    // name or a longer name with the same ending is neither ours nor moved.
    const struct {
        std::string Value;
        bool Ours, Moved;
    } cases[] = {
        {lv::RunCommandFor(own), true, false},
        {"\"c:\\program files\\lorvandel\\LORVANDEL.EXE\"", true, false},
        {"  \"C:\\Program Files\\Lorvandel\\Lorvandel.exe\" /next", true, false},
        {own, true, false},
        {"\"D:\\Old\\Lorvandel.exe\"", false, true},
        {"D:\\Old\\lorvandel.EXE", false, true},
        // A hostile command after the name of a Lorvandel elsewhere: replaced with ours.
        {"\"D:\\Old\\Lorvandel.exe\" & del /q C:\\*", false, true},
        {"", false, false},
        {"\"", false, false},
        {"\"C:\\Program Files\\Lorvandel\\Lorvandel.exe", false, false},
        {"Lorvandel.exe", false, false},
        {"\"C:\\Other\\Tool.exe\"", false, false},
        {"\"C:\\Other\\NotLorvandel.exe\"", false, false},
        {"\"" + std::string(40000, 'a') + "\\Lorvandel.exe\"", false, false},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters so that the 40000-character path can't flood a failure message.
        EXPECT_EQ(lv::RunValueIsOurs(c.Value, own), c.Ours) << c.Value.substr(0, 80);
        EXPECT_EQ(lv::RunValueNamesMovedProgram(c.Value, own), c.Moved) << c.Value.substr(0, 80);
    }
    // Two empty strings are equal, yet an empty value must not count as ours.
    EXPECT_FALSE(lv::RunValueIsOurs("", ""));
}

} // namespace
