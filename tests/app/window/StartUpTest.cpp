// Start-up, settings, plug-ins, tray icon and shutdown of the main window, on the real windows
// and the real registry of the test's wine prefix.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

#include <shlobj.h>

#include "WindowTestSupport.h"
#include "app/LoadPicture.h"
#include "app/Main.h"
#include "toolkit/Bitmap.h"

namespace {

std::string Folder(const std::string& Name) {
    std::string f = wt::ProgramFolder() + Name;
    CreateDirectoryA(f.c_str(), nullptr);
    return f;
}

using wt::MakeFile;

std::vector<std::string> Entries(const TListBox* Box) {
    std::vector<std::string> v;
    for (int i = 0; i < Box->Items().Count(); ++i) v.push_back(Box->Items()[i]);
    return v;
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        GetCurrentDirectoryA(MAX_PATH, SavedDir);
        // No plug-ins in the current directory unless a test moves there.
        SetCurrentDirectoryA(Folder("no-plug-ins").c_str());
    }
    void TearDown() override {
        delete Form;
        SetCurrentDirectoryA(SavedDir);
        wt::DeleteKey(wt::StoreKey);
        wt::DeleteKey(wt::ViewerKey);
    }
    void Start() {
        delete Form;
        Form = new TLVMAIN(Application);
    }
    bool Visible() { return IsWindowVisible(Form->Handle()); }
    void ExpectCentred() {
        RECT r;
        GetWindowRect(Form->Handle(), &r);
        EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
    }
    TLVMAIN* Form = nullptr;
    char SavedDir[MAX_PATH] = {};
};

TEST_F(StartUp, FirstStartWithoutTheKey) {
    ASSERT_FALSE(wt::KeyExists(wt::StoreKey));
    Start();
    EXPECT_TRUE(wt::Errors().empty());
    EXPECT_TRUE(wt::KeyExists(wt::StoreKey));
    EXPECT_EQ(Form->ListBox->Items().Count(), 0);
    EXPECT_EQ(Form->UpDown->GetPosition(), 10);
    EXPECT_EQ(Form->Label4->GetCaption(), "10分0秒");
    EXPECT_TRUE(Form->RRandom->GetChecked());
    EXPECT_FALSE(Form->RRandom2->GetChecked() || Form->RUP->GetChecked() ||
                 Form->RDOWN->GetChecked());
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(Form->UpDown2->GetPosition(), w);
    EXPECT_EQ(Form->UpDown3->GetPosition(), h);
    EXPECT_EQ(Form->UpDown2->GetMax(), w);
    EXPECT_EQ(Form->UpDown3->GetMax(), h);
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet1);
    EXPECT_TRUE(Form->Timer->GetEnabled());
    EXPECT_TRUE(Visible());
    ExpectCentred();

    // No plug-ins anywhere: bitmaps, and what the system's decoders read (on by default).
    const std::string& filter = Form->OpenDialog->Filter;
    EXPECT_TRUE(filter.starts_with("画像ファイル(*.BMP;")) << filter;
    for (const char* p : {";*.png", ";*.gif", ";*.tif"})
        EXPECT_EQ(filter.find(p) != std::string::npos, true) << p;
    EXPECT_EQ(filter.find(";*.bmp"), std::string::npos) << "one bitmap pattern";
    ASSERT_NE(Form->SusiePlugIn, nullptr);
    EXPECT_EQ(Form->SusiePlugIn->PlugInCount(), 0);
    EXPECT_EQ(Form->SusiePlugIn->CustomCode, 0);
    EXPECT_EQ(Form->SusiePlugIn->AutoSusie, SpiFalse);

    // The tray icon and the about page's icon.
    TTaskTray* tray = Form->TaskTray;
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->GetRegistered());
    EXPECT_EQ(tray->GetTipString(), "Lorvandel");
    EXPECT_EQ(tray->GetIconID(), 1);
    EXPECT_EQ(tray->GetPopupMenuR(), Form->PopupMenu);
    EXPECT_EQ(tray->GetPopupMenuL(), nullptr);
    EXPECT_FALSE(tray->GetIcon()->GetEmpty());
    EXPECT_EQ(tray->GetIconData().uCallbackMessage, WM_TRAYNOTIFY);
    EXPECT_STREQ(tray->GetIconData().szTip, "Lorvandel");
    auto* mark = dynamic_cast<TIcon*>(Form->IconMark->Graphic());
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->GetEmpty());

    // "LastWall" was never stored: the first close writes the placeholder.
    Form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "LastWall"), "*unknown*");
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "1");
    EXPECT_EQ(wt::GetValue("List", "ListCount"), "0");
}

