// Where the temporary wallpaper goes, and when a picture must be written there at all.
#include <gtest/gtest.h>

#include <string>

#include "app/Wallpaper.h"

TEST(TempWallpaperPath, OneSeparatorBeforeTheTempFolder) {
    const struct {
        std::string Dir, Path;
    } cases[] = {
        {"C:\\WINDOWS", "C:\\WINDOWS\\TEMP\\Lorvande.bmp"},
        {"C:\\WINDOWS\\", "C:\\WINDOWS\\TEMP\\Lorvande.bmp"},
        {"C:\\", "C:\\TEMP\\Lorvande.bmp"}, // a drive root
        // 表 ends in the byte of "\" but is a character of its own: a separator still goes on.
        {"D:\\\x95\x5C", "D:\\\x95\x5C\\TEMP\\Lorvande.bmp"},
        {"D:\\\x95\x5C\\", "D:\\\x95\x5C\\TEMP\\Lorvande.bmp"},
        // A half-width katakana is one byte: the "\" after it is a real one.
        {"D:\\\xB1\\", "D:\\\xB1\\TEMP\\Lorvande.bmp"},
        // A lead byte with nothing after it is no pair.
        {"D:\\\x95", "D:\\\x95\\TEMP\\Lorvande.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(TempWallpaperPath(c.Dir), c.Path) << c.Dir;
}

TEST(WritesTempWallpaper, DecodedPicturesAndReducibleTablesOnly) {
    const struct {
        int PaletteSize;
        bool More256, Decoded, Writes;
    } cases[] = {
        {0, false, false, false}, {256, false, false, false}, // bitmap files, no reduction
        {256, true, false, true}, {16, true, false, true},    // 8 and 4 bits to reduce
        {4, true, false, true},   {3, true, false, false},    // four entries or more
        {2, true, false, false},  {0, true, false, false},    // 1 bit; 24 bits, no table
        {0, false, true, true},   {0, true, true, true},      // through a toolkit bitmap
        {256, false, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WritesTempWallpaper(c.PaletteSize, c.More256, c.Decoded), c.Writes)
            << c.PaletteSize << " " << c.More256 << " " << c.Decoded;
}
