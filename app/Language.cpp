/*
 * Holds the program's wording in two constant tables and one current language, and answers lookups
 * by key. A stored setting is first turned into a language, that language is made current, and
 * from then on each lookup picks its column by it. Layout captions and the other texts sit in
 * separate tables with separate lookups, so a key is found only through the function that searches
 * its table. A lookup that finds nothing still returns something showable: the row's own Japanese
 * caption, or the key. Results are new strings, so text already on display stays as it was after a
 * language change until it is asked for again.
 */
#include "app/Language.h"

#include <cstring>

namespace lv {

namespace {

// The one piece of mutable state here, shared by both lookups. It has no lock, so a change on one
// thread and a lookup on another must be ordered by the callers.
TLanguage Current = TLanguage::Japanese;

// Captions of the layout's rows. A new row with a caption adds its line here.
const TTextEntry Captions[] = {
    {"TabSheet1", nullptr, "Basic"},
    {"Label1", nullptr, "Interval"},
    {"Label2", nullptr, "min"},
    {"CBTN", nullptr, "Reset timer"},
    {"Button3", nullptr, "Change now"},
    {"Stopping", nullptr, "Pause"},
    {"Label3", nullptr, "Next change in"},
    {"Label4", nullptr, "Label4"},
    {"RadioGroup", nullptr, "How the next picture is chosen"},
    {"RRandom", nullptr, "Random"},
    {"RDOWN", nullptr, "Down the list"},
    {"RUP", nullptr, "Up the list"},
    {"RRandom2", nullptr, "Random (none again until all were shown)"},
    {"more256", nullptr, "Reduce to 256 colours"},
    {"ForceSize", nullptr, "Force size"},
    {"Label6", nullptr, "x"},
    {"Button2", nullptr, "Screen"},
    {"Button4", nullptr, "Quarter"},
    {"IconBoot", nullptr, "Start in the tray"},
    {"TabSheet2", nullptr, "Files"},
    {"IsDir", nullptr, "Use a folder"},
    {"SelectDir", nullptr, "↓&Browse"},
    {"Label5", nullptr, "File list"},
    {"ADDBTN", nullptr, "Add"},
    {"DELBTN", nullptr, "Remove"},
    {"GroupBox1", nullptr, "Preview"},
    {"Label13", nullptr, "Double-click a file name"},
    {"Label14", nullptr, "to make it the wallpaper now"},
    {"TabSheet3", nullptr, "About Lorvandel"},
    {"Label7", nullptr, "Lorvandel"},
    {"Label8", nullptr, "Lorvandel version 1.11"},
    {"Label9", nullptr, "Programmed by Varnholt Software"},
    {"Label10", nullptr, "Icon designed by Varnholt Software"},
    {"Label11", nullptr, "Support web-page :"},
    {"Label12", nullptr, "http://lorvandel.example.org/"},
    {"TabSheet4", nullptr, "Extended"},
    {"SystemDecoders", nullptr, "Use the Windows image decoders too"},
    {"ExifOrientation", nullptr, "Turn photos as the camera was held"},
    {"SkipUnreadable", nullptr, "Skip pictures that cannot be read"},
    {"FitGroup", nullptr, "How a forced size fits the picture"},
    {"FitStretch", nullptr, "Stretch to the size"},
    {"FitContain", nullptr, "Show it whole"},
    {"FitCover", nullptr, "Cover the size"},
    {"Label15", nullptr, "Skipped pictures and why"},
    {"ClearSkipped", nullptr, "Clear list"},
    {"Subfolders", nullptr, "Include subfolders"},
    {"Label16", nullptr, "Pictures never to be used again"},
    {"RemoveExcluded", nullptr, "Use again"},
    {"PerMonitor", nullptr, "A picture of its own on each screen"},
    {"Label17", nullptr, "Force size is not used while it is on"},
    {"LanguageLabel", nullptr, "Language"},
    {"TabSheetBehaviour", nullptr, "Behaviour"},
    {"StartWithWindows", nullptr, "Start with Windows"},
    {"HotkeyGroup", nullptr, "Keys that work anywhere"},
    {"HotkeyNextLabel", nullptr, "Change now"},
    {"HotkeyPreviousLabel", nullptr, "Previous wallpaper"},
    {"HotkeyPauseLabel", nullptr, "Pause / resume"},
    {"HoldFullScreen", nullptr, "Not while a full-screen program runs"},
    {"HoldOnBattery", nullptr, "Not while on battery"},
    {"HoldLocked", nullptr, "Not while the computer is locked"},
    {"MatchOrientation", nullptr, "Pictures that suit each screen's shape"},
    {"TimesLabel", nullptr, "Times"},
    {"TimesNote", nullptr, "Times of day to change (HH:MM), apart by commas, up to 24"},
    {"TimesAndInterval", nullptr, "Change at the interval too"},
    {"TabSheetPlugIns", nullptr, "Plug-ins"},
    {"PlugInsLabel", nullptr, "The plug-ins found, and why any was not loaded"},
};

// Everything else the program says of its own.
const TTextEntry Others[] = {
    // The tray menu: captions and hints.
    {"NextWall", "今すぐ張り替え", "Change now"},
    {"NextWall.Hint", "壁紙を今すぐ張り替えます", "Changes the wallpaper now"},
    {"PreviousWall", "前の壁紙に戻す", "Previous wallpaper"},
    {"PreviousWall.Hint", "ひとつ前の壁紙に戻します", "Goes back to the wallpaper before this one"},
    {"OpenPicture", "この画像を開く", "Open this picture"},
    {"OpenPicture.Hint", "今の壁紙の画像を関連付けられたプログラムで開きます",
     "Opens the current picture with its program"},
    {"OpenFolder", "フォルダを開く", "Open its folder"},
    {"OpenFolder.Hint", "今の壁紙の画像をエクスプローラーで選択して表示します",
     "Shows the current picture selected in Explorer"},
    {"ExcludePicture", "この画像を今後使わない", "Never use this picture again"},
    {"ExcludePicture.Hint", "今の壁紙の画像を今後は選ばず、すぐに張り替えます",
     "Never chooses the current picture again and changes now"},
    {"K1", "設定メニュー", "Settings"},
    {"K1.Hint", "設定メニューを呼び出します", "Opens the settings"},
    {"ActionF", "動作一時停止", "Pause"},
    {"ActionF.Hint", "一時的に動作を停止させます", "Stops the changes for a while"},
    {"ExitProgram", "終了", "Exit"},
    {"ExitProgram.Hint", "設定を保存してLorvandelを終了します",
     "Saves the settings and ends Lorvandel"},
    // The page "動作": a key another program holds, and times that are none.
    {"Hotkey.Taken", "他のプログラムが使っているキーです", "Another program holds this key"},
    {"Times.Bad", "時刻ではないので使いません: ", "Not a time, not used: "},
    {"Times.TooMany", "24個より後の時刻は使いません", "Only the first 24 times are used"},
    // The pause button's two states and the countdown.
    {"Pause", "一時停止", "Pause"},
    {"Resume", "動作再開", "Resume"},
    {"Minutes", "分", " min "},
    {"Seconds", "秒", " s"},
    // The countdown while a change is held, and the next time of day.
    {"Hold.FullScreen", "待機中（全画面のアプリ）", "Waiting (full-screen program)"},
    {"Hold.Battery", "待機中（バッテリー駆動）", "Waiting (on battery)"},
    {"Hold.Locked", "待機中（ロック中）", "Waiting (locked)"},
    {"Times.Next", "次は ", "next at "},
    {"Times.Tomorrow", "次は明日 ", "next tomorrow at "},
    // The language choice on the fourth page.
    {"Language.Auto", "自動", "Automatic"},
    {"Language.Japanese", "日本語", "日本語 (Japanese)"},
    {"Language.English", "English", "English"},
    // The open dialog's filter.
    {"Filter.Pictures", "画像ファイル", "Pictures"},
    // The balloon when every try of a change failed.
    {"Balloon.Failed", "壁紙を張り替えられませんでした: ", "Could not change the wallpaper: "},
    // Why a picture was skipped, before the decoder's own message.
    {"Skip.NoDecoder", "この画像を読めるデコーダがありません", "No decoder can read this picture"},
    {"Skip.CannotOpen", "ファイルを開けません", "The file cannot be opened"},
    {"Skip.Unreadable", "画像を読めません", "The picture cannot be read"},
    // The page "プラグイン": bits, and whether each plug-in file found was loaded.
    {"PlugIn.Bits", "ビット", " bit"},
    {"PlugIn.Loaded", "読み込み済み", "loaded"},
    {"PlugIn.NotLibrary", "プラグインのライブラリではありません", "not a plug-in library"},
    {"PlugIn.NoPluginInfo", "GetPluginInfo がありません", "it has no GetPluginInfo"},
    {"PlugIn.BadVersion", "API バージョンが 00IN ではありません", "its API version is not 00IN"},
    {"PlugIn.Skipped", "読み込まない一覧にあります", "on the list of plug-ins never loaded"},
    {"PlugIn.OtherBits", "64ビット版の Lorvandel でしか使えません",
     "a 64-bit library: the 64-bit Lorvandel loads it"},
    {"PlugIn.NoHelper", "32ビットのライブラリですが LorvandelSpi32.exe がありません",
     "a 32-bit library, and no LorvandelSpi32.exe beside the program"},
    {"PlugIn.HelperFailed", "32ビットのライブラリですが読み込めませんでした",
     "a 32-bit library the helper could not load"},
    {"PlugIn.AlreadyLoaded", "同じファイルを読み込み済みです", "the same file is loaded already"},
    // A 32-bit plug-in that failed in the 64-bit program's helper (%s: its file name).
    {"PlugIn.Crashed", "プラグイン %s が異常終了しました", "The plug-in %s crashed"},
    {"PlugIn.Hung", "プラグイン %s が10秒以内に応答しませんでした",
     "The plug-in %s did not answer within 10 seconds"},
    // Errors of a change; "%1" is the file or the screen's size.
    {"Wallpaper.CannotSet", "デスクトップの壁紙を \"%1\" に設定できません。",
     "Cannot set the desktop wallpaper to \"%1\"."},
    {"Monitors.TooLarge", "画面全体（%1）が大きすぎるため、画面ごとの壁紙を作れません",
     "The screens together (%1) are too large for a picture on each screen"},
    // The command line's help box.
    {"Usage",
     "Lorvandel [/show | /next | /pause | /resume | /previous | /open | /folder | /exclude]\n\n"
     "(なし)\t設定画面を表示します\n"
     "/show\t設定画面を表示します\n"
     "/next\t今すぐ張り替えます\n"
     "/pause\t動作を一時停止します\n"
     "/resume\t動作を再開します\n"
     "/previous\t前の壁紙に戻します\n"
     "/open\t今の画像を開きます\n"
     "/folder\t今の画像のフォルダを開きます\n"
     "/exclude\t今の画像を今後使いません",
     "Lorvandel [/show | /next | /pause | /resume | /previous | /open | /folder | /exclude]\n\n"
     "(none)\tshows the window\n"
     "/show\tshows the window\n"
     "/next\tchanges the wallpaper now\n"
     "/pause\tpauses the countdown\n"
     "/resume\tresumes the countdown\n"
     "/previous\tgoes back to the previous wallpaper\n"
     "/open\topens the current picture\n"
     "/folder\tshows the current picture in its folder\n"
     "/exclude\tnever uses the current picture again"},
};

// Walks the table from the top and returns the first entry whose whole key matches, case included:
// "Label1" does not stop at "Label10", and "label1" finds nothing. With a duplicate key the later
// entry would never be reached. The pointer leads into the table passed in, here one of the two
// constant arrays, so it stays valid while the program runs. Key must not be null, because strcmp
// reads it.
const TTextEntry* Find(std::span<const TTextEntry> Table, const char* Key) {
    for (const TTextEntry& e : Table)
        if (std::strcmp(e.Key, Key) == 0) return &e;
    return nullptr;
}

} // namespace

// Works out the language without making it current; the caller passes the result to SetLanguage. A
// fixed setting wins over the user's Windows: "en" with UserJapanese true gives English, while
// "fr" with UserJapanese true falls through to the last line and gives Japanese.
TLanguage ChooseLanguage(const std::string& Setting, bool UserJapanese) {
    // An exact comparison, case included: "JA" is not this setting and ends up following
    // UserJapanese.
    if (Setting == LanguageJapanese) return TLanguage::Japanese;
    if (Setting == LanguageEnglish) return TLanguage::English;
    return UserJapanese ? TLanguage::Japanese : TLanguage::English;
}

// Keeps "ja" and "en" as they are and turns any other value, such as "JA" or "fr", into
// LanguageAuto. ChooseLanguage gives the same language for a value before and after this step, so
// normalising a setting does not change what the user sees.
std::string NormalLanguageSetting(const std::string& Setting) {
    return Setting == LanguageJapanese || Setting == LanguageEnglish ? Setting : LanguageAuto;
}

TLanguage Language() {
    return Current;
}

// Affects only lookups made afterwards; controls that already hold a text must be given it anew.
void SetLanguage(TLanguage Language) {
    // Language is the parameter here; it hides the function of the same name.
    Current = Language;
}

// A view of the table, not a copy. Japanese is null in every entry, so a reader must check it
// before making a string of it.
std::span<const TTextEntry> CaptionTexts() {
    return Captions;
}

// Here both languages are filled in for every entry, and Text relies on that: a new entry with a
// null text would break the lookup in that language.
std::span<const TTextEntry> OtherTexts() {
    return Others;
}

// Japanese must not be null: it is the result in Japanese, and also in English when the control
// has no entry.
std::string Caption(const char* ControlName, const char* Japanese) {
    // Decided before the table is searched, since the table has no Japanese captions to give.
    if (Current == TLanguage::Japanese) return Japanese;
    const TTextEntry* e = Find(Captions, ControlName);
    // A row without an English caption, such as one added without its table line, shows its
    // Japanese one instead of nothing.
    return e ? e->English : Japanese;
}

// Searches only the second table, so the name of a layout control such as "Button3" comes back
// unchanged.
std::string Text(const char* Key) {
    const TTextEntry* e = Find(Others, Key);
    // A mistyped key thus appears on the screen as itself.
    if (!e) return Key;
    return Current == TLanguage::Japanese ? e->Japanese : e->English;
}

// Takes the text in the current language first and then fills it in: "Monitors.TooLarge" with
// "3840x1080" gives "The screens together (3840x1080) are too large for a picture on each screen".
// For an unknown key the key itself is the text, and Argument is dropped unless that key contains
// "%1".
std::string Text(const char* Key, const std::string& Argument) {
    std::string t = Text(Key);
    const std::size_t at = t.find("%1");
    // The 2 is the length of "%1". Only the first one is replaced and the result is not searched
    // again, so a file name that itself contains "%1" goes in intact. A text without the mark,
    // including one that uses "%s", is returned as it is; without the check, replace would throw
    // on npos.
    if (at != std::string::npos) t.replace(at, 2, Argument);
    return t;
}

} // namespace lv
