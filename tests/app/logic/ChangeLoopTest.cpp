// The change loop without a window: the tries, the skipped pictures and the picks, through a
// stand-in for the window and the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "DesignSelection.h"
#include "FakeChangeHost.h"
#include "TestFolder.h"

namespace {

using Strings = std::vector<std::string>;
using fakechange::TLoop;

// The design's change: ten selections until one differs from the last wallpaper.
std::string DesignChange(sys::TRegKey& Root, lv::TSelectionInput In, lv::TRandomSource& Random) {
    std::string name = In.LastWall;
    Strings lst;
    for (int tries = 10; name == In.LastWall && tries > 0; --tries)
        name = designsel::GetFileName(Root, In, lst, Random);
    return name;
}

TEST(ChangeLoop, PicksAreTheDesignsInEveryMode) {
    const Strings list = {"a", "b", "c", "d", "e"};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        TLoop loop;
        loop.Host.Skipping = false;
        loop.Host.SetList(list);
        lv::TSelectionInput& c = loop.Host.Controls;
        c.RRandom = mode == 0;
        c.RRandom2 = mode == 1;
        c.RUp = mode == 2;
        c.RDown = mode == 3;
        loop.Change.Random().Seed(7);
        sys::TMemoryRegistry designReg;
        auto designRoot = designReg.Root();
        lv::TRandomSource designRandom(7);
        lv::TSelectionInput in = c;
        in.ListEntries = list;
        in.LastWall = "*unknown*";
        for (int change = 0; change < 30; ++change) {
            ASSERT_TRUE(loop.Change.ChangeNow());
            const std::string expected = DesignChange(*designRoot, in, designRandom);
            ASSERT_EQ(loop.LastWall, expected) << "change " << change;
            in.LastWall = expected;
        }
        EXPECT_EQ(loop.Host.Shown.size(), 30u);
        EXPECT_EQ(loop.Recent.Items().back(), loop.LastWall);
    }
}

TEST(ChangeLoop, OnePictureIsAskedForTenTimesAndSetAgain) {
    TLoop loop;
    loop.Host.SetList({"a"});
    loop.Host.Controls.RDown = true;
    loop.LastWall = "a";
    EXPECT_TRUE(loop.Change.ChangeNow());
    EXPECT_EQ(loop.Host.Selections, 10);
    EXPECT_EQ(loop.Host.Shown, Strings{"a"});
}

// A picture that cannot be read costs its try and the next one is shown; put up by name, it is
// listed and nothing is shown.
TEST(ChangeLoop, AnUnreadablePictureCostsItsTry) {
    TLoop loop;
    loop.Host.SetList({"bad", "a"});
    loop.Host.Controls.RDown = true;
    loop.Host.Bad = {"bad"};
    EXPECT_TRUE(loop.Change.ChangeNow());
    EXPECT_EQ(loop.Host.Tried, (Strings{"bad", "a"}));
    EXPECT_EQ(loop.Host.Shown, Strings{"a"});
    ASSERT_EQ(loop.SkipLog.Entries().size(), 1u);
    EXPECT_EQ(loop.SkipLog.Entries()[0].first, "bad");

    EXPECT_FALSE(loop.Change.PutUp("bad"));
    EXPECT_EQ(loop.LastWall, "bad");
    EXPECT_EQ(loop.Host.Shown, Strings{"a"});
    EXPECT_TRUE(loop.Change.PutUp("a"));
    EXPECT_EQ(loop.Host.Shown, (Strings{"a", "a"}));
    // Going back is not a new wallpaper among the recent ones.
    EXPECT_EQ(loop.Recent.Items(), Strings{"a"});
}

// The composed pictures as the tries drew them; the names of Bad fail.
struct TPictures : lv::TMonitorPictures {
    std::set<std::string> Bad;
    std::vector<std::pair<std::size_t, std::string>> Drawn;
    bool Draw(std::size_t Index, const std::string& Name, lv::TPictureKind,
              std::string& Failure) override {
        if (Bad.count(Name)) {
            Failure = "cannot read " + Name;
            return false;
        }
        Drawn.emplace_back(Index, Name);
        return true;
    }
};

