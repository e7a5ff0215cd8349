#include <gtest/gtest.h>

#include <cstdint>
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
    // A longer list written from outside keeps its newest entries; a value of the wrong kind
    // is dropped and stops nothing.
    const std::string section = std::string(lv::StoreKey) + "\\Extended";
    reg.SetValue(section, "RecentCount", sys::regSz, std::string("52") + '\0');
    reg.SetValue(section, "Recent50", sys::regSz, std::string("n50") + '\0');
    reg.SetValue(section, "Recent51", sys::regDWord, std::string(4, '\1'));
    ASSERT_NO_THROW(lv::LoadNameList(*root, "Recent", lv::RecentLimit, back));
    ASSERT_EQ(back.size(), lv::RecentLimit);
    EXPECT_EQ(back.front(), "p11");
    EXPECT_EQ(back.back(), "n50");
}

// A count far beyond what the section holds reads only what is there, so nothing readable is
// lost at the next save; a count of the wrong kind keeps every entry too, and a count below
// an entry leaves that entry out as stale, as the design's list does.
TEST(NameList, ReadsWhatTheSectionHoldsWhateverTheCountClaims) {
    const std::string section = std::string(lv::StoreKey) + "\\Extended";
    const auto text = [](const std::string& t) { return t + '\0'; };
    struct Case {
        std::uint32_t countType;
        std::string count;
        Strings expected;
    } cases[] = {
        {sys::regSz, text("100000000"), {"e0", "e1", "e2", "e7"}},
        {sys::regSz, text("2147483647"), {"e0", "e1", "e2", "e7"}},
        {sys::regDWord, std::string(4, '\xFF'), {"e0", "e1", "e2", "e7"}},
        {sys::regSz, text("3"), {"e0", "e1", "e2"}},
        {sys::regSz, text("-5"), {}},
    };
    for (const Case& c : cases) {
        sys::TMemoryRegistry reg;
        reg.SetValue(section, "ExcludedCount", c.countType, c.count);
        for (int i : {0, 1, 2, 7})
            reg.SetValue(section, "Excluded" + std::to_string(i), sys::regSz,
                         text("e" + std::to_string(i)));
        reg.SetValue(section, "Excluded4", sys::regMultiSz, std::string("x\0\0", 3));
        reg.SetValue(section, "Excluded007", sys::regSz, text("not an index"));
        auto root = reg.Root();
        Strings list;
        ASSERT_NO_THROW(lv::LoadNameList(*root, "Excluded", lv::ExcludedLimit, list)) << c.count;
        EXPECT_EQ(list, c.expected) << c.count;
        lv::SaveNameList(*root, "Excluded", list);
        Strings again;
        lv::LoadNameList(*root, "Excluded", lv::ExcludedLimit, again);
        EXPECT_EQ(again, c.expected) << c.count;
    }
    // The cap keeps the newest.
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    Strings many;
    for (int i = 0; i < 60; ++i) many.push_back("p" + std::to_string(i));
    lv::SaveNameList(*root, "Recent", many);
    Strings back;
    lv::LoadNameList(*root, "Recent", lv::RecentLimit, back);
    EXPECT_EQ(back, Strings(many.begin() + 10, many.end()));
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