TEST_F(StartUp, SavedSettingsAreAppliedAndWrittenBack) {
    const std::string a = MakeFile("a.bmp"), c = MakeFile("c.bmp");
    const std::string gone = wt::ProgramFolder() + "files\\gone.bmp";
    wt::SetValue("Window", "Top", "3");
    wt::SetValue("Window", "Left", "4");
    wt::SetValue("File", "IsDir", "1");
    wt::SetValue("File", "DirName", "C:\\pictures");
    wt::SetValue("List", "ListCount", "5");
    for (auto [name, value] : {std::pair<const char*, std::string>{"List0", a},
                               {"List1", gone},
                               {"List2", "(no empty)"},
                               {"List4", c}})
        wt::SetValue("List", name, value);
    const std::pair<const char*, const char*> grobal[] = {
        {"Interval", "25"},  {"RRandom", "0"},          {"RRandom2", "1"}, {"RUp", "0"},
        {"RDown", "0"},      {"LastWall", "C:\\w.bmp"}, {"More256", "1"},  {"Sized", "1"},
        {"Action", "0"},     {"IconBoot", "0"},         {"FWidth", "640"}, {"FHeight", "480"},
        {"ActivePage", "3"},
    };
    for (auto [name, value] : grobal) wt::SetValue("Grobal", name, value);
    wt::SetValue("History", "C:\\shown.bmp", "1");

    Start();
    ASSERT_TRUE(wt::Errors().empty()) << wt::Errors()[0];
    // Missing files, the missing-value text and absent values are dropped.
    EXPECT_EQ(Entries(Form->ListBox), (std::vector<std::string>{a, c}));
    EXPECT_TRUE(Form->IsDir->GetChecked());
    EXPECT_TRUE(IsWindowEnabled(Form->DirName->Handle())); // IsDirClick followed the box
    EXPECT_FALSE(IsWindowEnabled(Form->ListBox->Handle()));
    EXPECT_EQ(Form->DirName->GetText(), "C:\\pictures");
    EXPECT_EQ(Form->UpDown->GetPosition(), 25);
    EXPECT_EQ(Form->Label4->GetCaption(), "25分0秒");
    EXPECT_TRUE(Form->RRandom2->GetChecked());
    EXPECT_FALSE(Form->RRandom->GetChecked());
    EXPECT_TRUE(Form->more256->GetChecked());
    EXPECT_TRUE(Form->ForceSize->GetChecked());
    EXPECT_EQ(Form->UpDown2->GetPosition(), 640);
    EXPECT_EQ(Form->UpDown3->GetPosition(), 480);
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet3);
    EXPECT_EQ(wt::GetValue("History", "C:\\shown.bmp"), "1"); // the no-repeat mode keeps it
    ExpectCentred(); // the saved place has no visible effect

    RECT r;
    GetWindowRect(Form->Handle(), &r);
    Form->Close();
    EXPECT_TRUE(wt::Errors().empty());
    EXPECT_EQ(wt::GetValue("Window", "Top"), std::to_string(r.top));
    EXPECT_EQ(wt::GetValue("Window", "Left"), std::to_string(r.left));
    EXPECT_EQ(wt::GetValue("File", "IsDir"), "1");
    EXPECT_EQ(wt::GetValue("File", "DirName"), "C:\\pictures");
    EXPECT_EQ(wt::GetValue("List", "ListCount"), "2");
    EXPECT_EQ(wt::GetValue("List", "List0"), a);
    EXPECT_EQ(wt::GetValue("List", "List1"), c);
    EXPECT_EQ(wt::GetValue("List", "List4"), c); // beyond the new count: left alone
    EXPECT_EQ(wt::GetValue("Grobal", "LastWall"), "C:\\w.bmp");
    for (auto [name, value] : grobal) EXPECT_EQ(wt::GetValue("Grobal", name), value) << name;

    // What was written reads back as the same window.
    Start();
    EXPECT_EQ(Entries(Form->ListBox), (std::vector<std::string>{a, c}));
    EXPECT_EQ(Form->UpDown->GetPosition(), 25);
    EXPECT_TRUE(Form->RRandom2->GetChecked());
    EXPECT_EQ(Form->PageControl->GetActivePage(), Form->TabSheet3);
}

