// The page "動作": its settings through the real registry, start with Windows through the Run
// key, the keys that work anywhere, and the tray's exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include <commctrl.h>

#include "WindowTestSupport.h"
#include "app/Main.h"
#include "toolkit/Text.h"

namespace {

const std::string RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run value "Lorvandel" as text, "(missing)" or "(type n)".
std::string RunValue() {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToWide(RunKey).c_str(), 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
        return "(missing)";
    wchar_t buf[1024] = {};
    DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
    const LONG r =
        RegQueryValueExW(k, L"Lorvandel", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return "(missing)";
    if (type != REG_SZ) return "(type " + std::to_string(type) + ")";
    return WideToUtf8(buf);
}

void DeleteRunValue() {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToWide(RunKey).c_str(), 0, KEY_SET_VALUE, &k) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(k, L"Lorvandel");
        RegCloseKey(k);
    }
}

void SetRunValue(DWORD Type, const void* Data, DWORD Size) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Utf8ToWide(RunKey).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, L"Lorvandel", 0, Type, static_cast<const BYTE*>(Data), Size);
    RegCloseKey(k);
}

std::string OwnCommand() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return "\"" + WideToUtf8(path) + "\"";
}

// A user's click on a button of the window.
void Click(TWinControl* C) {
    SendMessageW(C->Handle(), BM_CLICK, 0, 0);
}

// Ctrl+Alt+F9 and Ctrl+Alt+F10, as the hotkey control gives them and as RegisterHotKey takes
// them.
constexpr std::uint16_t CtrlAltF9 = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | VK_F9;
constexpr std::uint16_t CtrlAltF10 = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | VK_F10;

class BehaviourPage : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        DeleteRunValue();
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
        DeleteRunValue();
    }
    void Start() {
        delete Form;
        Form = new TLVMAIN(Application, System);
    }
    // The settings saved by a close, and a new start on them.
    void Restart() {
        Form->Close();
        Start();
    }
    wt::TShellRecorder System;
    TLVMAIN* Form = nullptr;
};

TEST_F(BehaviourPage, TheSettingsLoadAndSaveInTheExtendedSection) {
    Start();
    EXPECT_EQ(Form->BehaviourSettings(), lv::TBehaviourSettings{});
    EXPECT_TRUE(Form->TimesAndInterval->GetChecked());
    EXPECT_EQ(Form->HotkeyNext->GetValue(), 0);
    Form->Close();
    const std::pair<const char*, const char*> defaults[] = {
        {"HotkeyNext", "0"},     {"HotkeyPrevious", "0"},   {"HotkeyPause", "0"},
        {"HoldFullScreen", "0"}, {"HoldOnBattery", "0"},    {"HoldLocked", "0"},
        {"Times", ""},           {"TimesAndInterval", "1"}, {"MatchOrientation", "0"}};
    for (const auto& [name, text] : defaults)
        EXPECT_EQ(wt::GetValue("Extended", name), text) << name;

    // Stored values reach the controls and the record; each edit reaches the record at once.
    wt::SetValue("Extended", "HoldOnBattery", "1");
    wt::SetValue("Extended", "Times", "18:00,7:30");
    wt::SetValue("Extended", "HotkeyPause", std::to_string(CtrlAltF10));
    Start();
    EXPECT_TRUE(wt::Errors().empty());
    EXPECT_TRUE(Form->HoldOnBattery->GetChecked());
    EXPECT_EQ(Form->Times->GetText(), "07:30, 18:00");
    EXPECT_EQ(Form->HotkeyPause->GetValue(), CtrlAltF10);
    EXPECT_EQ(Form->BehaviourSettings().Times, (std::vector<int>{450, 1080}));
    Click(Form->HoldFullScreen);
    Click(Form->HoldLocked);
    Click(Form->HoldOnBattery);
    Click(Form->TimesAndInterval);
    Click(Form->MatchOrientation);
    EXPECT_TRUE(Form->BehaviourSettings().HoldFullScreen);
    EXPECT_TRUE(Form->BehaviourSettings().HoldLocked);
    EXPECT_FALSE(Form->BehaviourSettings().HoldOnBattery);
    EXPECT_FALSE(Form->BehaviourSettings().TimesAndInterval);
    EXPECT_TRUE(Form->BehaviourSettings().MatchOrientation);

    // A bad entry is named beside the field and costs none of the valid ones.
    Form->Times->SetText("7:30, 25:99, 12:00");
    EXPECT_EQ(Form->BehaviourSettings().Times, (std::vector<int>{450, 720}));
    EXPECT_EQ(Form->TimesMessage->GetCaption(), "時刻ではないので使いません: 25:99");
    Form->Times->SetText("12:00");
    EXPECT_EQ(Form->TimesMessage->GetCaption(), "");
    Form->HotkeyNext->SetValue(CtrlAltF9);
    SendMessageW(Form->HotkeyGroup->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Form->HotkeyNext->Handle()), EN_CHANGE),
                 reinterpret_cast<LPARAM>(Form->HotkeyNext->Handle()));
    EXPECT_EQ(Form->BehaviourSettings().HotkeyNext, CtrlAltF9);
    Form->Close();
    const std::pair<const char*, std::string> saved[] = {
        {"HotkeyNext", std::to_string(CtrlAltF9)},
        {"HotkeyPause", std::to_string(CtrlAltF10)},
        {"HoldFullScreen", "1"},
        {"HoldOnBattery", "0"},
        {"HoldLocked", "1"},
        {"Times", "12:00"},
        {"TimesAndInterval", "0"},
        {"MatchOrientation", "1"}};
    for (const auto& [name, text] : saved) EXPECT_EQ(wt::GetValue("Extended", name), text) << name;

    // A value of the wrong kind is its default, reports nothing, and is written right.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(wt::StoreKey) + "\\Extended").c_str(),
                            0, KEY_WRITE, &k),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(k, "HoldLocked", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(k);
    Start();
    EXPECT_TRUE(wt::Errors().empty());
    EXPECT_FALSE(Form->HoldLocked->GetChecked());
    EXPECT_TRUE(Form->HoldFullScreen->GetChecked());
    Form->Close();
    EXPECT_EQ(wt::GetValue("Extended", "HoldLocked"), "0");
}

