// The window in both languages, and names in any script through the real window: the list, the
// folder, the history, "LastWall", the settings across a restart and the wallpaper itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <windows.h>

#include <commctrl.h>

#include "TestFolder.h"
#include "WindowTestSupport.h"
#include "app/Countdown.h"
#include "app/Language.h"
#include "app/Main.h"
#include "app/MainLayout.h"
#include "app/SystemServices.h"
#include "sys/Wallpaper.h"
#include "toolkit/Text.h"

namespace {

std::wstring WindowText(HWND W) {
    wchar_t buf[256] = {};
    GetWindowTextW(W, buf, 256);
    return buf;
}

class LanguageWindow : public ::testing::Test {
protected:
    void SetUp() override { wt::StartClean(); }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
        lv::SetLanguage(lv::TLanguage::Japanese);
    }
    HWND H(const char* Name) {
        return dynamic_cast<TWinControl*>(Form->FindComponent(Name))->Handle();
    }
    // A user's choice in the fourth page's list: the list's selection, then its notification.
    void Choose(int Index) {
        HWND box = Form->LanguageChoice->Handle();
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
        SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(box));
    }
    // Every caption the window shows, in Language.
    void ExpectSpoken(lv::TLanguage Language) {
        lv::SetLanguage(Language);
        for (const TLayoutRow& row : MainLayout()) {
            if (!*row.Caption || std::string(row.Name) == "Label4") continue;
            SCOPED_TRACE(row.Name);
            const std::string expected = lv::Caption(row.Name, row.Caption);
            // A page's own window text too: screen readers and UI automation read it.
            if (row.Page && std::string(row.Page) == "PageControl") {
                EXPECT_EQ(dynamic_cast<TControl*>(Form->FindComponent(row.Name))->GetCaption(),
                          expected);
            }
            EXPECT_EQ(WindowText(H(row.Name)), Utf8ToWide(expected));
        }
        for (int i = 0; i < Form->PageControl->PageCount(); ++i) {
            EXPECT_EQ(WideToUtf8(wt::TabText(Form->PageControl->Handle(), i)),
                      Form->PageControl->Pages(i)->GetCaption());
        }
        EXPECT_EQ(Form->NextWall->GetCaption(), lv::Text("NextWall"));
        EXPECT_EQ(Form->K1->Hint, lv::Text("K1.Hint"));
        EXPECT_EQ(Form->Stopping->GetCaption(), lv::Text("Pause"));
        EXPECT_EQ(Form->LanguageChoice->GetItems()[0], lv::Text("Language.Auto"));
        EXPECT_EQ(Form->OpenDialog->Filter.rfind(lv::Text("Filter.Pictures") + "(", 0), 0u);
        // The language's font: the design's for Japanese, the system's message font else.
        LOGFONTW lf{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(H("RRandom"), WM_GETFONT, 0, 0)), sizeof lf,
                   &lf);
        EXPECT_EQ(WideToUtf8(lf.lfFaceName), Language == lv::TLanguage::Japanese
                                                 ? std::string("ＭＳ Ｐゴシック")
                                                 : Form->LanguageFont().Name);
    }
    TLVMAIN* Form = nullptr;
};

// "Language" chosen on the fourth page relabels the open window at once and is kept.
TEST_F(LanguageWindow, ChoosingTheLanguageRelabelsTheOpenWindow) {
    // The Western prefix of window_western: code page 1252 and an English user.
    if (std::getenv("LORVANDEL_EXPECT_WESTERN")) {
        EXPECT_EQ(GetACP(), 1252u);
        EXPECT_FALSE(lv::UserLanguageIsJapanese());
    }
    Form = new TLVMAIN(Application);
    const lv::TLanguage own =
        lv::UserLanguageIsJapanese() ? lv::TLanguage::Japanese : lv::TLanguage::English;
    // Automatic at the first start: the user's own language.
    EXPECT_EQ(Form->LanguageChoice->GetItemIndex(), 0);
    EXPECT_EQ(lv::Language(), own);
    ExpectSpoken(own);

    Choose(2);
    EXPECT_EQ(lv::Language(), lv::TLanguage::English);
    ExpectSpoken(lv::TLanguage::English);
    EXPECT_NE(Form->Label4->GetCaption().find(" min "), std::string::npos);
    Choose(1);
    EXPECT_EQ(lv::Language(), lv::TLanguage::Japanese);
    ExpectSpoken(lv::TLanguage::Japanese);
    EXPECT_NE(Form->Label4->GetCaption().find("分"), std::string::npos);

    Choose(2);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Extended", "Language"), "en");
    delete Form;
    Form = nullptr;
    lv::SetLanguage(lv::TLanguage::Japanese);
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->LanguageChoice->GetItemIndex(), 2);
    ExpectSpoken(lv::TLanguage::English);
    EXPECT_TRUE(wt::Errors().empty());

    // A stored value that is none of the three is automatic.
    delete Form;
    Form = nullptr;
    wt::SetValue("Extended", "Language", "klingon");
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->LanguageChoice->GetItemIndex(), 0);
    EXPECT_EQ(lv::Language(), own);
}