TEST_F(StartUp, SavedModeDecidesWhetherTheHistorySurvives) {
    const struct {
        const char* Value;
        const char* Button;
        bool Kept;
    } cases[] = {
        {"RUp", "RUP", false},
        {"RDown", "RDOWN", false},
        {"RRandom2", "RRandom2", true},
        {"RRandom", "RRandom", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        wt::DeleteKey(wt::StoreKey);
        wt::SetValue("Grobal", "RRandom", "0");
        wt::SetValue("Grobal", c.Value, "1");
        wt::SetValue("History", "C:\\shown.bmp", "1");
        Start();
        auto* button = dynamic_cast<TRadioButton*>(Form->FindComponent(c.Button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->GetChecked());
        EXPECT_EQ(wt::KeyExists(std::string(wt::StoreKey) + "\\History"), c.Kept);
    }
}

TEST_F(StartUp, IconBootStartsHiddenAndTheTrayShowsTheWindowCentred) {
    wt::SetValue("Grobal", "IconBoot", "1");
    Start();
    EXPECT_TRUE(Form->IconBoot->GetChecked());
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(Form->Timer->GetEnabled()); // hidden, yet counting down
    ASSERT_NE(NotifyWindow(), nullptr);

    // A double-click with either button, as the shell reports it.
    for (LPARAM message : {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK}) {
        Form->Hide();
        SendMessageW(NotifyWindow()->Handle(), WM_TRAYNOTIFY, 1, message);
        EXPECT_TRUE(Visible());
    }
    ExpectCentred();
}

TEST_F(StartUp, SavedPauseLeavesTheTimerOff) {
    wt::SetValue("Grobal", "Action", "1");
    Start();
    EXPECT_TRUE(Form->ActionF->GetChecked());
    EXPECT_FALSE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Stopping->GetCaption(), "動作再開");
    EXPECT_EQ(Form->Label4->GetCaption(), "10分0秒");
}

TEST_F(StartUp, AHugeStoredCountReadsOnlyTheValuesThatExist) {
    const std::string a = MakeFile("a.bmp"), c = MakeFile("c.bmp");
    wt::SetValue("List", "ListCount", "2000000000");
    wt::SetValue("List", "List0", a);
    wt::SetValue("List", "List1999999999", c);
    Start();
    EXPECT_EQ(Entries(Form->ListBox), (std::vector<std::string>{a, c}));
}

TEST_F(StartUp, ARegistryErrorSkipsTheRestOfTheStart) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(wt::StoreKey) + "\\Grobal").c_str(),
                              0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    DWORD v = 25;
    RegSetValueExA(k, "Interval", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
    const std::pair<const char*, const char*> kept[] = {
        {"More256", "1"}, {"Sized", "1"}, {"FWidth", "400"}, {"LastWall", "C:\\w.bmp"}};
    for (auto [name, value] : kept) wt::SetValue("Grobal", name, value);
    Start();
    EXPECT_EQ(wt::Errors(), std::vector<std::string>{"Invalid data type for 'Interval'"});
    EXPECT_FALSE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Label4->GetCaption(), "Label4");
    EXPECT_FALSE(Visible());

    // The values after the bad one are loaded all the same, and the close keeps them; the bad
    // value is written back as text, the interval the window had.
    EXPECT_TRUE(Form->more256->GetChecked());
    EXPECT_EQ(Form->UpDown2->GetPosition(), 400);
    Form->Close();
    for (auto [name, value] : kept) EXPECT_EQ(wt::GetValue("Grobal", name), value) << name;
    EXPECT_EQ(wt::GetValue("Grobal", "Interval"), "10");
}

