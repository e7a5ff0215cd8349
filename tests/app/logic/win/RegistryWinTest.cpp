// The settings store on the system's registry: every value a REG_SZ with its terminating zero,
// names in any script, the values the design stored through the ANSI calls (Shift-JIS names)
// read back as the same names and the other way round, and the errors the registry gives. The
// raw access below is the design's own: the ANSI registry calls.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <windows.h>

#include "DesignSelection.h"
#include "FakeWindow.h"
#include "app/Selection.h"
#include "app/Settings.h"
#include "sys/File.h"
#include "sys/Registry.h"
#include "sys/Text.h"

namespace {

// Each test gets a key of its own below HKEY_CURRENT_USER that stands in for the user's root,
// so the tests leave the real settings alone and can run beside others.
class RegistryWin : public testing::Test {
protected:
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share this key and rely on SetUp and TearDown to empty it.
    std::string Base = "Software\\LorvandelTests\\" + std::to_string(GetCurrentProcessId());
    std::unique_ptr<sys::TRegKey> Root;
    // The raw helpers start at HKEY_CURRENT_USER and not at Root, so they need the full path. It
    // is built from Base, which therefore has to be declared first.
    std::string StorePath = Base + "\\" + lv::StoreKey;

    void SetUp() override {
        auto hkcu = sys::CurrentUserKey();
        // Clears what a run that broke off may have left under the same process id. The result is
        // ignored, since normally there is nothing to delete.
        RegDeleteTreeA(HKEY_CURRENT_USER, Base.c_str());
        ASSERT_EQ(hkcu->OpenKey(Base, true, false, Root), sys::regSuccess);
    }
    void TearDown() override {
        // The handle is closed first: Windows keeps a deleted key around until its last handle is
        // closed, and the next test uses the same path.
        Root.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, Base.c_str());
    }

    // The path is relative to Base, not to the store as in Raw and SetRaw, so callers put
    // lv::StoreKey in front. Opening never creates the key, which lets tests check that reading
    // left none behind.
    bool KeyExists(const std::string& sub) {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (Base + "\\" + sub).c_str(), 0, KEY_READ, &k) != 0)
            return false;
        RegCloseKey(k);
        return true;
    }
    // The raw value as the system keeps it.
    bool Raw(const std::string& section, const std::string& name, DWORD& type, std::string& bytes) {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (StorePath + "\\" + section).c_str(), 0, KEY_READ,
                          &k) != 0)
            return false;
        char buf[1024];
        // Goes in as the buffer's capacity and comes back as the number of bytes, the terminating
        // zero included. A value longer than the buffer makes the query fail, and the caller then
        // gets false and no bytes.
        DWORD size = sizeof buf;
        const LONG rc =
            RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(k);
        bytes.assign(buf, rc == 0 ? size : 0);
        return rc == 0;
    }
    // Writes the bytes exactly as given, so callers add the terminating zero of a string
    // themselves. Missing keys on the way are created. A failed assertion here leaves this helper
    // but not the test that called it.
    void SetRaw(const std::string& section, const std::string& name, DWORD type,
                const std::string& bytes) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (StorePath + "\\" + section).c_str(), 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  0);
        RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(k);
    }
    // Creates a real file, because these tests load with lv::FileExists and an entry without a
    // file would be dropped. The temporary directory comes with its closing backslash, so the leaf
    // is simply appended. Callers remove the file.
    static std::string TempFile(const std::string& leaf) {
        wchar_t dir[MAX_PATH];
        const DWORD n = GetTempPathW(MAX_PATH, dir);
        const std::string name = sys::WideToUtf8(std::wstring_view(dir, n)) + leaf;
        sys::TFile f;
        EXPECT_TRUE(f.Open(name, sys::TFile::Mode::Create)) << name;
        return name;
    }
    // The ANSI calls convert by the active code page, so Shift-JIS bytes name the intended
    // characters only where that page is 932.
    static bool Japanese() { return GetACP() == 932; }
};

