/*
 * Checks that settings survive the trip between a window and the store, using an in-memory
 * registry and a fake window instead of the real ones. Tests seed the store with Put or with a
 * SaveSettings call, load it into a new FakeWindow, then compare the window's fields, or read the
 * stored text back with Stored. The test framework builds the fixture anew for each test, so tests
 * share no registry; within a test, values stay from one loop pass to the next and must be
 * overwritten. The set of existing files is simulated too, so no picture is needed on disk.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeWindow.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"

namespace {

const std::string Store = lv::StoreKey;

class SettingsTest : public testing::Test {
protected:
    sys::TMemoryRegistry Reg;
    // Root comes from Reg, so it has to be declared after it: members are built in this order and
    // destroyed in reverse, which ends the key before its registry.
    std::unique_ptr<sys::TRegKey> Root = Reg.Root();
    std::set<std::string> Files{"C:\\a.bmp", "C:\\b.jpg", "C:\\c.bmp", "C:\\d.bmp"};
    // The lambda looks at Files at call time through this, so a test can add a path after the
    // fixture is built and the next load sees it. The match is exact, letter case included.
    lv::TFileExists Exists = [this](const std::string& n) { return Files.count(n) > 0; };

    // The zero is appended by hand because the store holds a string value's raw bytes, terminator
    // included; Stored insists on finding it.
    void Put(const std::string& section, const std::string& name, const std::string& text) {
        Reg.SetValue(Store + "\\" + section, name, sys::regSz, text + '\0');
    }
    // A missing value gives a marker text, so a comparison fails with something readable. A wrong
    // type or a lost terminator is reported under the value's name without ending the test.
    std::string Stored(const std::string& section, const std::string& name) {
        sys::TRegData d;
        if (!Reg.GetValue(Store + "\\" + section, name, d)) return "<missing>";
        EXPECT_EQ(d.Type, sys::regSz) << name;
        EXPECT_EQ(d.Bytes.back(), '\0') << name;
        return d.Bytes.substr(0, d.Bytes.size() - 1);
    }
    // An exception from LoadSettings would take the window with it, so tests that look at a window
    // after a failed load build their own. Each call starts from a new window, which keeps earlier
    // loads out of the result.
    FakeWindow Loaded() {
        FakeWindow w(*Root);
        lv::LoadSettings(*Root, w, Exists);
        return w;
    }
};

TEST_F(SettingsTest, FirstStartCreatesTheKeyAndKeepsTheDesignedDefaults) {
    FakeWindow w = Loaded();
    EXPECT_TRUE(Reg.KeyExists(Store));
    EXPECT_EQ(w.Top, 100);
    EXPECT_EQ(w.Left, 200);
    EXPECT_FALSE(w.IsDir);
    EXPECT_TRUE(w.List.empty());
    EXPECT_EQ(w.Interval, 10);
    EXPECT_EQ(w.Modes, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(w.LastWall, "*unknown*");
    EXPECT_EQ(w.FWidth, 1280);
    EXPECT_EQ(w.FHeight, 1024);
    EXPECT_EQ(w.FWidthMax, 1280);
    EXPECT_EQ(w.FHeightMax, 1024);
    EXPECT_EQ(w.Page, 1); // the basic page, not the designed file page
    // With nothing stored, loading must not run the click handlers, since the one for the modes
    // erases the history.
    EXPECT_EQ(w.IsDirClicks + w.RRandomClicks, 0);
}

TEST_F(SettingsTest, SaveWritesEveryValueAsTextAndLoadRestoresIt) {
    FakeWindow a(*Root);
    a.Top = -20;
    a.Left = 300;
    a.SetIsDir(true);
    a.DirName = "D:\\表";
    a.List = {"C:\\a.bmp", "C:\\b.jpg"};
    a.Interval = 32767;
    // SetMode also switches off the mode that was on: the default RRandom is expected as "0"
    // below.
    a.SetMode(FakeWindow::mRandom2, true);
    a.LastWall = "C:\\b.jpg";
    a.More256 = a.IconBoot = a.Paused = true;
    a.FWidth = 800;
    a.FHeight = 600;
    a.Page = 3;
    lv::SaveSettings(*Root, a);

    // The texts are spelled out, not just read back by LoadSettings, so an error that saving and
    // loading share cannot cancel itself out. They also pin the stored names that differ from the
    // fields: Paused is kept as Action, ForceSize as Sized and Page as ActivePage.
    struct Value {
        const char *section, *name, *text;
    } expected[] = {{"Window", "Top", "-20"},
                    {"Window", "Left", "300"},
                    {"File", "IsDir", "1"},
                    {"File", "DirName", "D:\\表"},
                    {"List", "List0", "C:\\a.bmp"},
                    {"List", "List1", "C:\\b.jpg"},
                    {"List", "ListCount", "2"},
                    {"Grobal", "Interval", "32767"},
                    {"Grobal", "RRandom", "0"},
                    {"Grobal", "RRandom2", "1"},
                    {"Grobal", "RUp", "0"},
                    {"Grobal", "RDown", "0"},
                    {"Grobal", "LastWall", "C:\\b.jpg"},
                    {"Grobal", "IconBoot", "1"},
                    {"Grobal", "More256", "1"},
                    {"Grobal", "Sized", "0"},
                    {"Grobal", "Action", "1"},
                    {"Grobal", "FWidth", "800"},
                    {"Grobal", "FHeight", "600"},
                    {"Grobal", "ActivePage", "3"}};
    for (const Value& e : expected) EXPECT_EQ(Stored(e.section, e.name), e.text) << e.name;

    FakeWindow b = Loaded();
    EXPECT_EQ(b.Top, -20);
    EXPECT_EQ(b.Left, 300);
    EXPECT_TRUE(b.IsDir);
    EXPECT_EQ(b.IsDirClicks, 1); // ticking IsDir while loading runs its click handler
    EXPECT_EQ(b.DirName, a.DirName);
    EXPECT_EQ(b.List, a.List);
    EXPECT_EQ(b.Interval, 32767);
    EXPECT_EQ(b.Modes, a.Modes);
    EXPECT_EQ(b.LastWall, "C:\\b.jpg");
    EXPECT_TRUE(b.More256 && b.IconBoot && b.Paused);
    EXPECT_FALSE(b.ForceSize);
    EXPECT_EQ(b.FWidth, 800);
    EXPECT_EQ(b.FHeight, 600);
    EXPECT_EQ(b.Page, 3);
    EXPECT_EQ(b.FWidthMax, 1280); // the maxima follow the screen, after the positions
}

// The size fields' range holds the largest monitor's size, and never less than the primary's.
TEST_F(SettingsTest, TheSizeRangeHoldsEveryMonitor) {
    // Width and height are decided separately. With 3840 by 900 the width limit grows to 3840,
    // while the height limit stays at the primary's 1024.
    const struct {
        int widest, tallest, maxW, maxH;
    } cases[] = {{2560, 1440, 2560, 1440}, {1024, 768, 1280, 1024}, {3840, 900, 3840, 1024}};
    for (const auto& c : cases) {
        // In the second case 2560 lies above the limit of 1280, and it must still load unchanged:
        // the range does not clip a stored size.
        Put("Grobal", "FWidth", "2560");
        FakeWindow w(*Root);
        w.WidestW = c.widest;
        w.TallestH = c.tallest;
        lv::LoadSettings(*Root, w, Exists);
        EXPECT_EQ(w.FWidthMax, c.maxW) << c.widest;
        EXPECT_EQ(w.FHeightMax, c.maxH) << c.tallest;
        EXPECT_EQ(w.FWidth, 2560);
    }
}

TEST_F(SettingsTest, LoadingAModeButtonErasesTheHistoryExceptForTheNoRepeatMode) {
    struct Case {
        const char* saved; // the one mode saved as true
        FakeWindow::Mode mode;
        // A new window already has RRandom on, so loading that mode changes nothing and no handler
        // runs. RUp and RDown do run it once, and the history goes.
        bool historyKept;
    } cases[] = {{"RRandom", FakeWindow::mRandom, true},
                 {"RRandom2", FakeWindow::mRandom2, true},
                 {"RUp", FakeWindow::mUp, false},
                 {"RDown", FakeWindow::mDown, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // The four modes are rewritten on each pass, because the "1" of the previous case would
        // otherwise still be stored. The history is put back for the same reason: an earlier case
        // may have erased it.
        for (const char* m : {"RRandom", "RRandom2", "RUp", "RDown"})
            Put("Grobal", m, std::string(m) == c.saved ? "1" : "0");
        Put("History", "C:\\a.bmp", "1");
        FakeWindow w = Loaded();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w.Modes[i], i == c.mode) << i;
        EXPECT_EQ(Reg.KeyExists(Store + "\\History"), c.historyKept);
        EXPECT_EQ(w.RRandomClicks, c.historyKept ? 0 : 1);
    }
}

TEST_F(SettingsTest, ListEntriesAreReadUpToTheCountAndDroppedWhenGoneOrMissing) {
    Put("List", "List0", "C:\\a.bmp");
    Put("List", "List1", "C:\\gone.bmp"); // file deleted since
    Put("List", "List2", "(no empty)");   // the default text is never an entry
    // List3 missing
    Put("List", "list4", "C:\\b.jpg");  // names compare without case
    Put("List", "List5", "C:\\c.bmp");  // beyond the count
    Put("List", "List04", "C:\\d.bmp"); // not a name the count reaches
    // The default text now counts as an existing file, so the entry can only be dropped by
    // comparing the text, not by the file check.
    Files.insert("(no empty)");
    struct Case {
        const char* count;
        // A count of 5 reaches List0 to List4, of which List0 and list4 survive; 6 adds List5.
        // Zero, negative and unreadable counts give an empty list.
        std::vector<std::string> expected;
    } cases[] = {{"5", {"C:\\a.bmp", "C:\\b.jpg"}},
                 {"6", {"C:\\a.bmp", "C:\\b.jpg", "C:\\c.bmp"}},
                 {"-1", {}},
                 {"0", {}},
                 {"-5", {}},
                 {"junk", {}}};
    for (const Case& c : cases) {
        Put("List", "ListCount", c.count);
        EXPECT_EQ(Loaded().List, c.expected) << c.count;
    }
}

TEST_F(SettingsTest, NoListCountReadsNoEntries) {
    Put("List", "List0", "C:\\a.bmp");
    EXPECT_TRUE(Loaded().List.empty());
}

TEST_F(SettingsTest, AHugeListCountReadsOnlyTheValuesThatExist) {
    Put("List", "ListCount", "2000000000");
    Put("List", "List0", "C:\\a.bmp");
    Put("List", "List1", "C:\\b.jpg");
    // With a count of 2000000000 the last index is 1999999999, so this entry belongs to the list
    // and the next one lies just past it.
    Put("List", "List1999999999", "C:\\c.bmp");
    Put("List", "List2000000000", "C:\\d.bmp");
    const std::size_t before = Reg.ValueReads();
    FakeWindow w = Loaded();
    EXPECT_EQ(w.List, (std::vector<std::string>{"C:\\a.bmp", "C:\\b.jpg", "C:\\c.bmp"}));
    // The limit covers the reads of the whole load. Asking for each name up to the count would
    // take two billion, so the load has to start from the names that are there.
    EXPECT_LT(Reg.ValueReads() - before, 60u);
}

TEST_F(SettingsTest, ShrinkingTheListLeavesTheOldTailUnread) {
    FakeWindow a(*Root);
    // The first save writes List0 to List4, the second just List0 and List1. The old tail stays in
    // the store, and the count alone keeps it out of the list.
    a.List = {"C:\\a.bmp", "C:\\b.jpg", "C:\\c.bmp", "C:\\d.bmp", "C:\\a.bmp"};
    lv::SaveSettings(*Root, a);
    a.List = {"C:\\d.bmp", "C:\\c.bmp"};
    lv::SaveSettings(*Root, a);
    EXPECT_EQ(Stored("List", "ListCount"), "2");
    EXPECT_EQ(Stored("List", "List4"), "C:\\a.bmp");
    EXPECT_EQ(Loaded().List, a.List);
}

TEST_F(SettingsTest, NumbersKeepTheirLow16BitsAndBadOnesTheirDefaults) {
    struct Case {
        const char* text;
        // 65546 is 65536 + 10 and so becomes 10; 32768 becomes -32768. As 10 is also the default
        // interval, the width tells the two apart: it becomes 10 for 65546 but 1280 for "abc".
        std::int16_t interval; // the up-down positions are 16 bits wide
    } cases[] = {{"65546", 10}, {"-1", -1}, {"32768", -32768}, {"abc", 10}, {"", 10}};
    for (const Case& c : cases) {
        Put("Grobal", "Interval", c.text);
        Put("Grobal", "FWidth", c.text);
        FakeWindow w = Loaded();
        EXPECT_EQ(w.Interval, c.interval) << c.text;
        EXPECT_EQ(w.FWidth, std::string(c.text) == "abc" || !*c.text ? 1280 : c.interval);
    }
    const std::pair<const char*, int> pages[] = {
        {"0", 2}, {"4", 2}, {"-1", 2}, // the designed page stays
        {"x", 1}, {"3", 3},            // junk reads as the default, the basic page
    };
    for (const auto& [text, page] : pages) {
        Put("Grobal", "ActivePage", text);
        EXPECT_EQ(Loaded().Page, page) << text;
    }
}

TEST_F(SettingsTest, AValueOfAnotherTypeIsReportedAndTheRestStillLoadsAndIsSaved) {
    Put("Window", "Top", "7");
    Put("List", "ListCount", "2");
    Put("List", "List0", "C:\\a.bmp");
    Put("List", "List1", "C:\\c.bmp");
    for (auto [name, text] : {std::pair<const char*, const char*>{"More256", "1"},
                              {"Sized", "1"},
                              {"FWidth", "400"},
                              {"LastWall", "C:\\w.bmp"},
                              {"RRandom2", "1"}})
        Put("Grobal", name, text);
    Put("History", "x", "1");
    // The length is given because the bytes contain zeros. They would make 15 as a number, so the
    // interval of 10 expected later shows that the default was used.
    Reg.SetValue(Store + "\\Grobal", "Interval", sys::regDWord, std::string("\x0F\0\0\0", 4));
    Reg.SetValue(Store + "\\Grobal", "Action", sys::regBinary, "\x01");
    FakeWindow w(*Root);
    try {
        lv::LoadSettings(*Root, w, Exists);
        // Records the failure without leaving the test, so the checks on the loaded window still
        // run.
        ADD_FAILURE() << "nothing raised";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Interval'"); // the first one
    }
    // Everything else is loaded; the bad values read as their defaults.
    EXPECT_EQ(w.Top, 7);
    EXPECT_EQ(w.List, (std::vector<std::string>{"C:\\a.bmp", "C:\\c.bmp"}));
    EXPECT_EQ(w.Interval, 10);
    EXPECT_FALSE(w.Paused);
    EXPECT_TRUE(w.Modes[FakeWindow::mRandom2]);
    EXPECT_TRUE(w.More256);
    EXPECT_TRUE(w.ForceSize);
    EXPECT_EQ(w.FWidth, 400);
    EXPECT_EQ(w.LastWall, "C:\\w.bmp");
    EXPECT_EQ(w.FWidthMax, 1280);
    // RRandom2 was loaded from the store, and switching to it must not erase the history.
    EXPECT_TRUE(Reg.KeyExists(Store + "\\History"));

    // The close keeps what the user had and writes the bad values back as text.
    lv::SaveSettings(*Root, w);
    EXPECT_EQ(Stored("Grobal", "More256"), "1");
    EXPECT_EQ(Stored("Grobal", "Sized"), "1");
    EXPECT_EQ(Stored("Grobal", "FWidth"), "400");
    EXPECT_EQ(Stored("Grobal", "LastWall"), "C:\\w.bmp");
    EXPECT_EQ(Stored("List", "ListCount"), "2");
    EXPECT_EQ(Stored("Grobal", "Interval"), "10");
    EXPECT_EQ(Stored("Grobal", "Action"), "0");
    // This load must not throw: the save has replaced both values of the wrong type with strings.
    FakeWindow again = Loaded();
    EXPECT_EQ(again.FWidth, 400);
}

TEST_F(SettingsTest, AValueOrSectionThatCannotBeReadGivesItsDefault) {
    Put("Window", "Top", "7");
    Put("File", "IsDir", "1");
    Put("List", "ListCount", "1");
    Put("List", "List0", "C:\\a.bmp");
    Put("Grobal", "Interval", "25");
    Put("Grobal", "More256", "1");
    Reg.DenyReads(Store + "\\Window");
    Reg.DenyReads(Store + "\\List");
    // With a name, one value is refused; with the key alone, the whole section is. Unlike a wrong
    // type, a refused read raises nothing.
    Reg.DenyReads(Store + "\\Grobal", "Interval");
    FakeWindow w(*Root);
    EXPECT_NO_THROW(lv::LoadSettings(*Root, w, Exists));
    EXPECT_EQ(w.Top, 100);
    EXPECT_TRUE(w.List.empty());
    EXPECT_EQ(w.Interval, 10);
    // The readable values around them load as usual.
    EXPECT_TRUE(w.IsDir);
    EXPECT_TRUE(w.More256);

    Reg.DenyReads(lv::ViewerKey);
    EXPECT_EQ(lv::ReadViewerPluginPath(*Root), "");
    TRegIniFile store(*Root, lv::StoreKey);
    Reg.DenyReads(Store + "\\History", "C:\\x.bmp");
    // The refusal concerns reads, so the value can still be written; the picture then counts as
    // not shown.
    Put("History", "C:\\x.bmp", "1");
    EXPECT_FALSE(lv::IsShown(store, "C:\\x.bmp"));
}

TEST_F(SettingsTest, HistoryOperationsAndTheModeButtonsErase) {
    {
        TRegIniFile store(*Root, lv::StoreKey);
        EXPECT_FALSE(lv::IsShown(store, "C:\\a.bmp"));
        lv::MarkShown(store, "C:\\a.bmp");
        EXPECT_TRUE(lv::IsShown(store, "c:\\A.BMP")); // one picture, whatever the case
        // The value decides, not its presence: a stored "0" means not shown.
        Put("History", "C:\\zero.bmp", "0");
        EXPECT_FALSE(lv::IsShown(store, "C:\\zero.bmp"));
    }
    EXPECT_EQ(Stored("History", "C:\\a.bmp"), "1");
    lv::RRandomClick(*Root);
    EXPECT_FALSE(Reg.KeyExists(Store + "\\History"));
    // The section is already gone here, and erasing it again must do no harm.
    EXPECT_NO_THROW(lv::RRandomClick(*Root));
}

TEST_F(SettingsTest, ViewerPluginPathIsReadWithoutCreatingTheKey) {
    EXPECT_EQ(lv::ReadViewerPluginPath(*Root), "");
    EXPECT_FALSE(Reg.KeyExists(lv::ViewerKey));
    // Eleven bytes: nine of text, the zero written out and the literal's own. The path comes back
    // without either zero.
    Reg.SetValue(lv::ViewerKey, "Path", sys::regSz, std::string("C:\\Susie\\\0", 11));
    EXPECT_EQ(lv::ReadViewerPluginPath(*Root), "C:\\Susie\\");
}

} // namespace