// What goes beyond the design never stops the start: a value of the wrong kind in "Extended"
// reads as its default, the countdown runs, and the close writes it back as text; a count far
// beyond the entries there reads those entries quickly, and the close keeps them.
TEST_F(StartUp, AValueOfExtendedOfTheWrongKindOrAHugeCountStopsNothing) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(wt::StoreKey) + "\\Extended").c_str(),
                              0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const DWORD zero = 0;
    RegSetValueExA(k, "SystemDecoders", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                   sizeof zero);
    RegSetValueExA(k, "Language", 0, REG_BINARY, reinterpret_cast<const BYTE*>("en"), 2);
    RegSetValueExA(k, "SkipUnreadable", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("1\0"), 3);
    RegCloseKey(k);
    wt::SetValue("Extended", "ExcludedCount", "100000000");
    for (const char* i : {"0", "1", "2"})
        wt::SetValue("Extended", std::string("Excluded") + i, std::string("C:\\x") + i + ".bmp");
    wt::SetValue("Extended", "RecentCount", "2147483647");
    wt::SetValue("Extended", "Recent0", "C:\\r.bmp");
    Start();
    EXPECT_TRUE(wt::Errors().empty()) << wt::Errors()[0];
    EXPECT_TRUE(Form->Timer->GetEnabled());
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(Form->SystemDecoders->GetChecked());
    EXPECT_FALSE(Form->SkipUnreadable->GetChecked());
    EXPECT_EQ(Form->Excluded(),
              (std::vector<std::string>{"C:\\x0.bmp", "C:\\x1.bmp", "C:\\x2.bmp"}));
    Form->Close();
    EXPECT_EQ(wt::GetValue("Extended", "SystemDecoders"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "SkipUnreadable"), "0");
    EXPECT_EQ(wt::GetValue("Extended", "ExcludedCount"), "3");
    EXPECT_EQ(wt::GetValue("Extended", "Excluded2"), "C:\\x2.bmp");
    EXPECT_EQ(wt::GetValue("Extended", "RecentCount"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "Recent0"), "C:\\r.bmp");
}

TEST_F(StartUp, AFailedSaveAbandonsTheClose) {
    Start();
    ASSERT_TRUE(Visible());
    // A volatile parent takes no lasting child: the store's key cannot be made.
    wt::DeleteKey("SOFTWARE\\Varnholt");
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Varnholt", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    SendMessageW(Form->Handle(), WM_CLOSE, 0, 0);
    wt::DeleteKey("SOFTWARE\\Varnholt");
    ASSERT_EQ(wt::Errors().size(), 1u);
    EXPECT_NE(wt::Errors()[0].find(wt::StoreKey), std::string::npos) << wt::Errors()[0];
    EXPECT_TRUE(Visible());
}

