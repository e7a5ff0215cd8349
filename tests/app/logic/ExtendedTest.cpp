/*
 * Checks the settings kept in the "Extended" registry section, the arithmetic that places a
 * picture on its target, and the log of skipped files. The settings tests work from both ends
 * against an in-memory registry: they plant raw typed bytes and load them, or save a settings
 * object and read the raw bytes back. Each of them creates its own registry, so no stored value
 * passes from one test to another. The placement and log tests need no registry and compare plain
 * results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/Extended.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"
#include "toolkit/Registry.h"

namespace {

// Full path for the raw GetValue and SetValue calls on the registry; the load and save functions
// get the root key instead and find the section themselves.
const std::string Section = std::string(lv::StoreKey) + "\\Extended";

TEST(ExtendedSettings, MissingSectionGivesTheDefaultsAndSavingWritesStrings) {
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    const lv::TExtendedSettings s = lv::LoadExtendedSettings(*root);
    EXPECT_TRUE(s.SystemDecoders);
    EXPECT_TRUE(s.ExifOrientation);
    EXPECT_EQ(s.FitMode, lv::TFitMode::Stretch);
    EXPECT_FALSE(s.SkipUnreadable);
    EXPECT_FALSE(s.PerMonitor);
    EXPECT_FALSE(s.Subfolders);

    lv::TExtendedSettings changed;
    // ExifOrientation keeps its default, so the "1" expected for it below shows that a save writes
    // unchanged settings too.
    changed.SystemDecoders = false;
    changed.FitMode = lv::TFitMode::Cover;
    changed.SkipUnreadable = true;
    changed.PerMonitor = true;
    changed.Subfolders = true;
    lv::SaveExtendedSettings(*root, changed);
    // FitMode is stored as its number, Cover as 2, so renumbering the enum would change the
    // meaning of settings already saved.
    const std::pair<const char*, const char*> stored[] = {
        {"SystemDecoders", "0"}, {"ExifOrientation", "1"}, {"FitMode", "2"},
        {"SkipUnreadable", "1"}, {"PerMonitor", "1"},      {"Subfolders", "1"}};
    for (const auto& [name, text] : stored) {
        sys::TRegData d;
        ASSERT_TRUE(reg.GetValue(Section, name, d)) << name;
        EXPECT_EQ(d.Type, sys::regSz) << name;
        // The terminating NUL belongs to the stored bytes: "0" is two bytes long.
        EXPECT_EQ(d.Bytes, std::string(text) + '\0') << name;
    }
    const lv::TExtendedSettings back = lv::LoadExtendedSettings(*root);
    EXPECT_FALSE(back.SystemDecoders);
    EXPECT_EQ(back.FitMode, lv::TFitMode::Cover);
    EXPECT_TRUE(back.SkipUnreadable);
    EXPECT_TRUE(back.PerMonitor);
    EXPECT_TRUE(back.Subfolders);
}

TEST(ExtendedSettings, AFitModeOutOfRangeOrNotANumberIsTheStretch) {
    // "3" lies just past Cover, which is stored as 2; the empty text is stored as a lone NUL.
    for (const char* text : {"3", "-1", "x", ""}) {
        sys::TMemoryRegistry reg;
        reg.SetValue(Section, "FitMode", sys::regSz, std::string(text) + '\0');
        auto root = reg.Root();
        EXPECT_EQ(lv::LoadExtendedSettings(*root).FitMode, lv::TFitMode::Stretch) << text;
    }
}

// "Page4" reopens the fourth page only beside the "ActivePage" it was written with.
TEST(ExtendedSettings, TheFourthPageComesBackBesideItsDesignPage) {
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    EXPECT_EQ(lv::LoadExtendedSettings(*root).Page4, 0);
    lv::TExtendedSettings closed;
    // Page4 holds the number of the design page it was saved beside, and 0 stands for not
    // reopening the fourth page.
    closed.Page4 = 3;
    lv::SaveExtendedSettings(*root, closed);
    sys::TRegData d;
    ASSERT_TRUE(reg.GetValue(Section, "Page4", d));
    EXPECT_EQ(d.Bytes, std::string("3") + '\0');
    const lv::TExtendedSettings back = lv::LoadExtendedSettings(*root);
    EXPECT_TRUE(lv::OpensOnExtendedPage(back, 3));
    EXPECT_FALSE(lv::OpensOnExtendedPage(back, 2)); // an older version closed on another page
    EXPECT_FALSE(lv::OpensOnExtendedPage(lv::TExtendedSettings{}, 2));
    for (const char* text : {"0", "4", "-1", "x", ""}) {
        // Replaces the valid "3" saved above, so a loaded 0 can come only from the text being
        // refused.
        reg.SetValue(Section, "Page4", sys::regSz, std::string(text) + '\0');
        EXPECT_EQ(lv::LoadExtendedSettings(*root).Page4, 0) << text;
    }
}

// A value of the wrong kind stops nothing: it reads as its default, whatever its kind, the rest
// loads, and the next save writes it as text.
TEST(ExtendedSettings, AValueOfAnotherTypeReadsAsItsDefaultAndIsWrittenBackAsText) {
    // Read as text or as a number, the first and last of these would give 0 and switch the
    // booleans off. The defaults expected below therefore show that the type alone rules a value
    // out. The multi-string needs its explicit length, as the literal would otherwise end at its
    // first NUL.
    const std::pair<std::uint32_t, std::string> kinds[] = {
        {sys::regDWord, std::string(4, '\0')},
        {sys::regBinary, "\x01\x02"},
        {sys::regMultiSz, std::string("0\0\0", 3)}};
    for (const auto& [type, bytes] : kinds) {
        sys::TMemoryRegistry reg;
        for (const char* name : {"SystemDecoders", "ExifOrientation", "FitMode", "Language"})
            reg.SetValue(Section, name, type, bytes);
        // Two readable values that differ from their defaults show that loading goes on past the
        // bad ones.
        reg.SetValue(Section, "SkipUnreadable", sys::regSz, std::string("1") + '\0');
        reg.SetValue(Section, "PerMonitor", sys::regSz, std::string("1") + '\0');
        auto root = reg.Root();
        lv::TExtendedSettings s;
        // Set against the default beforehand, so that a value left untouched by the load would be
        // noticed.
        s.SystemDecoders = false;
        ASSERT_NO_THROW(lv::LoadExtendedSettings(*root, s)) << type;
        EXPECT_TRUE(s.SystemDecoders) << type; // the default, not what s held
        EXPECT_TRUE(s.ExifOrientation) << type;
        EXPECT_EQ(s.FitMode, lv::TFitMode::Stretch) << type;
        EXPECT_EQ(s.Language, "") << type;
        EXPECT_TRUE(s.SkipUnreadable) << type;
        EXPECT_TRUE(s.PerMonitor) << type;
        lv::SaveExtendedSettings(*root, s);
        sys::TRegData d;
        ASSERT_TRUE(reg.GetValue(Section, "SystemDecoders", d));
        EXPECT_EQ(d.Type, sys::regSz) << type;
        EXPECT_EQ(d.Bytes, std::string("1") + '\0') << type;
    }
}

// One row of the table: a picture of sw by sh on a target of dw by dh. The rectangles are left,
// top, width and height, with source in picture pixels and dest in target pixels.
struct FitCase {
    int sw, sh, dw, dh;
    lv::TFitMode mode;
    lv::TFitRect source, dest;
};

TEST(FitPicture, PlacesThePictureForEachMode) {
    using M = lv::TFitMode;
    // Worked rows: 1920x1080 covering 1024x768 keeps the full height and 1080 * 1024 / 768 = 1440
    // columns, and the other 480 are cut as 240 at each side. For 1x5000 contained in 100x10 the
    // width would be 10 / 5000, which is raised to 1 and centred at (100 - 1) / 2 = 49.
    const FitCase cases[] = {
        // The stretch always maps the whole picture onto the whole target.
        {1024, 768, 400, 300, M::Stretch, {0, 0, 1024, 768}, {0, 0, 400, 300}},
        {10, 40, 400, 300, M::Stretch, {0, 0, 10, 40}, {0, 0, 400, 300}},
        // Contain: a wide picture in a squarer target gets bands above and below (odd band
        // split rounds down at the top).
        {200, 100, 100, 100, M::Contain, {0, 0, 200, 100}, {0, 25, 100, 50}},
        {100, 200, 100, 100, M::Contain, {0, 0, 100, 200}, {25, 0, 50, 100}},
        {3, 1, 10, 10, M::Contain, {0, 0, 3, 1}, {0, 3, 10, 3}},
        {1024, 768, 400, 300, M::Contain, {0, 0, 1024, 768}, {0, 0, 400, 300}},
        // A picture far thinner than one target pixel still shows one pixel.
        {1, 5000, 100, 10, M::Contain, {0, 0, 1, 5000}, {49, 0, 1, 10}},
        // Cover: the overflow is cut from both ends of the long side.
        {200, 100, 100, 100, M::Cover, {50, 0, 100, 100}, {0, 0, 100, 100}},
        {100, 200, 100, 100, M::Cover, {0, 50, 100, 100}, {0, 0, 100, 100}},
        {1920, 1080, 1024, 768, M::Cover, {240, 0, 1440, 1080}, {0, 0, 1024, 768}},
        {5000, 1, 10, 100, M::Cover, {2499, 0, 1, 1}, {0, 0, 10, 100}},
        // Upscaling a tiny picture.
        {2, 1, 9, 9, M::Cover, {0, 0, 1, 1}, {0, 0, 9, 9}},
    };
    for (const FitCase& c : cases) {
        const lv::TFitPlacement p = lv::FitPicture(c.sw, c.sh, c.dw, c.dh, c.mode);
        // The rows share the same two assertions, so this text is what tells which row failed.
        const std::string at = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " in " +
                               std::to_string(c.dw) + "x" + std::to_string(c.dh) + " mode " +
                               std::to_string(static_cast<int>(c.mode));
        EXPECT_EQ(p.Source, c.source) << at;
        EXPECT_EQ(p.Dest, c.dest) << at;
    }
}

// The empty side is checked through the opposite rectangle: a picture without width empties Dest
// on a 10x10 target, and a target without height empties Source of a 10x10 picture.
TEST(FitPicture, EmptySizesGiveEmptyPlacements) {
    for (auto m : {lv::TFitMode::Stretch, lv::TFitMode::Contain, lv::TFitMode::Cover}) {
        EXPECT_EQ(lv::FitPicture(0, 10, 10, 10, m).Dest, lv::TFitRect{});
        EXPECT_EQ(lv::FitPicture(10, 10, 10, 0, m).Source, lv::TFitRect{});
    }
}

TEST(SkipLog, KeepsOneEntryPerFileWithItsLatestReasonNewestLast) {
    lv::TSkipLog log;
    log.Add("C:\\a.png", "broken");
    log.Add("C:\\b.db", "unknown");
    // Adding a known file again moves it to the end with the new reason, which leaves b.db as the
    // first entry.
    log.Add("C:\\a.png", "truncated");
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].first, "C:\\b.db");
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(log.Entries()[1], (std::pair<std::string, std::string>{"C:\\a.png", "truncated"}));
    log.Clear();
    EXPECT_TRUE(log.Entries().empty());
}

} // namespace
