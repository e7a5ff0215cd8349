// The fourth page "拡張": its settings through the real registry, its buttons beside page 1's,
// and the open dialog's filter following the system decoders' box.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include <commctrl.h>

#include "WindowTestSupport.h"
#include "app/Main.h"

namespace {

class ExtendedPage : public ::testing::Test {
protected:
    void SetUp() override { wt::StartClean(); }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
    }
    TLVMAIN* Form = nullptr;
};

// A user's click on a button of the window.
void Click(TWinControl* C) {
    SendMessageW(C->Handle(), BM_CLICK, 0, 0);
}

TEST_F(ExtendedPage, SettingsLoadAndSaveWithTheOthers) {
    // First start: the defaults are written at the close.
    Form = new TLVMAIN(Application);
    EXPECT_TRUE(Form->SystemDecoders->GetChecked());
    EXPECT_TRUE(Form->ExifOrientation->GetChecked());
    EXPECT_FALSE(Form->SkipUnreadable->GetChecked());
    EXPECT_TRUE(Form->FitStretch->GetChecked());
    EXPECT_FALSE(Form->Subfolders->GetChecked());
    Form->Close();
    const struct {
        const char* Name;
        const char* Value;
    } defaults[] = {{"SystemDecoders", "1"}, {"ExifOrientation", "1"}, {"FitMode", "0"},
                    {"SkipUnreadable", "0"}, {"PerMonitor", "0"},      {"Subfolders", "0"}};
    for (const auto& d : defaults) EXPECT_EQ(wt::GetValue("Extended", d.Name), d.Value) << d.Name;
    delete Form;
    Form = nullptr;

    // Stored values are applied; what the user changes is written back. "ActivePage" keeps
    // the design's meaning: the fourth page is not one of its pages.
    wt::SetValue("Extended", "SystemDecoders", "0");
    wt::SetValue("Extended", "ExifOrientation", "0");
    wt::SetValue("Extended", "FitMode", "2");
    wt::SetValue("Extended", "SkipUnreadable", "1");
    wt::SetValue("Extended", "Subfolders", "1");
    wt::SetValue("Grobal", "ActivePage", "3");
    Form = new TLVMAIN(Application);
    EXPECT_TRUE(wt::Errors().empty());
    EXPECT_FALSE(Form->SystemDecoders->GetChecked());
    EXPECT_FALSE(Form->ExifOrientation->GetChecked());
    EXPECT_TRUE(Form->SkipUnreadable->GetChecked());
    EXPECT_TRUE(Form->Subfolders->GetChecked());
    EXPECT_TRUE(Form->FitCover->GetChecked());
    EXPECT_FALSE(Form->FitStretch->GetChecked() || Form->FitContain->GetChecked());
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet3);
    Click(Form->FitContain);
    Click(Form->ExifOrientation);
    Click(Form->Subfolders);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Extended", "FitMode"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "ExifOrientation"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "SystemDecoders"), "0");
    EXPECT_EQ(wt::GetValue("Extended", "SkipUnreadable"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "Subfolders"), "0");
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "3");

    // A value of the wrong kind: the others still load, the error is reported as the design's
    // are, and the close keeps them.
    delete Form;
    Form = nullptr;
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(wt::StoreKey) + "\\Grobal").c_str(), 0,
                            KEY_WRITE, &k),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(k, "More256", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(k);
    Form = new TLVMAIN(Application);
    EXPECT_EQ(wt::Errors().size(), 1u);
    EXPECT_TRUE(Form->FitContain->GetChecked());
    EXPECT_TRUE(Form->SkipUnreadable->GetChecked());
}

// A user's click on the tab of page Index.
void ClickTab(TLVMAIN* Form, int Index) {
    const HWND tabs = Form->PageControl->Handle();
    RECT r{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(Index),
                             reinterpret_cast<LPARAM>(&r)));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tabs, WM_LBUTTONUP, 0, at);
    ASSERT_EQ(Form->PageControl->GetActivePage(), Form->PageControl->Pages(Index));
}

// Closed on the fourth page, the window opens on it again. "ActivePage" keeps the design's
// values and rule, so an older version opens on the design's page shown last; when such a
// version closed on another page since, that page wins.
TEST_F(ExtendedPage, ClosedOnTheFourthPageItOpensThere) {
    wt::SetValue("Grobal", "ActivePage", "3");
    Form = new TLVMAIN(Application);
    ASSERT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet3);
    ClickTab(Form, 3);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "3");
    EXPECT_EQ(wt::GetValue("Extended", "Page4"), "3");
    delete Form;
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet4);

    // The basic page, then the fourth again: the basic page is the design's page shown last.
    ClickTab(Form, 0);
    ClickTab(Form, 3);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "Page4"), "1");
    delete Form;
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet4);
    delete Form;

    // An older version, which knows no fourth page, closed on the file page since.
    wt::SetValue("Grobal", "ActivePage", "2");
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet2);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "2");
    EXPECT_EQ(wt::GetValue("Extended", "Page4"), "0");
    EXPECT_TRUE(wt::Errors().empty());
}