TEST_F(RegistryWin, SaveWritesStringsThatLoadReadsBack) {
    // The second name mixes Japanese, Korean and an emoji, which no Windows ANSI code page holds
    // together; it survives only if the text stays Unicode all the way to the registry.
    const std::string a = TempFile("lv-set-a.bmp"), b = TempFile("lv-set-表_한국어_😀.jpg");
    FakeWindow w(*Root);
    w.Top = -40;
    w.List = {a, b};
    w.Interval = 25;
    w.SetMode(FakeWindow::mDown, true);
    w.LastWall = b;
    w.Paused = true;
    w.Page = 2;
    lv::SaveSettings(*Root, w);

    const std::pair<const char*, const char*> raw[] = {{"Window", "Top"},
                                                       {"List", "ListCount"},
                                                       {"Grobal", "Interval"},
                                                       {"Grobal", "RDown"},
                                                       {"Grobal", "Action"}};
    const char* expected[] = {"-40", "2", "25", "1", "1"};
    for (std::size_t i = 0; i < std::size(raw); ++i) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(Raw(raw[i].first, raw[i].second, type, bytes)) << raw[i].second;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // The zero belongs to the stored bytes, so "-40" takes four.
        EXPECT_EQ(bytes, std::string(expected[i]) + '\0');
    }

    FakeWindow v(*Root);
    lv::LoadSettings(*Root, v, lv::FileExists);
    EXPECT_EQ(v.Top, -40);
    EXPECT_EQ(v.List, w.List);
    EXPECT_EQ(v.Interval, 25);
    EXPECT_EQ(v.Modes, w.Modes);
    // Loading RDown switches the mode away from the default and runs the click handler once.
    EXPECT_EQ(v.RRandomClicks, 1);
    EXPECT_EQ(v.LastWall, b);
    EXPECT_TRUE(v.Paused);
    EXPECT_EQ(v.Page, 2);
    sys::RemoveFile(a);
    sys::RemoveFile(b);
}

TEST_F(RegistryWin, HistoryKeepsNamesInAnyScriptAndIsErasedByTheModeButtons) {
    const std::string name = "C:\\表\\ヂ.bmp"; // in Shift-JIS, trail bytes 0x5C and 'a'
    const std::string korean = "C:\\한국어\\ünï_😀.bmp";
    {
        TRegIniFile store(*Root, lv::StoreKey);
        lv::MarkShown(store, name);
        lv::MarkShown(store, korean);
        EXPECT_TRUE(lv::IsShown(store, name));
        EXPECT_TRUE(lv::IsShown(store, korean));
        // In Shift-JIS this letter is 0x83 0x41 and the one marked above is 0x83 0x61. Folding
        // case byte by byte would turn 'a' into 'A' and take them for one picture.
        EXPECT_FALSE(lv::IsShown(store, "C:\\表\\ア.bmp")); // another katakana
        lv::MarkShown(store, "C:\\Pics\\A.BMP");
        EXPECT_TRUE(lv::IsShown(store, "c:\\pics\\a.bmp"));
        const auto names = store.ReadSection(lv::HistorySection);
        // Compared as sets, because the order in which the names are listed does not matter here.
        // The last name keeps the letter case it was written with, although it is found in
        // another.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                  (std::set<std::string>{name, korean, "C:\\Pics\\A.BMP"}));
    }
    DWORD type = 0;
    std::string bytes;
    // A plain ASCII name reads the same in the usual ANSI code pages, so this check needs no
    // Japanese system.
    ASSERT_TRUE(Raw("History", "C:\\Pics\\A.BMP", type, bytes));
    EXPECT_EQ(bytes, std::string("1\0", 2));
    // The design's ANSI name of the same picture finds the value written now.
    if (Japanese()) {
        ASSERT_TRUE(Raw("History", "C:\\\x95\x5C\\\x83\x61.bmp", type, bytes));
        EXPECT_EQ(bytes, std::string("1\0", 2));
    }
    // The registry's plain delete refuses a key that has subkeys. With one below History, erasing
    // works only if it removes the whole tree.
    SetRaw("History\\Below", "x", REG_SZ, std::string("1\0", 2));

    lv::RRandomClick(*Root);
    EXPECT_FALSE(KeyExists(std::string(lv::StoreKey) + "\\History"));
    EXPECT_TRUE(KeyExists(lv::StoreKey));
    EXPECT_NO_THROW(lv::RRandomClick(*Root));
}

