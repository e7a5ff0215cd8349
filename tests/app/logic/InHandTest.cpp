#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InHand.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"
#include "toolkit/Registry.h"

namespace {

using Strings = std::vector<std::string>;

TEST(RecentWalls, GoesBackThroughTheShownOnesAndANewChangeComesOnTop) {
    lv::TRecentWalls r;
    EXPECT_FALSE(r.CanGoBack("*unknown*"));
    for (const char* w : {"a", "b", "b", "c"}) r.Push(w); // the same one twice is one
    EXPECT_EQ(r.Items(), (Strings{"a", "b", "c"}));
    EXPECT_TRUE(r.CanGoBack("c"));
    EXPECT_EQ(r.Back("c"), "b");
    EXPECT_EQ(r.Back("b"), "a");
    EXPECT_FALSE(r.CanGoBack("a"));
    EXPECT_EQ(r.Back("a"), "");
    // A change after going back: the one before it is where the user came from.
    r.Assign({"a", "b", "c"});
    EXPECT_EQ(r.Back("c"), "b");
    r.Push("d");
    EXPECT_EQ(r.Back("d"), "b");
    // A current picture not in the list (a change that failed): back is the last shown.
    r.Assign({"a", "b"});
    EXPECT_TRUE(r.CanGoBack("x"));
    EXPECT_EQ(r.Back("x"), "b");
}

TEST(RecentWalls, KeepsTheLastFiftyThroughTheStore) {
    lv::TRecentWalls r;
    for (int i = 0; i < 60; ++i) r.Push("p" + std::to_string(i));
    ASSERT_EQ(r.Items().size(), lv::RecentLimit);
    EXPECT_EQ(r.Items().front(), "p10");
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    lv::SaveNameList(*root, "Recent", r.Items());
    Strings back;
    lv::LoadNameList(*root, "Recent", lv::RecentLimit, back);
    EXPECT_EQ(back, r.Items());
    // A longer list written from outside keeps its newest entries; a bad value is dropped and
    // reported once the others are read.
    const std::string section = std::string(lv::StoreKey) + "\\Extended";
    reg.SetValue(section, "RecentCount", sys::regSz, std::string("52") + '\0');
    reg.SetValue(section, "Recent50", sys::regSz, std::string("n50") + '\0');
    reg.SetValue(section, "Recent51", sys::regDWord, std::string(4, '\1'));
    EXPECT_THROW(lv::LoadNameList(*root, "Recent", lv::RecentLimit, back), ERegistryException);
    ASSERT_EQ(back.size(), 49u);
    EXPECT_EQ(back.front(), "p12");
    EXPECT_EQ(back.back(), "n50");
}

TEST(TrayTip, NamesTheCurrentPictureOnASecondLine) {
    EXPECT_EQ(lv::TrayTip("*unknown*"), "Lorvandel");
    EXPECT_EQ(lv::TrayTip(""), "Lorvandel");
    EXPECT_EQ(lv::TrayTip("C:\\pics\\cat.jpg"), "Lorvandel\ncat.jpg");
    EXPECT_EQ(lv::TrayTip("C:cat.jpg"), "Lorvandel\ncat.jpg");
    // UTF-8 names: a folder whose last byte would be a Shift-JIS lead byte (Ё is D0 81) ends
    // where its separator stands.
    EXPECT_EQ(lv::FileNamePart("D:\\Ё\\表.jpg"), "表.jpg");
    EXPECT_EQ(lv::TrayTip("C:\\фото\\😀.png"), "Lorvandel\n😀.png");
}

} // namespace
