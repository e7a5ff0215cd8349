#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

#include "DesignSelection.h"
#include "FolderStamp.h"
#include "app/Selection.h"
#include "app/Settings.h"
#include "sys/FindFile.h"
#include "sys/FolderWatch.h"
#include "sys/RegistryMemory.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The folder's stamp an hour back (the test fails when it cannot be set).
void SetFolderBack(const fs::path& Dir) {
    ASSERT_TRUE(folderstamp::SetFolderBack(Dir)) << Dir;
}

// A scratch folder whose stamps can be set back, so that a change made after a selection is
// one the stamps show (a stamp of the last moments makes the listing be read again anyway).
class KeptSelection : public testing::Test {
protected:
    fs::path Dir =
        fs::temp_directory_path() /
        ("lv-kept-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    sys::TMemoryRegistry Reg;
    std::unique_ptr<sys::TRegKey> Root = Reg.Root();
    lv::TSelector Selector;
    lv::TRandomSource Random{7};
    std::string Forced;

    // A folder whose path is longer than MAX_PATH, which Windows makes only in the "\\?\" form.
    std::wstring LongFolder() const { return L"\\\\?\\" + (Dir / LongName()).wstring(); }
    void RemoveLongFolder() const {
#ifdef _WIN32
        DeleteFileW((LongFolder() + L"\\x.bmp").c_str());
        RemoveDirectoryW(LongFolder().c_str());
#endif
    }
    static std::string LongName() {
        return std::string(230, 'l');
    }
    // The long folder with one file x.bmp in it.
    void MakeLongFolder() const {
#ifdef _WIN32
        const std::wstring deep = LongFolder();
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
        HANDLE f = CreateFileW((deep + L"\\x.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        CloseHandle(f);
#else
        fs::create_directories(Dir / LongName());
        std::ofstream(Dir / LongName() / "x.bmp") << "x";
#endif
    }
    void SetUp() override {
        RemoveLongFolder();
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        RemoveLongFolder();
        std::error_code ec;
        fs::permissions(Dir / "locked", fs::perms::owner_all, ec);
        fs::remove_all(Dir, ec);
    }
    std::string F() const {
        return lv::AppendBackslash(Dir.string());
    }
    void Touch(const fs::path& p) {
        std::ofstream(Dir / p) << "x";
    }
    void SetBack() {
        SetFolderBack(Dir);
        for (const auto& e : fs::recursive_directory_iterator(Dir))
            if (e.is_directory() && !e.is_symlink()) SetFolderBack(e.path());
    }
    lv::TSelectionInput Folder(bool subfolders = false) {
        lv::TSelectionInput in;
        in.IsDir = true;
        in.DirName = Dir.string();
        in.RDown = true;
        in.Subfolders = subfolders;
        return in;
    }
    Strings Kept(const lv::TSelectionInput& in) {
        Strings lst;
        Selector.GetFileName(*Root, in, Forced, Random, &lst);
        return lst;
    }
    // The kept candidates against a fresh reading. The system's notification of a change
    // below the folder may come a moment late, so on Windows it is given a second.
    void ExpectFresh(const lv::TSelectionInput& in, const std::string& what) {
        const Strings fresh = lv::ListFolder(F(), in.Subfolders);
        Strings kept = Kept(in);
#ifdef _WIN32
        for (int i = 0; i < 20 && kept != fresh; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kept = Kept(in);
        }
#endif
        EXPECT_EQ(kept, fresh) << what;
    }
};

TEST_F(KeptSelection, TheKeptListingFollowsAddsRemovesAndRenames) {
    const auto populate = [&] {
        fs::remove_all(Dir);
        fs::create_directories(Dir / "sub" / "deep");
        for (const char* name : {"a.bmp", "b.jpg", "c.png", "sub/s.bmp", "sub/deep/d.bmp"})
            Touch(name);
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"add", [&] { Touch("new.bmp"); }},
        {"remove", [&] { fs::remove(Dir / "b.jpg"); }},
        {"rename", [&] { fs::rename(Dir / "a.bmp", Dir / "z.bmp"); }},
        {"rename to another case", [&] { fs::rename(Dir / "c.png", Dir / "C.PNG"); }},
        {"add below", [&] { Touch("sub/deep/e.bmp"); }},
        {"remove below", [&] { fs::remove(Dir / "sub" / "s.bmp"); }},
        {"rename below", [&] { fs::rename(Dir / "sub/deep/d.bmp", Dir / "sub/deep/f.bmp"); }},
        {"new folder below",
         [&] {
             fs::create_directories(Dir / "sub2");
             Touch("sub2/g.bmp");
         }},
        {"folder moved", [&] { fs::rename(Dir / "sub2", Dir / "sub" / "sub2"); }},
        {"folder removed", [&] { fs::remove_all(Dir / "sub" / "deep"); }},
    };
    for (bool subfolders : {false, true}) {
        populate();
        for (const auto& c : cases) {
            SetBack();
            Kept(Folder(subfolders)); // read now, with stamps from an hour ago
            c.change();
            ExpectFresh(Folder(subfolders), std::string(c.what) + (subfolders ? " (tree)" : ""));
        }
    }
}

#ifndef _WIN32
// Without a notification, a change that leaves every stamp as it was cannot be seen: that the
// new file is missing shows the listing was kept rather than read again.
TEST_F(KeptSelection, TheListingIsKeptWhileNothingShowsAChange) {
    Touch("a.bmp");
    SetBack();
    const Strings first = Kept(Folder());
    const auto stamp = fs::last_write_time(Dir);
    Touch("hidden-change.bmp");
    fs::last_write_time(Dir, stamp);
    EXPECT_EQ(Kept(Folder()), first);
    // Another folder, or the subfolder option, is read anew.
    EXPECT_EQ(Kept(Folder(true)).size(), 2u);
}
#endif

// A listing read on a thread that has ended since, with a watch made on this one: the system
// ends a thread's notifications with the thread, so a watch of its own would report a change
// and the listing would be read again at once.
TEST_F(KeptSelection, AListingReadOnAnEndedThreadIsKeptWithAWatchMadeHere) {
    Touch("a.bmp");
    SetBack();
    lv::TFolderListing listing;
    auto watch = std::make_unique<sys::TFolderWatch>(F(), false);
    std::thread([&] { EXPECT_TRUE(listing.Update(F(), false, std::move(watch))); }).join();
    EXPECT_EQ(listing.Paths(), Strings{F() + "a.bmp"});
    EXPECT_FALSE(listing.Update(F(), false));
    Touch("b.bmp");
    bool read = false;
    for (int i = 0; i < 20 && !read; ++i) {
        read = listing.Update(F(), false);
        if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(read);
    EXPECT_EQ(listing.Paths(), lv::ListFolder(F(), false));
}

TEST_F(KeptSelection, AFolderThatDisappearsGivesNoCandidates) {
    Touch("a.bmp");
    lv::TSelectionInput in = Folder();
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random), F() + "a.bmp");
    fs::remove_all(Dir);
    Strings lst{"stale"};
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random, &lst), "");
    EXPECT_TRUE(lst.empty());
    fs::create_directories(Dir);
    Touch("b.bmp");
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random), F() + "b.bmp");
}