TEST_F(RegistryWin, NoRepeatSelectionRecordsItsPicksInTheRegistry) {
    lv::TSelectionInput in;
    in.ListEntries = {"C:\\a.bmp", "C:\\b.bmp", "C:\\c.bmp"};
    in.RRandom2 = true;
    // A fixed seed makes the picks repeatable from run to run.
    lv::TRandomSource random(7);
    std::string forced;
    std::vector<std::string> lst;
    std::set<std::string> cycle;
    for (int i = 0; i < 3; ++i) cycle.insert(lv::GetFileName(*Root, in, forced, lst, random));
    // Three picks from three entries without a repeat: each picture came up once, and the history
    // now holds them all.
    EXPECT_EQ(cycle.size(), 3u);
    const std::string next = lv::GetFileName(*Root, in, forced, lst, random);
    TRegIniFile store(*Root, lv::StoreKey);
    // With everything shown, the fourth pick starts a new cycle: the old records are erased and
    // the history holds just this pick.
    EXPECT_EQ(store.ReadSection(lv::HistorySection), std::vector<std::string>{next});
}

TEST_F(RegistryWin, AValueThatIsNoStringFailsTheLoad) {
    SetRaw("Grobal", "Interval", REG_DWORD, std::string("\x0F\0\0\0", 4));
    // Built outside the try block, so the window can still be examined after the exception.
    FakeWindow w(*Root);
    try {
        lv::LoadSettings(*Root, w, lv::FileExists);
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Interval'");
    }
    EXPECT_EQ(w.Interval, 10);
}

TEST_F(RegistryWin, AHugeListCountLoadsTheFewEntriesThatExist) {
    const std::string a = TempFile("lv-count-a.bmp"), b = TempFile("lv-count-b.bmp");
    // Ten digits and the terminating zero make eleven bytes.
    SetRaw("List", "ListCount", REG_SZ, std::string("2000000000\0", 11));
    SetRaw("List", "List0", REG_SZ, a + '\0');
    // This value exists but its file does not, so it is read and then dropped. List1999999999 is
    // the last name the count reaches and must still be found.
    SetRaw("List", "List1", REG_SZ, "C:\\lv-no-such-file.bmp" + std::string(1, '\0'));
    SetRaw("List", "List1999999999", REG_SZ, b + '\0');
    FakeWindow w(*Root);
    lv::LoadSettings(*Root, w, lv::FileExists);
    EXPECT_EQ(w.List, (std::vector<std::string>{a, b}));
    sys::RemoveFile(a);
    sys::RemoveFile(b);
}