TEST_F(StartUp, PlugInsOfBothFoldersMakeTheFilter) {
    SetCurrentDirectoryA((wt::ProgramFolder() + "spi-here").c_str());
    // The viewer's folder without its closing "\".
    wt::SetString(wt::ViewerKey, "Path", wt::ProgramFolder() + "spi-viewer");
    // The design's filter: the plug-ins' patterns alone.
    wt::SetValue("Extended", "SystemDecoders", "0");
    Start();
    ASSERT_EQ(Form->SusiePlugIn->PlugInCount(), 2);
    // The host upper-cases the plug-ins' patterns; the second reports three, the last counts.
    EXPECT_EQ(Form->OpenDialog->Filter, "画像ファイル(*.BMP;*.LVP;*.CCC)|*.BMP;*.LVP;*.CCC");
}

// A 2 x 1 picture that only the test plug-in reads.
std::string TestPicture() {
    const char bytes[] = {'L', 'V', 'P', 'X', 2, 0, 1, 0, 10, 20, 30, 40, 50, 60};
    return MakeFile("pic.lvp", std::string(bytes, sizeof bytes));
}

TEST_F(StartUp, ShutdownReleasesTheHostAndACancelledLogoffNeverReachesIt) {
    SetCurrentDirectoryA((wt::ProgramFolder() + "spi-here").c_str());
    Start();
    ASSERT_EQ(Form->SusiePlugIn->PlugInCount(), 1);
    const std::string picture = TestPicture();
    {
        TBitmap decoded;
        LoadPicture(picture, &decoded, Form->SusiePlugIn);
        EXPECT_EQ(decoded.GetWidth(), 2);
    }
    EXPECT_NE(GetModuleHandleA("lvdecode.spi"), nullptr);

    // The end-of-logon query runs the shutdown work: host freed, plug-ins unloaded, saved.
    EXPECT_TRUE(SendMessageW(Form->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_EQ(Form->SusiePlugIn, nullptr);
    EXPECT_EQ(GetModuleHandleA("lvdecode.spi"), nullptr);
    EXPECT_EQ(wt::GetValue("Grobal", "Interval"), "10");

    // Another program cancels the logoff: the program runs on, without plug-ins.
    SendMessageW(Form->Handle(), WM_ENDSESSION, FALSE, 0);
    TBitmap untouched;
    untouched.SetSize(3, 3);
    EXPECT_NO_THROW(LoadPicture(picture, &untouched, Form->SusiePlugIn));
    EXPECT_EQ(untouched.GetWidth(), 3);
    EXPECT_EQ(untouched.GetHeight(), 3);

    // A later close skips the host and still saves.
    Form->UpDown->SetPosition(7);
    Form->Close();
    EXPECT_TRUE(wt::Errors().empty());
    EXPECT_EQ(wt::GetValue("Grobal", "Interval"), "7");
}

TEST_F(StartUp, SelectDirTakesTheChosenFolderAndPreselectsThePreviousChoice) {
    Start();
    // A folder of drive C: the dialog cannot look into the drive that maps the host's root.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string folder = windows;
    std::string initial = "(not run)";
    int button = IDOK;
    Form->BrowseDialog->OnInitialized = [&](TObject*, HWND Wnd, const std::string& Path,
                                            std::string&, TOKButtonState&) {
        initial = Path;
        if (button == IDOK)
            SendMessageA(Wnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        PostMessageA(Wnd, WM_COMMAND, button, 0);
    };
    // The edit's text is not handed to the dialog: the first run preselects nothing.
    Form->DirName->SetText("C:\\typed");
    Form->SelectDirClick(nullptr);
    EXPECT_EQ(initial, "");
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Form->DirName->GetText().c_str(),
                             -1, folder.c_str(), -1),
              CSTR_EQUAL)
        << Form->DirName->GetText();

    // The next run preselects that choice; cancelling leaves the edit alone.
    Form->DirName->SetText("C:\\typed");
    button = IDCANCEL;
    Form->SelectDirClick(nullptr);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, initial.c_str(), -1,
                             folder.c_str(), -1),
              CSTR_EQUAL)
        << initial;
    EXPECT_EQ(Form->DirName->GetText(), "C:\\typed");
}

} // namespace
