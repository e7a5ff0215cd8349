// The fourth page "拡張": its settings through the real registry, its buttons beside page 1's,
// and the open dialog's filter following the system decoders' box.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "WindowTestSupport.h"
#include "app/Main.h"

namespace {

class ExtendedPage : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
    }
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
    } defaults[] = {{"SystemDecoders", "1"},
                    {"ExifOrientation", "1"},
                    {"FitMode", "0"},
                    {"SkipUnreadable", "0"},
                    {"Subfolders", "0"}};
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