// Names in Korean, Cyrillic, with accents, emoji (surrogate pairs), Japanese, and a path over
// 260 characters: the folder mode and the list, the no-repeat history, "LastWall", the real
// wallpaper call and the settings across a restart.
TEST_F(LanguageWindow, NamesInAnyScriptGoEveryWayThroughTheWindow) {
    testfolder::TTempDir dir;
    const std::string folder = dir.Path() + "Ordner_фото_한국어_😀";
    ASSERT_TRUE(testfolder::MakeDir(folder));
    std::string deep = folder;
    while (Utf8ToWide(deep).size() < 280) {
        deep += "\\ünïcödé_каталог_폴더_写真";
        ASSERT_TRUE(testfolder::MakeDir(deep)) << deep.size();
    }
    const std::string bmp = wt::TinyBitmap();
    const std::vector<unsigned char> bytes(bmp.begin(), bmp.end());
    const std::string names[] = {"한국어_ünï_😀.bmp", "привет.bmp", "Café_naïve.bmp",
                                 "写真_日本.bmp", "表ヂ.bmp"};
    std::set<std::string> all;
    for (const std::string& n : names) {
        testfolder::WriteBytes(folder + "\\" + n, bytes);
        all.insert(folder + "\\" + n);
    }
    const std::string longName = deep + "\\𝄞_long.bmp";
    testfolder::WriteBytes(longName, bytes);
    ASSERT_GT(Utf8ToWide(longName).size(), 260u);

    Form = new TLVMAIN(Application);
    Form->IsDir->SetChecked(true);
    Form->DirName->SetText(folder);
    EXPECT_EQ(Form->DirName->GetText(), folder);
    Form->RRandom2->SetChecked(true);
    // One cycle of the no-repeat mode: each picture once, each the real wallpaper.
    std::set<std::string> shown;
    for (std::size_t i = 0; i < all.size(); ++i) {
        Form->SetWall(nullptr);
        const std::string wall = sys::GetDeskWallpaper();
        EXPECT_TRUE(all.count(wall)) << wall;
        shown.insert(wall);
    }
    EXPECT_EQ(shown, all);
    EXPECT_TRUE(wt::Errors().empty()) << wt::Errors().front();

    // The list: every name and the long path, the preview of one, a double-click apply.
    Form->IsDir->SetChecked(false);
    for (const std::string& n : all) Form->ListBox->Items().Add(n);
    Form->ListBox->Items().Add(longName);
    const int last = Form->ListBox->Items().Count() - 1;
    Form->ListBox->SetSelected(last, true);
    Form->ListBox->SetItemIndex(last);
    Form->ListBoxClick(nullptr);
    EXPECT_EQ(Form->LMImage->Bitmap()->GetWidth(), 1);
    Form->ListBoxDblClick(nullptr);
    EXPECT_TRUE(wt::Errors().empty()) << wt::Errors().front();
    // The system's wallpaper setting holds no path that long: the picture goes through the
    // temporary wallpaper file.
    EXPECT_EQ(sys::GetDeskWallpaper(),
              lv::SystemServices().WindowsDirectory() + "\\TEMP\\Lorvande.bmp");
    const std::string lastWall = longName;
    Form->Close();
    delete Form;
    Form = nullptr;

    // After a restart: the folder, the list, the last wallpaper.
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->DirName->GetText(), folder);
    ASSERT_EQ(Form->ListBox->Items().Count(), static_cast<int>(all.size()) + 1);
    EXPECT_EQ(Form->ListBox->Items()[last], longName);
    EXPECT_EQ(wt::GetValue("Grobal", "LastWall"), lastWall);
    // The next in the list after the last wallpaper, in the descending mode: the first entry.
    Form->RDOWN->SetChecked(true);
    Form->SetWall(nullptr);
    EXPECT_EQ(sys::GetDeskWallpaper(), Form->ListBox->Items()[0]);
    EXPECT_TRUE(wt::Errors().empty()) << wt::Errors().front();
}

// The program's manifest (the test program carries the same resources) lets the wide calls take
// paths past 260 characters where the system allows them.
TEST(Manifest, DeclaresLongPathAwareness) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC r = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(r, nullptr);
    const auto* text = static_cast<const char*>(LockResource(LoadResource(self, r)));
    const std::string manifest(text, SizeofResource(self, r));
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
}

} // namespace