// A name is taken when the system takes it: 80 kanji are 240 bytes of UTF-8 but 80 characters,
// and a path of 260 characters or more goes to the system in its long form.
TEST_F(KeptSelection, LongNamesAreCandidates) {
    std::string kanji;
    for (int i = 0; i < 80; ++i) kanji += "\xE6\xBC\xA2"; // 漢
    kanji += ".bmp";
    std::ofstream(Dir / std::u8string(kanji.begin(), kanji.end())) << "x";
    ASSERT_GT((F() + kanji).size(), 260u);
    Touch("a.bmp");
    Strings lst = lv::ListFolder(F(), false);
    std::sort(lst.begin(), lst.end());
    EXPECT_EQ(lst, (Strings{F() + "a.bmp", F() + kanji}));
    MakeLongFolder();
    const std::string deep = F() + LongName() + lv::PathDelim;
    ASSERT_GE(deep.size(), 260u);
    EXPECT_EQ(lv::ListFolder(deep, false), Strings{deep + "x.bmp"});
}

TEST_F(KeptSelection, SubfoldersGiveEachFileOnceAndFollowNoLink) {
    fs::create_directories(Dir / "one" / "two");
    fs::create_directories(Dir / "locked");
    Touch("top.bmp");
    Touch("one/a.bmp");
    Touch("one/two/b.bmp");
    Touch("locked/secret.bmp");
    // A link back to the top: followed, it would loop until the paths grew too long.
#ifdef _WIN32
    const bool linked = CreateSymbolicLinkW((Dir / "one" / "loop").wstring().c_str(),
                                            Dir.wstring().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
#else
    std::error_code ec;
    fs::create_directory_symlink(Dir, Dir / "one" / "loop", ec);
    const bool linked = !ec;
#endif
    fs::permissions(Dir / "locked", fs::perms::none);
    // A folder whose path is past the old 260 characters is read like any other.
    MakeLongFolder();
    const bool locked = !std::ifstream(Dir / "locked" / "secret.bmp"); // not when run as root
    const Strings lst = Kept(Folder(true));
    Strings expected = {F() + "top.bmp", F() + "one" + lv::PathDelim + "a.bmp",
                        F() + "one" + lv::PathDelim + "two" + lv::PathDelim + "b.bmp",
                        F() + LongName() + lv::PathDelim + "x.bmp"};
    if (!locked) expected.push_back(F() + "locked" + lv::PathDelim + "secret.bmp");
    Strings sorted = lst;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "linked " << linked << " locked " << locked;
    // Depth first: a folder's files follow one another, each subtree in one run.
    const auto at = [&](const std::string& p) { return std::find(lst.begin(), lst.end(), p); };
    EXPECT_LT(at(F() + "one" + lv::PathDelim + "a.bmp") - lst.begin(), 3);
    EXPECT_TRUE(linked); // the loop was there to be followed
    // Without the option the folders beneath are not read.
    EXPECT_EQ(Kept(Folder(false)), Strings{F() + "top.bmp"});
}

// The kept selection against the design's, side by side on two registries: the same picks and
// the same history through mode changes, files coming and going and the registry written from
// outside.
TEST_F(KeptSelection, PicksAsTheDesignThroughChangesAndOutsideWrites) {
    sys::TMemoryRegistry designReg;
    auto designRoot = designReg.Root();
    lv::TRandomSource designRandom{7};
    for (int i = 0; i < 12; ++i) Touch("p" + std::to_string(i) + ".bmp");
    std::mt19937 script(99);
    const auto roll = [&](int n) { return static_cast<int>(script() % static_cast<unsigned>(n)); };
    const std::string history = std::string(lv::StoreKey) + "\\" + lv::HistorySection;
    lv::TSelectionInput in = Folder();
    in.RDown = false;
    in.ListEntries = {"x:\\a", "x:\\b", "X:\\A", "x:\\c", "x:\\b"}; // duplicates, case twins
    std::string lastWall = lv::UnknownWall;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        switch (roll(14)) {
        case 0:
            in.IsDir = !in.IsDir;
            break;
        case 1: {
            const int m = roll(4); // a mode button, with its click's erase
            in.RRandom = m == 0;
            in.RRandom2 = m == 1;
            in.RUp = m == 2;
            in.RDown = m == 3;
            if (m != 1) {
                lv::RRandomClick(*Root);
                lv::RRandomClick(*designRoot);
            }
            break;
        }
        case 2:
            Touch("n" + std::to_string(step) + ".bmp");
            break;
        case 3: {
            Strings files = lv::ListFolder(F(), false);
            if (!files.empty())
                fs::remove(files[static_cast<std::size_t>(roll(static_cast<int>(files.size())))]);
            break;
        }
        case 4: { // outside: a picture marked as shown, in another letter case
            Strings files = lv::ListFolder(F(), false);
            if (files.empty()) break;
            std::string name =
                files[static_cast<std::size_t>(roll(static_cast<int>(files.size())))];
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            for (auto* r : {&Reg, &designReg})
                r->SetValue(history, name, sys::regSz, std::string("1", 2));
            break;
        }
        case 5: // outside: a value that reads as not shown, and one that is no integer
            for (auto* r : {&Reg, &designReg}) {
                r->SetValue(history, "x:\\a", sys::regSz, std::string("0", 2));
                r->SetValue(history, "x:\\c", sys::regSz, std::string("yes", 4));
            }
            break;
        case 6: // outside: the section erased
            lv::RRandomClick(*Root);
            lv::RRandomClick(*designRoot);
            break;
        default:
            break;
        }
        in.LastWall = lastWall;
        Strings designLst, keptLst;
        const std::string expected =
            designsel::GetFileName(*designRoot, in, designLst, designRandom);
        const std::string got = Selector.GetFileName(*Root, in, Forced, Random, &keptLst);
        ASSERT_EQ(got, expected);
        ASSERT_EQ(keptLst, designLst);
        lastWall = got;
        TRegIniFile a(*Root, lv::StoreKey), b(*designRoot, lv::StoreKey);
        Strings ha = a.ReadSection(lv::HistorySection), hb = b.ReadSection(lv::HistorySection);
        std::sort(ha.begin(), ha.end());
        std::sort(hb.begin(), hb.end());
        ASSERT_EQ(ha, hb);
    }
}