// Values the design stored through the ANSI calls, in code page 932, read back through the wide
// ones as the same names; names written now read back through the ANSI calls as the design's.
TEST_F(RegistryWin, StoredNamesReadTheSameBothWays) {
    if (!Japanese()) GTEST_SKIP() << "the design's values are Shift-JIS: code page 932 only";
    const std::string list0 = TempFile("lv-design-表ヂ.bmp");
    // The path is converted as a whole because the temporary directory in front of the leaf may
    // hold non-ASCII letters too.
    const std::string sjisList0 = sys::Utf8ToAnsi(list0);
    // The first character's second byte is 0x5C, the code of the backslash. Code that walked the
    // path byte by byte would see a separator inside the character.
    const std::string sjisDir = "D:\\\x95\x5C\\\x83\x61";      // D:\表\ヂ
    const std::string sjisLast = "C:\\\x8A\x7A\\\x83\x5C.jpg"; // C:\額\ソ.jpg
    SetRaw("List", "ListCount", REG_SZ, std::string("1\0", 2));
    SetRaw("List", "List0", REG_SZ, sjisList0 + '\0');
    SetRaw("File", "DirName", REG_SZ, sjisDir + '\0');
    SetRaw("Grobal", "LastWall", REG_SZ, sjisLast + '\0');
    // In the history the picture's path is the value's name, not its data, so this checks the
    // conversion of names as well.
    SetRaw("History", sjisLast, REG_SZ, std::string("1\0", 2));

    FakeWindow w(*Root);
    lv::LoadSettings(*Root, w, lv::FileExists);
    EXPECT_EQ(w.List, std::vector<std::string>{list0});
    EXPECT_EQ(w.DirName, "D:\\表\\ヂ");
    EXPECT_EQ(w.LastWall, "C:\\額\\ソ.jpg");
    {
        TRegIniFile store(*Root, lv::StoreKey);
        EXPECT_TRUE(lv::IsShown(store, "C:\\額\\ソ.jpg"));
        EXPECT_EQ(store.ReadSection(lv::HistorySection),
                  std::vector<std::string>{"C:\\額\\ソ.jpg"});
    }

    // Written now: the design's bytes, the terminating zero included.
    w.DirName = "E:\\病秒\\ｱ";
    // The second byte of the first character is 0x61, an ordinary 'a' when taken alone, and a real
    // letter follows it.
    w.LastWall = "E:\\濛z.bmp";
    lv::SaveSettings(*Root, w);
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(Raw("File", "DirName", type, bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Three bytes for the drive, four for two double-byte characters, one backslash, one byte for
    // the half-width letter and the zero: ten.
    EXPECT_EQ(bytes, std::string("E:\\\x95\x61\x95\x62\\\xB1\0", 10));
    ASSERT_TRUE(Raw("Grobal", "LastWall", type, bytes));
    EXPECT_EQ(bytes, std::string("E:\\\xE0\x61z.bmp\0", 11));
    ASSERT_TRUE(Raw("List", "List0", type, bytes));
    // The entry was loaded as Unicode and saved again, and the ANSI call must still return the
    // bytes it was first given.
    EXPECT_EQ(bytes, sjisList0 + '\0');
    sys::RemoveFile(list0);
}

// A string value that is no valid UTF-16 (an unpaired surrogate) names no file: its list entry
// is dropped as a missing file's would be, and the rest loads.
TEST_F(RegistryWin, AListEntryThatIsNoValidTextIsDropped) {
    const std::string a = TempFile("lv-valid-a.bmp");
    SetRaw("List", "ListCount", REG_SZ, std::string("2\0", 2));
    {
        HKEY k;
        // Opened with the wide call because text converted from an ANSI code page could not
        // produce the unpaired surrogate. SetRaw has just created the key, so opening it is
        // enough.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, sys::Utf8ToWide(StorePath + "\\List").c_str(), 0,
                                KEY_WRITE, &k),
                  0);
        // 0xD800 is the first half of a surrogate pair and needs a second half after it; a full
        // stop follows instead.
        const wchar_t bad[] = {L'C', L':', L'\\', 0xD800, L'.', L'b', L'm', L'p', 0};
        RegSetValueExW(k, L"List0", 0, REG_SZ, reinterpret_cast<const BYTE*>(bad), sizeof bad);
        const std::wstring good = sys::Utf8ToWide(a);
        // The size is in bytes and includes the terminating zero, hence one more character times
        // the size of wchar_t.
        RegSetValueExW(k, L"List1", 0, REG_SZ, reinterpret_cast<const BYTE*>(good.c_str()),
                       static_cast<DWORD>((good.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    FakeWindow w(*Root);
    lv::LoadSettings(*Root, w, lv::FileExists);
    // The valid entry comes after the bad one, so its presence shows that the bad one did not end
    // the reading.
    EXPECT_EQ(w.List, std::vector<std::string>{a});
    sys::RemoveFile(a);
}

TEST_F(RegistryWin, ViewerKeyIsReadWithoutBeingCreated) {
    EXPECT_EQ(lv::ReadViewerPluginPath(*Root), "");
    EXPECT_FALSE(KeyExists(lv::ViewerKey));
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Base + "\\" + lv::ViewerKey).c_str(), 0, nullptr,
                              0, KEY_WRITE, nullptr, &k, nullptr),
              0);
    // Seven bytes: the six characters of the path and the literal's own zero.
    RegSetValueExA(k, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\spi"), 7);
    RegCloseKey(k);
    EXPECT_EQ(lv::ReadViewerPluginPath(*Root), "C:\\spi");
}

// The kept selection beside the design's, each on a key of its own of the system's registry, with
// the same writes from outside: letter case as the registry folds it (full-width letters too),
// values that read as not shown, a value of another kind, the section erased.
TEST_F(RegistryWin, TheKeptHistoryFollowsOutsideWritesAsTheDesignReadsThem) {
    std::unique_ptr<sys::TRegKey> designRoot;
    // The design's store lies below this test's key, so TearDown removes it too, yet the two
    // histories stay separate.
    ASSERT_EQ(Root->OpenKey("Design", true, false, designRoot), sys::regSuccess);
    const std::string wide_a = "C:\\p\\\x82\x81.bmp", wide_A = "C:\\p\\\x82\x60.bmp"; // ａ, Ａ
    lv::TSelectionInput in;
    in.ListEntries = {"C:\\p\\one.bmp", "C:\\p\\Two.bmp", wide_A, "C:\\p\\\x95\x5C.bmp",
                      "C:\\p\\five.bmp"};
    in.RRandom2 = true;
    // One selector lives through the whole loop, so what it keeps between calls can go stale when
    // the registry changes behind it. The design's function gets nothing but the root, the input
    // and its random source each time.
    lv::TSelector selector;
    // Equal seeds give both sides the same draws. If one side draws once more than the other, its
    // later picks drift apart and the comparison shows it.
    lv::TRandomSource random(3), designRandom(3);
    std::string forced;
    // Writes the same value to both histories through the system's own calls, past the objects
    // under test. The key is created if needed, since an erase may have removed it.
    const auto outside = [&](const std::string& name, DWORD type, const std::string& bytes) {
        for (const std::string& base : {StorePath, Base + "\\Design\\" + lv::StoreKey}) {
            HKEY k;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (base + "\\History").c_str(), 0, nullptr,
                                      0, KEY_WRITE, nullptr, &k, nullptr),
                      0);
            RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
            RegCloseKey(k);
        }
    };
    // With five pictures, 24 picks run through several cycles, so the outside writes meet
    // histories filled to different degrees.
    for (int step = 0; step < 24; ++step) {
        switch (step) {
        case 2:
            outside(wide_a, REG_SZ, std::string("1", 2));
            break;
        case 5:
            // The list spells this picture "C:\\p\\Two.bmp"; the write in other letter case must
            // mark that same entry as shown.
            outside("c:\\P\\TWO.BMP", REG_SZ, std::string("1", 2));
            break;
        case 8:
            // Overwrites a possible "1", so a picture already shown in this cycle may come up
            // again. The length of 2 takes in the literal's zero.
            outside("C:\\p\\one.bmp", REG_SZ, std::string("0", 2));
            break;
        case 11:
            // Both sections are erased through their own roots; records the selector still held
            // after this would make its next pick differ.
            lv::RRandomClick(*Root);
            lv::RRandomClick(*designRoot);
            break;
        case 14:
            outside("C:\\p\\five.bmp", REG_SZ, std::string("yes", 4));
            break;
        default:
            break;
        }
        std::vector<std::string> designLst, keptLst;
        const std::string expected =
            designsel::GetFileName(*designRoot, in, designLst, designRandom);
        // Stops at the first difference, as the steps after it would only repeat it. The lists are
        // compared as well as the picks.
        ASSERT_EQ(selector.GetFileName(*Root, in, forced, random, &keptLst), expected) << step;
        ASSERT_EQ(keptLst, designLst) << step;
    }
    // Comes after the loop because selecting raises an error from here on. The selector has to
    // notice the changed type although it has read this history many times.
    outside("C:\\p\\five.bmp", REG_DWORD, std::string(4, '\1'));
    EXPECT_THROW(selector.GetFileName(*Root, in, forced, random), ERegistryException);
}

} // namespace
