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
        // Names in UTF-8, 表 among them (which ended in the byte of "\" in Shift-JIS).
        {"D:\\表", "D:\\表\\TEMP\\Lorvande.bmp"},
        {"D:\\表\\", "D:\\表\\TEMP\\Lorvande.bmp"},
        {"D:\\ｱ\\", "D:\\ｱ\\TEMP\\Lorvande.bmp"},
        {"D:\\한국어_😀", "D:\\한국어_😀\\TEMP\\Lorvande.bmp"},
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
