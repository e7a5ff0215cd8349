// File search with attribute masks, on a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestFolder.h"
#include "sys/FindFile.h"

using testfolder::TTempDir;

namespace {

// Gathers the names until a call returns something other than 0, which covers a failing FindFirst
// as well. Sorting makes the result independent of the order in which the system lists the folder.
std::vector<std::string> FindAll(const std::string& Mask, int Attr) {
    std::vector<std::string> names;
    sys::TSearchRec F;
    for (int r = sys::FindFirst(Mask, Attr, F); r == 0; r = sys::FindNext(F))
        names.push_back(F.Name);
    sys::FindClose(F);
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

class FindFile : public testing::Test {
protected:
    void SetUp() override {
        Dir.Write("a.txt", {'a', 'b', 'c'});
        Dir.Write("B.TXT", {});
        Dir.Write("c.dat", {});
        Dir.Write("long.txtx", {}); // "*.txt" finds it on Windows through its short name
        // The name HiddenName returns is kept, because the expected lists need the name actually
        // used.
        Hidden = Dir.HiddenName("h.txt");
        Dir.Write(Hidden, {});
        Dir.Hide(Hidden);
        // The directory has a .txt name, so only its attribute sets it apart from the files that
        // "?.txt" matches.
        ASSERT_TRUE(testfolder::MakeDir(Dir.Path() + "d.txt"));
    }
    TTempDir Dir;
    std::string Hidden;
};

// Attributes add kinds of entries and do not narrow the search: faDirectory with "?.txt" gives
// d.txt as well as the two plain files. Case in the pattern is ignored, so "?.tXt" finds both
// B.TXT and a.txt.
TEST_F(FindFile, SpecialAttributesMustBeAskedFor) {
    struct Case {
        const char* pattern;
        int attr;
        Names expected;
    } cases[] = {
        {"?.txt", 0, {"B.TXT", "a.txt"}},
        {"?.TXT", sys::faReadOnly | sys::faSysFile | sys::faArchive, {"B.TXT", "a.txt"}},
        {"?.txt", sys::faDirectory, {"B.TXT", "a.txt", "d.txt"}},
        {"*h.txt", sys::faHidden, {Hidden}},
        {"*h.txt", 0, {}},
        {"?.tXt", 0, {"B.TXT", "a.txt"}},
        {"*.txtx", 0, {"long.txtx"}},
        {"*", 0, {"B.TXT", "a.txt", "c.dat", "long.txtx"}},
        {"*.*",
         sys::faDirectory | sys::faHidden,
         {".", "..", "B.TXT", Hidden, "a.txt", "c.dat", "d.txt", "long.txtx"}},
    };
    for (Case& c : cases) {
        // The place of Hidden depends on its name, so the expected lists are sorted the same way
        // as FindAll's result.
        std::sort(c.expected.begin(), c.expected.end());
        EXPECT_EQ(FindAll(Dir.Mask(c.pattern), c.attr), c.expected) << c.pattern << " " << c.attr;
    }
}

TEST_F(FindFile, ReportsNameSizeAndAttributes) {
    sys::TSearchRec F;
    ASSERT_EQ(sys::FindFirst(Dir.Mask("a.*"), sys::faAnyFile, F), 0);
    EXPECT_EQ(F.Name, "a.txt");
    EXPECT_EQ(F.Size, 3);
    EXPECT_EQ(F.Attr & sys::faDirectory, 0);
    // a.txt is the only match for "a.*", so the second step must report the end.
    EXPECT_NE(sys::FindNext(F), 0);
    sys::FindClose(F);
    ASSERT_EQ(sys::FindFirst(Dir.Mask("d.txt"), sys::faDirectory, F), 0);
    EXPECT_NE(F.Attr & sys::faDirectory, 0);
    // Left open: the record's destructor ends the search.
}

TEST_F(FindFile, NothingFoundIsAnError) {
    sys::TSearchRec F;
    EXPECT_NE(sys::FindFirst(Dir.Mask("*.none"), sys::faAnyFile, F), 0);
    // After a failed FindFirst the record must still accept FindNext, which fails too, and
    // FindClose.
    EXPECT_NE(sys::FindNext(F), 0);
    sys::FindClose(F);
    EXPECT_NE(sys::FindFirst(Dir.Path() + "missing" + testfolder::Sep + "*", sys::faAnyFile, F), 0);
    // Only directories match, but they were not asked for.
    EXPECT_NE(sys::FindFirst(Dir.Mask("d.*"), 0, F), 0);
}

} // namespace