// Each monitor takes the next picture; a kept one is drawn again; a pick the hook refuses costs a
// try, and when it refuses all ten, the last is taken; a monitor whose tries all fail gives none.
TEST(ChangeLoop, EachMonitorTakesItsOwnTries) {
    TLoop loop;
    loop.Host.SetList({"a", "b", "p", "c"});
    loop.Host.Controls.RDown = true;
    TPictures pictures;
    auto names = loop.Change.PickPerMonitor(2, {}, pictures);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (Strings{"a", "b"}));
    EXPECT_EQ(loop.Change.PickPerMonitor(2, {"c", ""}, pictures), (Strings{"c", "p"}));

    // Random picks: the hook's refusals cost tries until a pick it takes.
    loop.Host.Controls.RDown = false;
    loop.Host.Controls.RRandom = true;
    loop.Change.Random().Seed(3);
    loop.LastWall = "*unknown*"; // not "p", which the tries would pass by
    loop.Change.PreferForMonitor = [](std::size_t Index, const std::string& Name) {
        return Index != 0 || Name == "p";
    };
    for (int change = 0; change < 5; ++change) {
        names = loop.Change.PickPerMonitor(2, {}, pictures);
        ASSERT_TRUE(names);
        EXPECT_EQ((*names)[0], "p");
        EXPECT_NE((*names)[1], "p");
    }
    // Refused ten times: the tenth pick is taken.
    loop.Change.PreferForMonitor = [](std::size_t, const std::string&) { return false; };
    int before = loop.Host.Selections;
    ASSERT_TRUE(loop.Change.PickPerMonitor(1, {}, pictures));
    EXPECT_EQ(loop.Host.Selections - before, 10);
    loop.Change.PreferForMonitor = nullptr;

    pictures.Bad = {"a", "b", "p", "c"};
    loop.Host.Skipping = false; // the stand-in's tries fail alike either way
    EXPECT_FALSE(loop.Change.PickPerMonitor(2, {}, pictures));
    EXPECT_EQ(loop.Host.Balloons.size(), 1u);
}

// A picture that failed is passed over, as if excluded, until its file's size or time stamp
// changes: it is read once, and the picks among the others stay the design's.
TEST(ChangeLoop, ASkippedPictureIsPassedOverUntilItsFileChanges) {
    TLoop loop;
    const Strings list = {"a", "bad", "b", "c", "gone"};
    loop.Host.SetList(list);
    loop.Host.Controls.RRandom = true;
    loop.Host.Bad = {"bad", "gone"};
    loop.Host.Files = {{"a", {1, 1}}, {"bad", {5, 9}}, {"b", {1, 1}}, {"c", {1, 1}}};
    loop.Change.Random().Seed(11);
    for (int change = 0; change < 20; ++change) ASSERT_TRUE(loop.Change.ChangeNow());
    const auto reads = [&](const std::string& Name) {
        return std::count(loop.Host.Tried.begin(), loop.Host.Tried.end(), Name);
    };
    ASSERT_EQ(reads("bad"), 1);
    ASSERT_EQ(reads("gone"), 1);

    // From here on as the design picks among the three left.
    sys::TMemoryRegistry designReg;
    auto designRoot = designReg.Root();
    lv::TRandomSource designRandom(5);
    loop.Change.Random().Seed(5);
    lv::TSelectionInput in = loop.Host.Controls;
    in.ListEntries = {"a", "b", "c"};
    in.LastWall = loop.LastWall;
    for (int change = 0; change < 20; ++change) {
        ASSERT_TRUE(loop.Change.ChangeNow());
        const std::string expected = DesignChange(*designRoot, in, designRandom);
        ASSERT_EQ(loop.LastWall, expected) << "change " << change;
        in.LastWall = expected;
    }
    EXPECT_EQ(reads("bad"), 1);

    // Written again (a new size, or only a new time) or come back: read at its next turn.
    for (const lv::TFileStamp stamp : {lv::TFileStamp{6, 9}, lv::TFileStamp{6, 10}}) {
        loop.Host.Files["bad"] = stamp;
        const auto before = reads("bad");
        for (int change = 0; change < 40 && reads("bad") == before; ++change)
            loop.Change.ChangeNow();
        EXPECT_EQ(reads("bad"), before + 1);
    }
    loop.Host.Files["gone"] = {1, 1};
    loop.Host.Bad.erase("gone");
    for (int change = 0; change < 40 && reads("gone") == 1; ++change) loop.Change.ChangeNow();
    EXPECT_EQ(reads("gone"), 2);
    EXPECT_EQ(loop.Host.Balloons.size(), 0u);

    // A cleared list tries them all again.
    const auto before = reads("bad");
    loop.SkipLog.Clear();
    for (int change = 0; change < 40 && reads("bad") == before; ++change) loop.Change.ChangeNow();
    EXPECT_EQ(reads("bad"), before + 1);
}

