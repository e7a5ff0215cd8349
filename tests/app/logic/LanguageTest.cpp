/*
 * Checks how the display language is chosen, how texts are looked up in it and how the setting is
 * stored. The lookups take no language argument; they follow one shared language set through
 * SetLanguage. Expectations in Japanese rely on that language being in force when a test begins,
 * so a test that switches has to switch back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/CommandLine.h"
#include "app/Countdown.h"
#include "app/Extended.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "sys/RegistryMemory.h"

namespace {

// Puts the language back for the tests that follow.
struct TSpeak {
    // The switch lasts as long as the object, so it needs a name: a temporary would end, and undo
    // it, at the semicolon.
    explicit TSpeak(lv::TLanguage L) { lv::SetLanguage(L); }
    // Runs on an early return from a failed ASSERT as well. It sets Japanese rather than the
    // language found before, so nested objects would not bring back an outer English.
    ~TSpeak() { lv::SetLanguage(lv::TLanguage::Japanese); }
};

TEST(Language, TheSettingOrTheUsersOwnLanguageChooses) {
    using lv::TLanguage;
    // The setting counts only when it matches exactly; otherwise the user's own language decides.
    // "JA" for a user without Japanese gives English, so case matters.
    const struct {
        const char* Setting;
        bool UserJapanese;
        TLanguage Result;
    } cases[] = {
        {"", true, TLanguage::Japanese},    {"", false, TLanguage::English},
        {"ja", false, TLanguage::Japanese}, {"en", true, TLanguage::English},
        {"JA", false, TLanguage::English},  {"fr", true, TLanguage::Japanese},
        {"en ", false, TLanguage::English}, {"日本語", true, TLanguage::Japanese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lv::ChooseLanguage(c.Setting, c.UserJapanese), c.Result) << c.Setting;
    EXPECT_EQ(lv::NormalLanguageSetting("ja"), "ja");
    EXPECT_EQ(lv::NormalLanguageSetting("en"), "en");
    for (const char* other : {"", "EN", "de", "ja\n", "\xFF"})
        EXPECT_EQ(lv::NormalLanguageSetting(other), "") << other;
}

// Every key once, and every text in both languages.
TEST(Language, EveryTextHasBothLanguages) {
    // The set is new for each table, so a key has to be unique within its table but may stand in
    // both.
    for (auto table : {lv::CaptionTexts(), lv::OtherTexts()}) {
        std::set<std::string> keys;
        for (const lv::TTextEntry& e : table) {
            EXPECT_TRUE(keys.insert(e.Key).second) << e.Key;
            // Checked on its own because the string comparison counts a null pointer as different
            // from "" and would let it pass.
            ASSERT_NE(e.English, nullptr) << e.Key;
            EXPECT_STRNE(e.English, "") << e.Key;
        }
    }
    // Only this table is checked for Japanese; for captions the caller hands in the Japanese text,
    // as the second argument of Caption.
    for (const lv::TTextEntry& e : lv::OtherTexts()) {
        ASSERT_NE(e.Japanese, nullptr) << e.Key;
        EXPECT_STRNE(e.Japanese, "") << e.Key;
    }
}

// The design's texts stay exactly as they were in Japanese; English has its own.
TEST(Language, JapaneseIsTheDesignsTextAndEnglishItsOwn) {
    const std::pair<const char*, const char*> design[] = {
        {"NextWall", "今すぐ張り替え"},
        {"K1", "設定メニュー"},
        {"K1.Hint", "設定メニューを呼び出します"},
        {"ActionF", "動作一時停止"},
        {"ActionF.Hint", "一時的に動作を停止させます"},
        {"Pause", lv::PauseCaption},
        {"Resume", lv::ResumeCaption},
        {"Filter.Pictures", "画像ファイル"},
    };
    for (const auto& [key, text] : design) EXPECT_EQ(lv::Text(key), text) << key;
    EXPECT_EQ(lv::CountdownText(545), "9分5秒");
    EXPECT_EQ(lv::Caption("RRandom", "ランダム"), "ランダム");
    // An unknown key comes back as itself, so a missing entry shows as its key and not as an empty
    // text.
    EXPECT_EQ(lv::Text("NoSuchKey"), "NoSuchKey");
    EXPECT_EQ(lv::Text("Wallpaper.CannotSet", "C:\\壁.bmp"),
              "デスクトップの壁紙を \"C:\\壁.bmp\" に設定できません。");

    // From here to the end of the test the same lookups answer in English.
    TSpeak english(lv::TLanguage::English);
    EXPECT_EQ(lv::Text("K1"), "Settings");
    // The argument contains "%1" itself and must come out unchanged: text that was put in is not
    // searched for places to fill again.
    EXPECT_EQ(lv::Text("Wallpaper.CannotSet", "C:\\%1.bmp"),
              "Cannot set the desktop wallpaper to \"C:\\%1.bmp\".");
    EXPECT_EQ(lv::CountdownText(545), "9 min 5 s");
    EXPECT_EQ(lv::Caption("RRandom", "ランダム"), "Random");
    // A row that the table does not know yet keeps its Japanese caption.
    EXPECT_EQ(lv::Caption("NoSuchRow", "新しい"), "新しい");
    const std::string usage = lv::UsageText();
    EXPECT_NE(usage.find("changes the wallpaper now"), std::string::npos);
    EXPECT_EQ(usage.find("張り替え"), std::string::npos);
}

// "Language" in the section "Extended": automatic by default, written as stored text, and a
// value that is none of the three reads as automatic.
TEST(Language, TheSettingIsStoredWithTheFourthPage) {
    const std::string section = std::string(lv::StoreKey) + "\\Extended";
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    EXPECT_EQ(lv::LoadExtendedSettings(*root).Language, "");
    lv::TExtendedSettings s;
    s.Language = "en";
    lv::SaveExtendedSettings(*root, s);
    sys::TRegData d;
    ASSERT_TRUE(reg.GetValue(section, "Language", d));
    EXPECT_EQ(d.Type, sys::regSz);
    // The explicit length keeps the NUL that is stored with the text.
    EXPECT_EQ(d.Bytes, std::string("en\0", 3));
    EXPECT_EQ(lv::LoadExtendedSettings(*root).Language, "en");
    // These have the right type but are not one of the accepted texts; each replaces the "en"
    // saved above, so the empty result comes from refusing it.
    for (const char* bad : {"english", "EN", "1"}) {
        reg.SetValue(section, "Language", sys::regSz, std::string(bad) + '\0');
        EXPECT_EQ(lv::LoadExtendedSettings(*root).Language, "") << bad;
    }
    reg.SetValue(section, "Language", sys::regDWord, std::string("\1\0\0\0", 4));
    lv::TExtendedSettings loaded;
    EXPECT_NO_THROW(lv::LoadExtendedSettings(*root, loaded)); // the wrong kind stops nothing
    EXPECT_EQ(loaded.Language, "");
}

} // namespace
