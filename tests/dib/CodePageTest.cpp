// The program names files in UTF-8 and reaches them through the wide calls; the test system runs
// under code page 932 all the same, so that what the design's ANSI names met is met here too.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "dib/LmDIB.h"
#include "sys/File.h"
#include "sys/FindFile.h"
#include "sys/Text.h"

namespace {

std::string TempDir() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buf);
    return sys::WideToUtf8(std::wstring_view(buf, n));
}

TEST(CodePage, AnsiCodePageIs932) {
    EXPECT_EQ(GetACP(), 932u);
}

// Names the code page holds (表 ends in the byte of '\' there) and names it cannot hold.
TEST(CodePage, NamesInAnyScriptAreWrittenFoundAndReadAgain) {
    for (const std::string leaf : {"lv表.bmp", "lv한국어_ünï_😀.bmp", "lvпривет_写真.bmp"}) {
        const std::string name = TempDir() + leaf;
        TLmDIB d;
        d.SetWidth(3);
        d.SaveToFile(name);

        sys::TSearchRec found;
        bool seen = false;
        for (int r = sys::FindFirst(TempDir() + "lv*.bmp", sys::faAnyFile, found); r == 0;
             r = sys::FindNext(found))
            seen = seen || found.Name == leaf;
        sys::FindClose(found);
        EXPECT_TRUE(seen) << leaf;

        TLmDIB e;
        e.LoadFromFile(name);
        EXPECT_EQ(e.GetWidth(), 3);
        EXPECT_TRUE(sys::RemoveFile(name)) << leaf;
    }
}

} // namespace