// A history far larger than the candidates is not read whole; each candidate's value is.
TEST_F(KeptSelection, AHistoryOfMoreValuesThanCandidatesPicksAsTheDesign) {
    sys::TMemoryRegistry designReg;
    auto designRoot = designReg.Root();
    lv::TRandomSource designRandom{7};
    const std::string history = std::string(lv::StoreKey) + "\\" + lv::HistorySection;
    for (auto* r : {&Reg, &designReg}) {
        for (int i = 0; i < 50; ++i)
            r->SetValue(history, "y:\\old" + std::to_string(i), sys::regSz, std::string("1", 2));
        r->SetValue(history, "X:\\B", sys::regSz, std::string("1", 2));
        r->SetValue(history, "x:\\c", sys::regSz, std::string("0", 2));
    }
    lv::TSelectionInput in;
    in.ListEntries = {"x:\\a", "x:\\b", "x:\\c", "x:\\d"};
    in.RRandom2 = true;
    for (int i = 0; i < 12; ++i) {
        Strings designLst, keptLst;
        const std::string expected =
            designsel::GetFileName(*designRoot, in, designLst, designRandom);
        ASSERT_EQ(Selector.GetFileName(*Root, in, Forced, Random, &keptLst), expected) << i;
        ASSERT_EQ(keptLst, designLst) << i;
        if (i == 5) // written from outside meanwhile
            for (auto* r : {&Reg, &designReg})
                r->SetValue(history, "x:\\D", sys::regSz, std::string("1", 2));
    }
}