// "画面ごとに別の画像" and its note stay within the region of the page kept for them; the box is
// saved with the others.
TEST_F(ExtendedPage, PerMonitorBoxAndItsNote) {
    Form = new TLVMAIN(Application);
    EXPECT_FALSE(Form->PerMonitor->GetChecked());
    const auto within = [&](TWinControl* C, RECT Region) {
        RECT r;
        GetWindowRect(C->Handle(), &r);
        MapWindowPoints(nullptr, Form->TabSheet4->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, Region.left) << C->Name;
        EXPECT_GE(r.top, Region.top) << C->Name;
        EXPECT_LE(r.right, Region.right) << C->Name;
        EXPECT_LE(r.bottom, Region.bottom) << C->Name;
    };
    within(Form->PerMonitor, {288, 28, 288 + 249, 28 + 17});
    within(Form->Label17, {304, 46, 304 + 233, 46 + 24});
    EXPECT_NE(Form->Label17->GetCaption().find("サイズ矯正"), std::string::npos);
    Click(Form->PerMonitor);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Extended", "PerMonitor"), "1");
}

TEST_F(ExtendedPage, FitButtonsAreAGroupApartFromTheModeButtons) {
    Form = new TLVMAIN(Application);
    Form->RDOWN->SetChecked(true);
    // Each of the two groups keeps its choice whatever is clicked in the other.
    for (TRadioButton* fit : {Form->FitContain, Form->FitCover, Form->FitStretch}) {
        Click(fit);
        EXPECT_TRUE(fit->GetChecked()) << fit->Name;
        EXPECT_TRUE(Form->RDOWN->GetChecked()) << fit->Name;
        EXPECT_EQ(SendMessageW(Form->RDOWN->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    }
    Click(Form->FitCover);
    for (TRadioButton* mode : {Form->RUP, Form->RRandom2, Form->RRandom}) {
        Click(mode);
        EXPECT_TRUE(mode->GetChecked()) << mode->Name;
        EXPECT_TRUE(Form->FitCover->GetChecked()) << mode->Name;
        EXPECT_EQ(SendMessageW(Form->FitCover->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    }
    // Only one fit at a time.
    EXPECT_FALSE(Form->FitStretch->GetChecked() || Form->FitContain->GetChecked());
}

TEST_F(ExtendedPage, TheFilterFollowsTheSystemDecodersBox) {
    wt::SetValue("Extended", "SystemDecoders", "0");
    Form = new TLVMAIN(Application);
    EXPECT_EQ(Form->OpenDialog->Filter, "画像ファイル(*.BMP)|*.BMP");
    Click(Form->SystemDecoders);
    const std::string on = Form->OpenDialog->Filter;
    EXPECT_TRUE(on.starts_with("画像ファイル(*.BMP;")) << on;
    EXPECT_NE(on.find(";*.png"), std::string::npos) << on;
    // The same list in the description and in the patterns.
    const std::size_t bar = on.find('|');
    ASSERT_NE(bar, std::string::npos);
    const std::size_t open = on.find('(');
    EXPECT_EQ(on.substr(open + 1, bar - open - 2), on.substr(bar + 1));
    Click(Form->SystemDecoders);
    EXPECT_EQ(Form->OpenDialog->Filter, "画像ファイル(*.BMP)|*.BMP");
}

} // namespace

namespace {

// A skipped picture's reason, an excluded picture's path and why a plug-in was not loaded are
// read to their ends: each list scrolls sideways as far as its widest entry reaches, and no
// farther once the list is cleared.
TEST_F(ExtendedPage, TheSkippedListScrollsToItsWidestEntry) {
    Form = new TLVMAIN(Application);
    for (TListBox* list : {Form->SkippedList, Form->ExcludedList, Form->PlugInList}) {
        SCOPED_TRACE(list->Name);
        list->Items().Clear();
        HWND box = list->Handle();
        RECT client;
        GetClientRect(box, &client);
        const std::string entry = "C:\\pictures\\a.png  " + std::string(200, 'w');
        list->Items().Add("b.png  short");
        list->Items().Add(entry);
        const auto extent = [&] {
            return static_cast<int>(SendMessageW(box, LB_GETHORIZONTALEXTENT, 0, 0));
        };
        const SIZE size = wt::TextExtent(box, std::wstring(entry.begin(), entry.end()));
        EXPECT_GT(size.cx, client.right);
        EXPECT_GE(extent(), size.cx);
        EXPECT_LT(extent(), size.cx + 20);
        EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & WS_HSCROLL); // the bar shows
        list->Items().Delete(1);
        EXPECT_LT(extent(), client.right);
        list->Items().Clear();
        EXPECT_EQ(extent(), 0);
    }
}

} // namespace
