/*
 * Holds the main window's controls as one constant table and hands it out as a view. A row's maker
 * is a function pointer formed at compile time from a field of TLVMAIN, so calling it creates the
 * right class and fills that field in one step. Rows refer to one another by name only, and their
 * order keeps those names resolvable from top to bottom: a page or group stands before the
 * controls inside it, and a number field before the up-down that drives it.
 */
#include "app/MainLayout.h"

#include "app/Main.h"

namespace {

// The row's class, as the type of the window's field that receives the control.
template <auto Member> struct TFieldOf;
// Matches only a pointer to a TLVMAIN member that is itself a pointer, and takes the control class
// T from it: &TLVMAIN::IntTime gives T = TNumEdit. The primary template has no body, so a field of
// another kind stops the build instead of yielding a wrong maker.
template <class T, T* TLVMAIN::*Member> struct TFieldOf<Member> {
    // The form is passed to the new control as its owner, and the value of the assignment is
    // returned as the base pointer, so T must derive from TControl. A second call for the same
    // form would overwrite the field with another control; a row is meant to run once per window.
    static TControl* Make(TLVMAIN& Form) { return Form.*Member = new T(&Form); }
};
// Makers for different T share one function type, which lets them all sit in the same column of
// the table.
template <auto Member> constexpr TControl* (*Field)(TLVMAIN&) = &TFieldOf<Member>::Make;

// Parent names for the Page column. Each must stay equal to the Name in its tab sheet's row; both
// are plain text, so the compiler cannot notice a difference.
constexpr const char* Basic = "TabSheet1";
constexpr const char* Files = "TabSheet2";
constexpr const char* About = "TabSheet3";
constexpr const char* Extended = "TabSheet4";

// Bounds are left, top, width and height, counted from the parent: LMImage at 8, 16 inside
// GroupBox1 at 376, 96 lies at 384, 112 on the page. The mode buttons are children of the page,
// not of RadioGroup, so moving that frame leaves them behind. The interval must not exceed 32767,
// as the countdown reads the position as a signed 16-bit number, where 32768 would become -32768.
// For the two size fields the maximum is only a starting value, raised when a monitor is larger.
const TLayoutRow Rows[] = {
    {nullptr, Field<&TLVMAIN::PageControl>, "PageControl", {8, 0, 553, 337}, ""},

    // The basic settings.
    {"PageControl", Field<&TLVMAIN::TabSheet1>, "TabSheet1", {}, "基本設定"},
    {Basic, Field<&TLVMAIN::Label1>, "Label1", {16, 24, 48, 12}, "変更周期"},
    {Basic, Field<&TLVMAIN::IntTime>, "IntTime", {80, 18, 121, 20}, ""},
    {Basic,
     Field<&TLVMAIN::UpDown>,
     "UpDown",
     {201, 18, 15, 20},
     "",
     {.Min = 1, .Max = 32767, .Position = 10, .Buddy = "IntTime"}},
    {Basic, Field<&TLVMAIN::Label2>, "Label2", {224, 22, 12, 12}, "分"},
    {Basic, Field<&TLVMAIN::CBTN>, "CBTN", {352, 8, 83, 25}, "タイマーリセット"},
    {Basic, Field<&TLVMAIN::Button3>, "Button3", {448, 8, 83, 25}, "今すぐ張り替え"},
    {Basic, Field<&TLVMAIN::Stopping>, "Stopping", {352, 40, 81, 25}, "一時停止"},
    {Basic, Field<&TLVMAIN::Label3>, "Label3", {24, 56, 114, 12}, "次の張り替えまで あと"},
    {Basic, Field<&TLVMAIN::Label4>, "Label4", {144, 56, 33, 12}, "Label4"},
    {Basic, Field<&TLVMAIN::RadioGroup>, "RadioGroup", {8, 88, 521, 89}, "ファイルの選択方式"},
    {Basic, Field<&TLVMAIN::RRandom>, "RRandom", {16, 104, 113, 17}, "ランダム", {.Checked = true}},
    {Basic, Field<&TLVMAIN::RDOWN>, "RDOWN", {16, 120, 113, 17}, "降順"},
    {Basic, Field<&TLVMAIN::RUP>, "RUP", {16, 136, 113, 17}, "昇順"},
    {Basic,
     Field<&TLVMAIN::RRandom2>,
     "RRandom2",
     {16, 152, 281, 17},
     "ランダム（１巡するまでおなじ物は選択されません）"},
    {Basic,
     Field<&TLVMAIN::more256>,
     "more256",
     {16, 208, 241, 17},
     "256色より多色の場合に 256色に減色する"},
    {Basic, Field<&TLVMAIN::ForceSize>, "ForceSize", {16, 234, 81, 17}, "サイズ矯正"},
    {Basic, Field<&TLVMAIN::FWidth>, "FWidth", {104, 232, 41, 20}, ""},
    {Basic,
     Field<&TLVMAIN::UpDown2>,
     "UpDown2",
     {145, 232, 15, 20},
     "",
     {.Min = 1, .Max = 32767, .Position = 1, .Buddy = "FWidth"}},
    {Basic, Field<&TLVMAIN::Label6>, "Label6", {168, 234, 6, 12}, "x"},
    {Basic, Field<&TLVMAIN::FHeight>, "FHeight", {184, 232, 41, 20}, ""},
    {Basic,
     Field<&TLVMAIN::UpDown3>,
     "UpDown3",
     {225, 232, 15, 20},
     "",
     {.Min = 0, .Max = 32767, .Position = 0, .Buddy = "FHeight"}},
    {Basic, Field<&TLVMAIN::Button2>, "Button2", {256, 230, 65, 25}, "画面サイズ"},
    {Basic, Field<&TLVMAIN::Button4>, "Button4", {328, 230, 65, 25}, "画面に４枚"},
    {Basic, Field<&TLVMAIN::IconBoot>, "IconBoot", {16, 256, 129, 17}, "起動時にアイコン化"},

    // The files.
    {"PageControl", Field<&TLVMAIN::TabSheet2>, "TabSheet2", {}, "ファイル"},
    {Files, Field<&TLVMAIN::IsDir>, "IsDir", {8, 8, 137, 17}, "ディレクトリで指定する"},
    {Files, Field<&TLVMAIN::SelectDir>, "SelectDir", {464, 2, 75, 25}, "↓参照(&S)"},
    {Files, Field<&TLVMAIN::DirName>, "DirName", {8, 32, 529, 20}, ""},
    {Files, Field<&TLVMAIN::Label5>, "Label5", {8, 72, 69, 12}, "ファイルリスト"},
    {Files,
     Field<&TLVMAIN::ListBox>,
     "ListBox",
     {0, 88, 369, 185},
     "",
     {.ItemHeight = 12, .MultiSelect = true}},
    {Files, Field<&TLVMAIN::ADDBTN>, "ADDBTN", {112, 280, 75, 25}, "追加"},
    {Files, Field<&TLVMAIN::DELBTN>, "DELBTN", {200, 280, 75, 25}, "削除"},
    {Files, Field<&TLVMAIN::GroupBox1>, "GroupBox1", {376, 96, 161, 121}, "Preview"},
    {"GroupBox1", Field<&TLVMAIN::LMImage>, "LMImage", {8, 16, 145, 97}, "", {.Stretch = true}},
    {Files,
     Field<&TLVMAIN::Label13>,
     "Label13",
     {376, 224, 166, 12},
     "ファイル名をダブルクリックすると"},
    {Files,
     Field<&TLVMAIN::Label14>,
     "Label14",
     {376, 240, 168, 12},
     "すぐに壁紙にすることが出来ます"},

    // About.
    {"PageControl", Field<&TLVMAIN::TabSheet3>, "TabSheet3", {}, "Lorvandelについて"},
    {About, Field<&TLVMAIN::Bevel1>, "Bevel1", {24, 24, 33, 33}, ""},
    {About, Field<&TLVMAIN::IconMark>, "IconMark", {24, 24, 33, 33}, ""},
    {About,
     Field<&TLVMAIN::Label7>,
     "Label7",
     {80, 24, 162, 37},
     "Lorvandel",
     {.FontHeight = -37, .Bold = true, .Black = true}},
    {About,
     Field<&TLVMAIN::Label8>,
     "Label8",
     {24, 80, 167, 15},
     "Lorvandel version 1.11",
     {.FontHeight = -15, .Bold = true}},
    {About,
     Field<&TLVMAIN::Label9>,
     "Label9",
     {24, 104, 225, 12},
     "Programmed by Varnholt Software"},
    {About,
     Field<&TLVMAIN::Label10>,
     "Label10",
     {24, 120, 227, 12},
     "Icon designed by Varnholt Software"},
    {About, Field<&TLVMAIN::Label11>, "Label11", {24, 152, 99, 12}, "Support web-page :"},
    {About,
     Field<&TLVMAIN::Label12>,
     "Label12",
     {48, 168, 168, 12},
     "http://lorvandel.example.org/"},

    // Beyond the design: the fourth page. The fit buttons sit in a frame of their own, so they
    // form a group apart from the mode buttons of the basic page. Left column: decoding and
    // skipping, the skipped list below; right column: what is chosen and where it goes.
    {"PageControl", Field<&TLVMAIN::TabSheet4>, "TabSheet4", {}, "拡張"},
    {Extended,
     Field<&TLVMAIN::SystemDecoders>,
     "SystemDecoders",
     {16, 8, 260, 17},
     "Windowsの画像デコーダも使う",
     {.Checked = true}},
    {Extended,
     Field<&TLVMAIN::ExifOrientation>,
     "ExifOrientation",
     {16, 28, 260, 17},
     "写真の向きに合わせて回転する",
     {.Checked = true}},
    {Extended,
     Field<&TLVMAIN::SkipUnreadable>,
     "SkipUnreadable",
     {16, 48, 260, 17},
     "読めない画像は飛ばす"},
    {Extended, Field<&TLVMAIN::FitGroup>, "FitGroup", {8, 72, 529, 45}, "サイズ矯正の合わせ方"},
    {"FitGroup",
     Field<&TLVMAIN::FitStretch>,
     "FitStretch",
     {8, 18, 177, 17},
     "縦横比を変えて合わせる",
     {.Checked = true}},
    {"FitGroup", Field<&TLVMAIN::FitContain>, "FitContain", {192, 18, 129, 17}, "全体を収める"},
    {"FitGroup", Field<&TLVMAIN::FitCover>, "FitCover", {336, 18, 129, 17}, "画面を覆う"},
    {Extended, Field<&TLVMAIN::Label15>, "Label15", {8, 124, 260, 12}, "飛ばした画像とその理由"},
    {Extended,
     Field<&TLVMAIN::SkippedList>,
     "SkippedList",
     {0, 140, 268, 133},
     "",
     {.ItemHeight = 12}},
    {Extended, Field<&TLVMAIN::ClearSkipped>, "ClearSkipped", {179, 278, 89, 25}, "一覧を消去"},
    {Extended, Field<&TLVMAIN::PerMonitor>, "PerMonitor", {288, 28, 249, 17}, "画面ごとに別の画像"},
    {Extended,
     Field<&TLVMAIN::Label17>,
     "Label17",
     {304, 48, 233, 12},
     "オンの間「サイズ矯正」は使われません"},
    // The language of the window, beside the skipped list's button.
    {Extended, Field<&TLVMAIN::LanguageLabel>, "LanguageLabel", {8, 284, 48, 12}, "表示言語"},
    {Extended, Field<&TLVMAIN::LanguageChoice>, "LanguageChoice", {72, 280, 100, 20}, ""},

    // The candidate list: a plain list of strings that is never shown.
    {nullptr,
     Field<&TLVMAIN::Lst>,
     "Lst",
     {176, 368, 17, 17},
     "",
     {.ItemHeight = 12, .Hidden = true}},
};

} // namespace

// The view refers to the table itself and copies nothing; it stays valid for the whole run because
// Rows has static storage.
std::span<const TLayoutRow> MainLayout() {
    // The row count comes from the array's type, so adding or removing a row needs no number
    // changed here.
    return Rows;
}
