/*
 * Checks how the next wallpaper is chosen: lv::GetFileName gathers candidates from a list or a
 * folder and takes one by stepping up or down, at random, or at random without repeats. The
 * selection tests go through Pick, which hands over the fixture's registry, forced name, candidate
 * list and random source, so the effects of one pick carry over to the next. The last wallpaper
 * does not: a test that steps sets it in the input. The mode without repeats keeps its history in
 * the registry, so there the earlier picks decide what is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "app/Selection.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class SelectionTest : public testing::Test {
protected:
    sys::TMemoryRegistry Reg;
    std::unique_ptr<sys::TRegKey> Root = Reg.Root();
    lv::TRandomSource Random{12345};
    std::string Forced;
    // Refilled by a pick that is not forced. In the no-repeat mode it holds the pictures that were
    // still unshown before the pick, not the whole source.
    Strings Lst;

    std::string Pick(const lv::TSelectionInput& in) {
        return lv::GetFileName(*Root, in, Forced, Lst, Random);
    }
    // Opening the store creates its key, so a test asking whether the store exists must not call
    // this beforehand.
    Strings HistoryNames() {
        TRegIniFile store(*Root, lv::StoreKey);
        return store.ReadSection(lv::HistorySection);
    }
    static lv::TSelectionInput List(Strings entries) {
        lv::TSelectionInput in;
        in.ListEntries = std::move(entries);
        return in;
    }
};

TEST_F(SelectionTest, AscendingAndDescendingStepFromTheLastWallpaper) {
    // RDown steps forward through the list and RUp back. In b, c, b, d the last wallpaper b is
    // found at index 2, so RDown gives d and RUp gives c. A name not in the list, such as B, makes
    // RDown begin at the first entry; RUp then begins at the last.
    struct Case {
        Strings list;
        const char* lastWall;
        bool up, down;
        const char* expected;
    } cases[] = {
        {{"a", "b", "c"}, "b", false, true, "c"},
        {{"a", "b", "c"}, "b", true, false, "a"},
        {{"a", "b", "c"}, "c", false, true, "a"}, // wraps to the first
        {{"a", "b", "c"}, "a", true, false, "c"}, // wraps to the last
        {{"a", "b", "c"}, "*unknown*", false, true, "a"},
        {{"a", "b", "c"}, "*unknown*", true, false, "c"},
        {{"a", "b", "c"}, "B", false, true, "a"},  // letter case counts here
        {{"a", "b", "c"}, "b", false, false, "c"}, // no mode selected: as descending
        {{"only"}, "only", true, false, "only"},
        {{"only"}, "only", false, true, "only"},
        {{"b", "c", "b", "d"}, "b", false, true, "d"}, // the later copy counts
        {{"b", "c", "b", "d"}, "b", true, false, "c"},
    };
    for (const Case& c : cases) {
        lv::TSelectionInput in = List(c.list);
        in.LastWall = c.lastWall;
        in.RUp = c.up;
        in.RDown = c.down;
        EXPECT_EQ(Pick(in), c.expected) << c.lastWall << (c.up ? " up" : " down");
        EXPECT_EQ(Lst, c.list);
    }
    EXPECT_FALSE(Reg.KeyExists(lv::StoreKey)); // only the no-repeat mode opens the store
}

TEST_F(SelectionTest, NoCandidateGivesAnEmptyNameInEveryMode) {
    const std::string missing = (fs::temp_directory_path() / "lv-no-such-folder").string();
    // An empty list; in folder mode no folder name (the drive's root is not searched) and a
    // folder that does not exist.
    const std::pair<bool, std::string> sources[] = {{false, ""}, {true, ""}, {true, missing}};
    for (int mode = 0; mode < 4; ++mode) {
        for (const auto& [isDir, dir] : sources) {
            lv::TSelectionInput in;
            in.IsDir = isDir;
            in.DirName = dir;
            in.RRandom = mode == 0;
            in.RRandom2 = mode == 1;
            in.RUp = mode == 2;
            in.RDown = mode == 3;
            // A leftover entry, to show that the list is emptied even when nothing is found.
            Lst = {"stale"};
            EXPECT_EQ(Pick(in), "") << mode << " '" << dir << "'";
            EXPECT_TRUE(Lst.empty());
        }
    }
    EXPECT_TRUE(HistoryNames().empty());
}

TEST_F(SelectionTest, AForcedPickWinsOnceAndIsNotRecorded) {
    lv::TSelectionInput in = List({"a", "b"});
    in.RRandom2 = true;
    Forced = "elsewhere.jpg";
    Lst = {"previous"};
    EXPECT_EQ(Pick(in), "elsewhere.jpg");
    EXPECT_EQ(Forced, "");
    EXPECT_EQ(Lst, Strings{"previous"}); // no candidates were built
    EXPECT_FALSE(Reg.KeyExists(std::string(lv::StoreKey) + "\\History"));
    EXPECT_NE(Pick(in), "elsewhere.jpg");
}

TEST_F(SelectionTest, RandomPicksAreUniform) {
    lv::TSelectionInput in = List({"a", "b", "c"});
    in.RRandom = true;
    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i) ++seen[Pick(in)];
    ASSERT_EQ(seen.size(), 3u);
    // Each name is expected 1000 times with a standard deviation of about 26, so 120 leaves more
    // than four deviations for chance.
    for (const auto& [name, n] : seen) EXPECT_NEAR(n, 1000, 120) << name;
    for (int range : {1, 2, 7, 1000000}) {
        for (int i = 0; i < 200; ++i) {
            const int v = Random.Next(range);
            ASSERT_TRUE(v >= 0 && v < range) << range;
        }
    }
}

TEST_F(SelectionTest, NoRepeatShowsEveryPictureOnceBeforeANewCycle) {
    lv::TSelectionInput in = List({"C:\\a.bmp", "C:\\b.bmp", "C:\\c.bmp"});
    in.RRandom2 = true;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        Random.Seed(seed);
        // Without this, the name left by the previous seed's fourth pick would count as shown: two
        // picks would finish the cycle, the third would start another, and the history would hold
        // one name instead of three.
        lv::RRandomClick(*Root);
        std::set<std::string> cycle;
        for (int i = 0; i < 3; ++i) cycle.insert(Pick(in));
        EXPECT_EQ(cycle.size(), 3u);
        EXPECT_EQ(HistoryNames().size(), 3u);
        const std::string fourth = Pick(in);
        EXPECT_TRUE(cycle.count(fourth));
        EXPECT_EQ(HistoryNames(), Strings{fourth}); // the first of the next cycle
        EXPECT_EQ(Lst.size(), 3u);
    }
}

TEST_F(SelectionTest, NoRepeatHistoryIgnoresLetterCaseAndUnknownPaths) {
    {
        TRegIniFile store(*Root, lv::StoreKey);
        lv::MarkShown(store, "C:\\A.BMP");
        lv::MarkShown(store, "C:\\gone.bmp");
    }
    lv::TSelectionInput in = List({"c:\\a.bmp", "C:\\b.bmp"});
    in.RRandom2 = true;
    // A.BMP rules out the first entry. The history has as many names as the list has entries, yet
    // the cycle is not over, as gone.bmp is no candidate; one picture is left whatever the seed.
    EXPECT_EQ(Pick(in), "C:\\b.bmp");
    EXPECT_EQ(Lst, Strings{"C:\\b.bmp"});
}

class FolderTest : public SelectionTest {
protected:
    // The test's name is part of the path because SetUp deletes what is there: tests running at
    // once in separate processes would otherwise remove each other's files.
    fs::path Dir = fs::temp_directory_path() /
                   ("lv-sel-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(Dir);
        fs::create_directories(Dir / "sub");
        for (const char* name : {"a.bmp", "b.jpg", ".hidden.ini"}) std::ofstream(Dir / name) << "x";
    }
    void TearDown() override { fs::remove_all(Dir); }
    lv::TSelectionInput Folder() {
        lv::TSelectionInput in;
        in.IsDir = true;
        in.DirName = Dir.string();
        in.ListEntries = {"ignored"};
        return in;
    }
    std::string F() { return lv::AppendBackslash(Dir.string()); }
};

TEST_F(FolderTest, EveryFileIsACandidateButNoFolder) {
    lv::TSelectionInput in = Folder();
    in.RDown = true;
    in.LastWall = F() + "b.jpg";
    Pick(in);
    Strings sorted = Lst;
    std::sort(sorted.begin(), sorted.end());
    // Compared sorted, since a folder's files come in no promised order. The inner parentheses
    // keep the macro from splitting its arguments at the commas in the braces.
    EXPECT_EQ(sorted, (Strings{F() + ".hidden.ini", F() + "a.bmp", F() + "b.jpg"}));
    // A folder name that already ends in the separator is not doubled.
    in.DirName = F();
    Pick(in);
    ASSERT_EQ(Lst.size(), 3u);
    EXPECT_EQ(Lst[0], F() + Lst[0].substr(F().size()));
}

TEST_F(FolderTest, NoRepeatStartsANewCycleOverTheFolder) {
    lv::TSelectionInput in = Folder();
    in.RRandom2 = true;
    std::set<std::string> cycle;
    for (int i = 0; i < 3; ++i) cycle.insert(Pick(in));
    EXPECT_EQ(cycle.size(), 3u);
    const std::string next = Pick(in);
    EXPECT_TRUE(cycle.count(next));
    EXPECT_EQ(HistoryNames(), Strings{next});
}

TEST_F(FolderTest, FileExistsOnlyForFiles) {
    EXPECT_TRUE(lv::FileExists(F() + "a.bmp"));
    EXPECT_TRUE(lv::FileExists(F() + ".hidden.ini"));
    EXPECT_FALSE(lv::FileExists(F() + "sub"));
    EXPECT_FALSE(lv::FileExists(F() + "missing.bmp"));
    // A pattern is taken as a plain name, even though a.bmp would match it.
    EXPECT_FALSE(lv::FileExists(F() + "*.bmp"));
    EXPECT_FALSE(lv::FileExists(""));
}

TEST(AppendBackslash, AddsASeparatorOnlyWhenTheLastCharacterIsNone) {
    const std::string d(1, lv::PathDelim);
    // In UTF-8 the bytes of the two non-ASCII characters are all 0x80 or above, so none can be
    // taken for a separator.
    const std::pair<std::string, std::string> cases[] = {
        {"C:" + d + "pics", "C:" + d + "pics" + d},
        {"C:" + d + "pics" + d, "C:" + d + "pics" + d},
        {d, d},
        {"D:" + d + "表", "D:" + d + "表" + d}, // its Shift-JIS form ended in 0x5C
        {"D:" + d + "표" + d, "D:" + d + "표" + d},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lv::AppendBackslash(in), out) << in;
}

} // namespace