// Every candidate skipped: each is read once, then every change fails at once with the balloon,
// in every mode and for a picture per monitor, reading nothing; skipping off reads them again.
TEST(ChangeLoop, WhenOnlySkippedPicturesAreLeftTheChangeFailsWithoutReadingThem) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        TLoop loop;
        loop.Host.SetList({"x", "y"});
        loop.Host.Bad = {"x", "y"};
        loop.Host.Files = {{"x", {1, 1}}, {"y", {2, 2}}};
        lv::TSelectionInput& c = loop.Host.Controls;
        c.RRandom = mode == 0;
        c.RRandom2 = mode == 1;
        c.RUp = mode == 2;
        c.RDown = mode == 3;
        EXPECT_FALSE(loop.Change.ChangeNow());
        EXPECT_EQ(loop.Host.Tried.size(), 2u);
        const std::string last = loop.LastWall;
        EXPECT_FALSE(loop.Change.ChangeNow());
        TPictures pictures;
        EXPECT_FALSE(loop.Change.PickPerMonitor(2, {}, pictures));
        EXPECT_EQ(loop.Host.Tried.size(), 2u);
        EXPECT_EQ(loop.Host.Balloons.size(), 3u);
        EXPECT_EQ(loop.Host.Balloons.back(), "cannot read " + loop.SkipLog.Entries().back().first);
        EXPECT_EQ(loop.LastWall, last);
        EXPECT_EQ(loop.SkipLog.Entries().size(), 2u);
        EXPECT_TRUE(loop.Host.Shown.empty());
    }
}

// The files' stamps as the loop reads them by default: size and time, none for a folder or a
// missing file.
TEST(ChangeLoop, AFileStampMovesWithTheFilesSize) {
    testfolder::TTempDir folder;
    const std::string dir = folder.Path();
    const std::string file = dir + "stamp.dat";
    std::ofstream(file, std::ios::binary) << "abc";
    const std::optional<lv::TFileStamp> first = lv::FileStamp(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Size, 3);
    std::ofstream(file, std::ios::binary | std::ios::app) << "d";
    EXPECT_NE(lv::FileStamp(file), first);
    std::remove(file.c_str());
    EXPECT_FALSE(lv::FileStamp(file));
    EXPECT_FALSE(lv::FileStamp(dir.substr(0, dir.size() - 1)));
}

// The read-ahead is waited for only when the first selection uses it: not for a forced pick
// (it then serves the next selection), not after the folder was changed, and in list mode
// outside the no-repeat mode none is made at all.
TEST(ChangeLoop, TheFirstChangeWaitsForTheReadAheadOnlyWhenItUsesIt) {
    testfolder::TTempDir folder;
    const std::string dir = folder.Path();
    std::ofstream(dir + "ahead.bmp") << "x";
    // Whether a selection returned before the read-ahead was let go; it is let go after 3 s
    // at the latest, so a selection that waits ends too.
    const auto returnsAtOnce = [](TLoop& Loop) {
        auto done = std::async(std::launch::async, [&] { return Loop.Change.Select(); });
        const bool atOnce = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        Loop.Host.RunAsideWork();
        done.get();
        return atOnce;
    };
    {
        TLoop loop;
        loop.Host.Controls.IsDir = true;
        loop.Host.Controls.DirName = dir;
        loop.Change.ReadAhead();
        ASSERT_EQ(loop.Host.Aside.size(), 1u);
        loop.Forced = "forced.bmp";
        auto done = std::async(std::launch::async, [&] { return loop.Change.Select(); });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(3)), std::future_status::ready);
        loop.Host.RunAsideWork();
        EXPECT_EQ(done.get(), "forced.bmp");
        // The next selection takes it (it is done now).
        EXPECT_EQ(loop.Change.Select(), dir + "ahead.bmp");
    }
    {
        TLoop loop;
        loop.Host.Controls.IsDir = true;
        loop.Host.Controls.DirName = dir;
        loop.Change.ReadAhead();
        loop.Host.Controls.DirName = dir + "elsewhere";
        EXPECT_TRUE(returnsAtOnce(loop));
    }
    {
        TLoop loop;
        loop.Host.SetList({"a"});
        loop.Change.ReadAhead();
        EXPECT_TRUE(loop.Host.Aside.empty());
        loop.Host.Controls.RRandom2 = true;
        loop.Change.ReadAhead();
        EXPECT_EQ(loop.Host.Aside.size(), 1u);
    }
    {
        // The same folder: the selection waits for what it uses.
        TLoop loop;
        loop.Host.Controls.IsDir = true;
        loop.Host.Controls.DirName = dir;
        loop.Change.ReadAhead();
        auto done = std::async(std::launch::async, [&] { return loop.Change.Select(); });
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        loop.Host.RunAsideWork();
        EXPECT_EQ(done.get(), dir + "ahead.bmp");
    }
}

} // namespace
