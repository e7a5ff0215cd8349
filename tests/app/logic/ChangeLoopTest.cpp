// The change loop without a window: the tries, the skipped pictures and the picks, through a
// stand-in for the window and the system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignSelection.h"
#include "FakeChangeHost.h"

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

} // namespace