// A selector prepared ahead (the program does it on another thread at its start) picks as one
// that was not, whatever changed before its first change; preparing writes nothing.
TEST_F(KeptSelection, APreparedSelectorPicksAsAFreshOneWhateverChangedMeanwhile) {
    using Regs = std::vector<sys::TMemoryRegistry*>;
    const std::string history = std::string(lv::StoreKey) + "\\" + lv::HistorySection;
    const auto mark = [&](const Regs& regs, const std::string& path) {
        for (auto* r : regs) r->SetValue(history, path, sys::regSz, std::string("1", 2));
    };
    const struct {
        const char* Meanwhile;
        bool LargeHistory; // more values than candidates: each candidate's own value is read
        std::function<void(const Regs&, lv::TSelectionInput&)> Do;
    } cases[] = {
        {"nothing", false, [](const Regs&, lv::TSelectionInput&) {}},
        {"nothing, with a large history", true, [](const Regs&, lv::TSelectionInput&) {}},
        {"a file added", false, [&](const Regs&, lv::TSelectionInput&) { Touch("new.bmp"); }},
        {"a file removed", true,
         [&](const Regs&, lv::TSelectionInput&) { fs::remove(Dir / "p3.bmp"); }},
        {"a picture marked from outside", true,
         [&](const Regs& regs, lv::TSelectionInput&) { mark(regs, F() + "P5.BMP"); }},
        {"the history erased", false,
         [](const Regs& regs, lv::TSelectionInput&) {
             for (auto* r : regs) lv::RRandomClick(*r->Root());
         }},
        {"subfolders on", false,
         [](const Regs&, lv::TSelectionInput& in) { in.Subfolders = true; }},
        {"the random mode", false,
         [](const Regs&, lv::TSelectionInput& in) {
             in.RRandom2 = false;
             in.RRandom = true;
         }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Meanwhile);
        fs::remove_all(Dir);
        fs::create_directories(Dir / "sub");
        for (int i = 0; i < 8; ++i) Touch("p" + std::to_string(i) + ".bmp");
        Touch("sub/q.bmp");
        SetBack();
        sys::TMemoryRegistry reg, freshReg;
        const Regs regs{&reg, &freshReg};
        mark(regs, F() + "p1.bmp");
        if (t.LargeHistory)
            for (int i = 0; i < 40; ++i) mark(regs, "y:\\old" + std::to_string(i));
        auto root = reg.Root(), freshRoot = freshReg.Root();
        lv::TSelectionInput in = Folder();
        in.RDown = false;
        in.RRandom2 = true;
        in.LastWall = lv::UnknownWall;

        lv::TSelector prepared;
        prepared.Prepare(*root, in);
        TRegIniFile store(*root, lv::StoreKey);
        EXPECT_EQ(store.ReadSection(lv::HistorySection).size(), t.LargeHistory ? 41u : 1u);

        t.Do(regs, in);
        lv::TSelector fresh;
        lv::TRandomSource random{7}, freshRandom{7};
        for (int i = 0; i < 10; ++i) {
            Strings freshLst, lst;
            const std::string expected =
                fresh.GetFileName(*freshRoot, in, Forced, freshRandom, &freshLst);
            ASSERT_EQ(prepared.GetFileName(*root, in, Forced, random, &lst), expected) << i;
            ASSERT_EQ(lst, freshLst) << i;
            in.LastWall = expected;
        }
    }

    // Without a store there is nothing to read ahead, and none is made.
    sys::TMemoryRegistry empty;
    lv::TSelector prepared;
    lv::TSelectionInput in = Folder();
    in.RRandom2 = true;
    prepared.Prepare(*empty.Root(), in);
    EXPECT_FALSE(empty.KeyExists(lv::StoreKey));
}

