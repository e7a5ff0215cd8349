#pragma once
// The languages the window speaks: Japanese, the design's texts exactly, for a user whose
// Windows is Japanese; English everywhere else. Each text has a key: a layout row's caption is
// keyed by the row's control name, every other text by a name of its own. The Japanese texts of
// the layout stay in its rows; the others are in this table beside their English ones.
#include <span>
#include <string>

namespace lv {

enum class TLanguage { Japanese, English };

// The values of "Language" in the section "Extended": automatic (the default), or fixed.
inline constexpr const char* LanguageAuto = "";
inline constexpr const char* LanguageJapanese = "ja";
inline constexpr const char* LanguageEnglish = "en";

// The language a setting names; a value that is none of the three reads as automatic, which
// follows the user's interface language (UserJapanese).
TLanguage ChooseLanguage(const std::string& Setting, bool UserJapanese);
// The setting as stored: one of the three values, anything else made automatic.
std::string NormalLanguageSetting(const std::string& Setting);

// The language the program speaks now; Japanese, as designed, until it is set.
TLanguage Language();
void SetLanguage(TLanguage Language);

struct TTextEntry {
    const char* Key;
    const char* Japanese; // null: the layout row of that name holds it
    const char* English;
};

// The English captions of the layout's rows by control name, and the program's other texts.
std::span<const TTextEntry> CaptionTexts();
std::span<const TTextEntry> OtherTexts();

// A layout row's caption in the current language: Japanese is the row's own.
std::string Caption(const char* ControlName, const char* Japanese);
// One of the other texts in the current language; the key itself when there is none.
std::string Text(const char* Key);
// The same with its "%1" replaced by Argument.
std::string Text(const char* Key, const std::string& Argument);

#ifdef _WIN32
// Whether the user's interface language is Japanese (what "automatic" follows).
bool UserLanguageIsJapanese();
#endif

} // namespace lv