TEST_F(BehaviourPage, ThePageComesAfterTheFourthAndClosingOnItKeepsTheDesignsPage) {
    wt::SetValue("Grobal", "ActivePage", "3");
    Start();
    EXPECT_GT(Form->TabSheetBehaviour->PageIndex(), Form->TabSheet4->PageIndex());
    Form->PageControl->SetActivePage(Form->TabSheetBehaviour);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "3");
    EXPECT_EQ(wt::GetValue("Extended", "Page4"), "0");
}

TEST_F(BehaviourPage, TheRunBoxIsTheRunKeysValue) {
    Start();
    EXPECT_FALSE(Form->StartWithWindows->GetChecked());
    Click(Form->StartWithWindows);
    EXPECT_EQ(RunValue(), OwnCommand());
    EXPECT_TRUE(Form->StartWithWindows->GetChecked());
    Click(Form->StartWithWindows);
    EXPECT_EQ(RunValue(), "(missing)");
    EXPECT_FALSE(Form->StartWithWindows->GetChecked());

    // Another tool removes the value: the box says so when the user comes back to the window.
    Click(Form->StartWithWindows);
    DeleteRunValue();
    SendMessageW(Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(Form->StartWithWindows->GetChecked());
    // Nothing else stores it.
    Form->Close();
    EXPECT_EQ(RunValue(), "(missing)");
    EXPECT_EQ(wt::GetValue("Extended", "StartWithWindows"), "(missing)");

    // Of another kind, long or another program's: unticked, left alone at start, replaced by a
    // tick.
    const std::wstring hostile = L"\"C:\\Tools\\Other.exe\" & del /q C:\\*";
    const std::wstring longer(5000, L'x');
    const std::wstring own = Utf8ToWide(OwnCommand());
    const DWORD number = 7;
    const struct {
        DWORD Type;
        const void* Data;
        DWORD Size;
    } others[] = {
        {REG_DWORD, &number, sizeof number},
        {REG_EXPAND_SZ, own.c_str(), static_cast<DWORD>((own.size() + 1) * 2)},
        {REG_SZ, hostile.c_str(), static_cast<DWORD>((hostile.size() + 1) * 2)},
        {REG_SZ, longer.c_str(), static_cast<DWORD>((longer.size() + 1) * 2)},
    };
    for (const auto& o : others) {
        SetRunValue(o.Type, o.Data, o.Size);
        const std::string before = RunValue();
        Start();
        EXPECT_FALSE(Form->StartWithWindows->GetChecked()) << before.substr(0, 40);
        EXPECT_EQ(RunValue(), before);
        Click(Form->StartWithWindows);
        EXPECT_EQ(RunValue(), OwnCommand());
        EXPECT_TRUE(Form->StartWithWindows->GetChecked());
    }
}

TEST_F(BehaviourPage, AStartAfterTheProgramMovedPointsTheRunValueHere) {
    for (const std::wstring& moved : {std::wstring(L"\"D:\\Old place\\Lorvandel.exe\""),
                                      std::wstring(L"d:\\old\\LORVANDEL.EXE")}) {
        SetRunValue(REG_SZ, moved.c_str(), static_cast<DWORD>((moved.size() + 1) * 2));
        Start();
        EXPECT_EQ(RunValue(), OwnCommand());
        EXPECT_TRUE(Form->StartWithWindows->GetChecked());
    }
}

TEST_F(BehaviourPage, AHotkeyQueuesItsCommandWhileTheWindowIsHidden) {
    Start();
    const std::string picture = wt::MakeFile("hotkey.bmp", wt::TinyBitmap());
    Form->ListBox->Items().Add(picture);
    Form->Hide();
    // Two presses before the loop comes round wait as one change.
    SendMessageW(Form->Handle(), WM_HOTKEY, 1, 0);
    SendMessageW(Form->Handle(), WM_HOTKEY, 1, 0);
    EXPECT_TRUE(System.Walls.empty());
    wt::Pump(100);
    EXPECT_EQ(System.Walls.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    // Pause, then resume.
    SendMessageW(Form->Handle(), WM_HOTKEY, 3, 0);
    wt::Pump(50);
    EXPECT_TRUE(Form->ActionF->GetChecked());
    SendMessageW(Form->Handle(), WM_HOTKEY, 3, 0);
    wt::Pump(50);
    EXPECT_FALSE(Form->ActionF->GetChecked());
    // A second picture, then back to the first.
    Form->ListBox->Items().Add(wt::MakeFile("hotkey2.bmp", wt::TinyBitmap()));
    SendMessageW(Form->Handle(), WM_HOTKEY, 1, 0);
    wt::Pump(100);
    ASSERT_EQ(System.Walls.size(), 2u);
    ASSERT_EQ(Form->Recent().Items().size(), 2u);
    const std::string first = Form->Recent().Items()[0];
    SendMessageW(Form->Handle(), WM_HOTKEY, 2, 0);
    wt::Pump(100);
    EXPECT_EQ(System.Walls.size(), 3u);
    EXPECT_EQ(Form->Recent().Items(), std::vector<std::string>{first});
    EXPECT_TRUE(wt::Errors().empty());
}

// Keys pressed as the keyboard presses them, through the system's input queue.
void Press(std::initializer_list<WORD> Keys) {
    std::vector<INPUT> in;
    for (WORD k : Keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        in.push_back(i);
    }
    for (auto k = Keys.end(); k != Keys.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--k;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// The key typed into the field is the one the system hears, with the window hidden.
TEST_F(BehaviourPage, TheFieldsKeyPressedOnTheKeyboardChangesTheWallpaper) {
    Start();
    Form->ListBox->Items().Add(wt::MakeFile("pressed.bmp", wt::TinyBitmap()));
    Form->HotkeyNext->SetValue(CtrlAltF9);
    SendMessageW(Form->HotkeyGroup->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Form->HotkeyNext->Handle()), EN_CHANGE),
                 reinterpret_cast<LPARAM>(Form->HotkeyNext->Handle()));
    Form->Hide();
    Press({VK_CONTROL, VK_MENU, VK_F9});
    wt::Pump(300);
    EXPECT_EQ(System.Walls.size(), 1u);
    // Another key changes nothing.
    Press({VK_CONTROL, VK_MENU, VK_F8});
    wt::Pump(200);
    EXPECT_EQ(System.Walls.size(), 1u);
}

// A key pressed while a change runs (its messages dispatched, as a modal box or the shell's
// call does) waits for it and then runs once, however often it was pressed.
TEST_F(BehaviourPage, AKeyPressedDuringAChangeWaitsForIt) {
    struct TPressing : wt::TShellRecorder {
        HWND Window = nullptr;
        int Depth = 0, Deepest = 0;
        bool SetDeskWallpaper(const std::string& File) override {
            Deepest = std::max(Deepest, ++Depth);
            if (Window && Walls.empty()) {
                for (int i = 0; i < 3; ++i) SendMessageW(Window, WM_HOTKEY, 1, 0);
                Application->ProcessMessages();
            }
            const bool done = TShellRecorder::SetDeskWallpaper(File);
            --Depth;
            return done;
        }
    } pressing;
    delete Form;
    Form = new TLVMAIN(Application, pressing);
    Form->ListBox->Items().Add(wt::MakeFile("during.bmp", wt::TinyBitmap()));
    Form->ListBox->Items().Add(wt::MakeFile("during2.bmp", wt::TinyBitmap()));
    pressing.Window = Form->Handle();
    Form->SetWall(nullptr);
    EXPECT_EQ(pressing.Walls.size(), 1u);
    wt::Pump(200);
    EXPECT_EQ(pressing.Walls.size(), 2u);
    EXPECT_EQ(pressing.Deepest, 1);
    delete Form;
    Form = nullptr;
}

TEST_F(BehaviourPage, AKeyAnotherProgramHoldsIsNamedKeptAndTriedAgainAtTheNextStart) {
    wt::SetValue("Extended", "HotkeyNext", std::to_string(CtrlAltF9));
    wt::SetValue("Extended", "HotkeyPrevious", std::to_string(CtrlAltF10));
    // The test holds Ctrl+Alt+F9 first.
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x4C56, MOD_CONTROL | MOD_ALT, VK_F9));
    Start();
    EXPECT_EQ(Form->HotkeyNextNote->GetCaption(), "他のプログラムが使っているキーです");
    EXPECT_EQ(Form->HotkeyPreviousNote->GetCaption(), "");
    EXPECT_EQ(Form->HotkeyNext->GetValue(), CtrlAltF9);
    // The window holds the other key.
    EXPECT_FALSE(RegisterHotKey(nullptr, 0x4C57, MOD_CONTROL | MOD_ALT, VK_F10));
    // In English too.
    Form->LanguageChoice->SetItemIndex(2);
    Form->LanguageChoiceChange(Form);
    EXPECT_EQ(Form->HotkeyNextNote->GetCaption(), "Another program holds this key");
    Form->LanguageChoice->SetItemIndex(1);
    Form->LanguageChoiceChange(Form);
    Form->Close();
    EXPECT_EQ(wt::GetValue("Extended", "HotkeyNext"), std::to_string(CtrlAltF9));

    // Let go: the next start takes it.
    UnregisterHotKey(nullptr, 0x4C56);
    Start();
    EXPECT_EQ(Form->HotkeyNextNote->GetCaption(), "");
    EXPECT_FALSE(RegisterHotKey(nullptr, 0x4C56, MOD_CONTROL | MOD_ALT, VK_F9));
    // Emptied, the field lets the key go.
    Form->HotkeyNext->SetValue(0);
    SendMessageW(Form->HotkeyGroup->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Form->HotkeyNext->Handle()), EN_CHANGE),
                 reinterpret_cast<LPARAM>(Form->HotkeyNext->Handle()));
    EXPECT_TRUE(RegisterHotKey(nullptr, 0x4C56, MOD_CONTROL | MOD_ALT, VK_F9));
    UnregisterHotKey(nullptr, 0x4C56);
}

TEST_F(BehaviourPage, TheTraysExitDoesTheCloseWorkThenEnds) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    Application->CreateForm(Form); // the program's own window: its close ends the program
    ASSERT_EQ(Application->MainForm(), Form);
    Form->Show();
    Click(Form->MatchOrientation);
    EXPECT_NE(Form->SusiePlugIn, nullptr);
    EXPECT_EQ(Form->ExitProgram->GetCaption(), "終了");
    // The design's close handlers are the work of the end: the plug-ins go, the settings stay,
    // and the message loop ends.
    ASSERT_TRUE(Form->PopupMenu->DispatchCommand(Form->ExitProgram->Command()));
    EXPECT_EQ(Form->SusiePlugIn, nullptr);
    EXPECT_EQ(wt::GetValue("Extended", "MatchOrientation"), "1");
    EXPECT_TRUE(Application->Terminated());
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(wt::Errors().empty());
}

} // namespace
