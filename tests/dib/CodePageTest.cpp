// The program names files by ANSI byte strings in code page 932; these tests prove the test
// system really runs under it, trail bytes equal to '\' included.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "dib/LmDIB.h"

namespace {

std::string TempDir() {
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buf);
    return std::string(buf, n);
}

TEST(CodePage, AnsiCodePageIs932) {
    EXPECT_EQ(GetACP(), 932u);
}

TEST(CodePage, NameWithBackslashTrailByteIsCreatedAndFoundAgain) {
    // 0x95 0x5C is one Shift-JIS character whose second byte is the backslash.
    const std::string leaf = "lv\x95\x5C.bmp";
    const std::string name = TempDir() + leaf;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    WIN32_FIND_DATAA found;
    HANDLE f = FindFirstFileA((TempDir() + "lv*.bmp").c_str(), &found);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    bool seen = false;
    do seen = seen || leaf == found.cFileName;
    while (FindNextFileA(f, &found));
    FindClose(f);
    EXPECT_TRUE(seen);

    // The DIB library reaches the same file through its own streams.
    TLmDIB d;
    d.SetWidth(3);
    d.SaveToFile(name);
    TLmDIB e;
    e.LoadFromFile(name);
    EXPECT_EQ(e.GetWidth(), 3);
    EXPECT_TRUE(DeleteFileA(name.c_str()));
}

} // namespace