TEST_F(KeptSelection, AValueOfTheWrongKindFailsAsTheDesignsReadDoes) {
    lv::TSelectionInput in;
    in.ListEntries = {"x:\\a", "x:\\b"};
    in.RRandom2 = true;
    Reg.SetValue(std::string(lv::StoreKey) + "\\History", "X:\\B", sys::regDWord,
                 std::string(4, '\1'));
    try {
        Selector.GetFileName(*Root, in, Forced, Random);
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid data type for 'x:\\b'");
    }
    // Excluded, the file is no candidate, and its value is never read.
    in.Excluded = {"x:\\B"};
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random), "x:\\a");
}

TEST_F(KeptSelection, ExcludedFilesAreNeverCandidates) {
    lv::TSelectionInput in;
    in.ListEntries = {"x:\\a", "x:\\b", "x:\\c", "x:\\d"};
    in.Excluded = {"X:\\B", "x:\\gone"};
    for (int mode = 0; mode < 3; ++mode) {
        in.RRandom = mode == 0;
        in.RRandom2 = mode == 1;
        in.RDown = mode == 2;
        for (int i = 0; i < 20; ++i)
            EXPECT_NE(Selector.GetFileName(*Root, in, Forced, Random), "x:\\b");
    }
    // Stepping on from an excluded last wallpaper goes to its neighbours.
    in.RDown = true;
    in.LastWall = "x:\\b";
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random), "x:\\c");
    in.RDown = false;
    in.RUp = true;
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random), "x:\\a");
    in.Excluded = in.ListEntries;
    EXPECT_EQ(Selector.GetFileName(*Root, in, Forced, Random), "");
}

TEST(FolderWatch, SeesAnAddBelowTheFolder) {
    const fs::path dir = fs::temp_directory_path() / "lv-watch";
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    SetFolderBack(dir / "sub");
    SetFolderBack(dir);
    const std::string folder = lv::AppendBackslash(dir.string());
    std::int64_t time = 0, subTime = 0;
    ASSERT_TRUE(sys::FolderTime(folder, time));
    ASSERT_TRUE(sys::FolderTime(folder + "sub", subTime));
    sys::TFolderWatch watch(folder, true);
    watch.AddFolder(folder, time);
    watch.AddFolder(folder + "sub" + lv::PathDelim, subTime);
    EXPECT_FALSE(watch.Changed());
    std::ofstream(dir / "sub" / "new.bmp") << "x";
    bool changed = watch.Changed();
    for (int i = 0; i < 40 && !changed; ++i) { // the notification may come a moment late
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        changed = watch.Changed();
    }
    EXPECT_TRUE(changed);
    EXPECT_FALSE(sys::FolderTime(folder + "sub" + lv::PathDelim + "new.bmp", time));
    fs::remove_all(dir);
}

} // namespace
