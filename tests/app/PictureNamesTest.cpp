#include <gtest/gtest.h>

#include <string>

#include "app/PictureNames.h"

namespace {

TEST(PictureNames, DBCSPairRanges) {
    struct Case {
        unsigned char lead, trail;
        bool pair;
    } cases[] = {
        {0x80, 0x40, true},  {0x9F, 0xFC, true},  {0xE0, 0x7E, true},  {0xFF, 0x80, true},
        {0x7F, 0x40, false}, {0xA0, 0x40, false}, {0xDF, 0x80, false}, {0x81, 0x3F, false},
        {0x81, 0x7F, false}, {0x81, 0xFD, false}, {0x81, 0x00, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDBCSPair(c.lead, c.trail), c.pair)
            << std::hex << int(c.lead) << " " << int(c.trail);
}

TEST(PictureNames, UpperCaseLeavesDoubleByteCharactersAlone) {
    // ヂ is 0x83 0x61: byte-wise upper-casing would make it ア (0x83 0x41).
    EXPECT_EQ(DBCSUpperCase("a\x83\x61"
                            "b.jpg"),
              "A\x83\x61"
              "B.JPG");
    // Half-width katakana are single bytes; the letter after one is upper-cased.
    EXPECT_EQ(DBCSUpperCase("\xB1"
                            "a"),
              "\xB1"
              "A");
    // A lead byte at the very end is copied unchanged.
    EXPECT_EQ(DBCSUpperCase("ab\x83"), "AB\x83");
    EXPECT_EQ(DBCSUpperCase(""), "");
    EXPECT_EQ(DBCSUpperCase("{|}~`@[z]"), "{|}~`@[Z]");
}

TEST(PictureNames, ExtensionChoosesTheDecoder) {
    struct Case {
        const char* name;
        bool bitmap, jpeg;
    } cases[] = {
        {"photo.Jpeg", false, true},
        {"photo.jpg", false, true},
        {"C:\\pics\\a.JPG", false, true},
        {"LOGO.SYS", true, false},
        {"pic.bmp", true, false},
        {"pic.bmp.png", false, false},
        {"pic.bmp ", false, false},
        {"pic.jpe", false, false},
        {"pic.jpeg2", false, false},
        {"C:\\dir.bmp\\picture", false, false}, // the "." before the last "\" is no extension
        {"C:x.bmp", true, false},
        {"a.bmp:stream", false, false}, // ":" ends the search too
        {"noext", false, false},
        {"", false, false},
        {".bmp", true, false},
        // 表 is 0x95 0x5C: its trail byte is no folder delimiter.
        {"dir.x\\\x95\x5C.bmp", true, false},
        {"a.bmp\x95\x5C"
         "b",
         false, false},
        // ヂ (0x83 0x61) stays as it is and does not hide the extension.
        {"\x83\x61.jpeg", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBitmapFile(c.name), c.bitmap) << c.name;
        EXPECT_EQ(IsJpegFile(c.name), c.jpeg) << c.name;
    }
}

TEST(PictureNames, ExtensionKeepsTheDotAndIgnoresTrailBytes) {
    EXPECT_EQ(PictureFileExt("a.b.c"), ".c");
    EXPECT_EQ(PictureFileExt("a.b\\c"), "");
    // A name whose last character is 表 (ends in "\"): the ".txt" before it still counts.
    EXPECT_EQ(PictureFileExt("x.txt\x95\x5C"), ".txt\x95\x5C");
}

} // namespace
