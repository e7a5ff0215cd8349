// The main window and the toolkit controls under it, checked on the real windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include <commctrl.h>

#include "WindowTestSupport.h"
#include "app/Main.h"
#include "app/MainLayout.h"
#include "sys/Wallpaper.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Text.h"

namespace {

std::vector<std::string> Errors;

void CALLBACK DismissMenu(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    EndMenu();
}

using wt::Pump;

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application->Initialize();
        Application->ErrorBoxHook = [](const std::string& m) { Errors.push_back(m); };
    }
    void SetUp() override {
        Errors.clear();
        Application->ErrorBoxHook = [](const std::string& m) { Errors.push_back(m); };
        // The window starts from the program's defaults, whatever an earlier test stored.
        wt::DeleteKey(wt::StoreKey);
        wt::DeleteKey(wt::ViewerKey);
        Form = new TLVMAIN(Application);
        Form->HandleNeeded();
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
    }

    HWND H(const char* Name) {
        auto* c = dynamic_cast<TWinControl*>(Form->FindComponent(Name));
        return c ? c->Handle() : nullptr;
    }
    static std::wstring Text(HWND W) {
        wchar_t buf[256] = {};
        GetWindowTextW(W, buf, 256);
        return buf;
    }
    TLVMAIN* Form = nullptr;
};

// Every row of the window's layout, on the real window. Labels size themselves to their text:
// a row's size is what the designer's font gave, so a label is checked for its place and for
// room for its whole text.
TEST_F(MainWindow, EveryControlSitsWhereTheLayoutPutsIt) {
    // Texts the program changes once the window is made: the countdown, the up-downs' buddies
    // and the language list's choice.
    const std::vector<std::string> changed = {"Label4", "IntTime", "FWidth", "FHeight",
                                              "LanguageChoice"};
    ASSERT_FALSE(MainLayout().empty());
    for (const TLayoutRow& p : MainLayout()) {
        SCOPED_TRACE(p.Name);
        HWND w = H(p.Name);
        ASSERT_NE(w, nullptr);
        HWND parent = p.Page ? H(p.Page) : Form->Handle();
        EXPECT_EQ(GetParent(w), parent);
        // The page control places its pages; their tabs are checked with the pages.
        if (p.Page && std::string(p.Page) == "PageControl") continue;
        RECT r;
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, p.Bounds.Left);
        EXPECT_EQ(r.top, p.Bounds.Top);
        if (dynamic_cast<TLabel*>(Form->FindComponent(p.Name))) {
            const SIZE text = wt::TextExtent(w);
            EXPECT_GE(r.right - r.left, text.cx);
            EXPECT_GE(r.bottom - r.top, text.cy);
            // A note that shows a message only when there is one starts out empty.
            if (*p.Caption) {
                EXPECT_GT(text.cx, 0);
            }
        } else {
            EXPECT_EQ(r.right - r.left, p.Bounds.Width);
            // A drop-down list takes the height its font gives it.
            if (!dynamic_cast<TComboBox*>(Form->FindComponent(p.Name))) {
                EXPECT_EQ(r.bottom - r.top, p.Bounds.Height);
            }
        }
        if (std::find(changed.begin(), changed.end(), p.Name) == changed.end()) {
            EXPECT_EQ(Text(w), Utf8ToWide(p.Caption));
        }

        // The row's settings.
        const TControlSettings& s = p.Settings;
        // Its own visibility: the pages not shown hide their controls too.
        EXPECT_EQ((GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) == 0, s.Hidden);
        if (s.Buddy) {
            EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(w, UDM_GETBUDDY, 0, 0)), H(s.Buddy));
            int lo = 0, hi = 0;
            SendMessageW(w, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                         reinterpret_cast<LPARAM>(&hi));
            EXPECT_EQ(lo, s.Min);
            // The forced size's maxima become the screen's once the settings are loaded.
            if (std::string(p.Name) == "UpDown") {
                EXPECT_EQ(hi, s.Max);
            }
        }
        if (s.ItemHeight) {
            EXPECT_EQ(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0), s.ItemHeight);
        }
        if (s.MultiSelect) {
            EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & LBS_EXTENDEDSEL);
        }
        if (s.Stretch) {
            EXPECT_TRUE(dynamic_cast<TImage*>(Form->FindComponent(p.Name))->GetStretch());
        }
        if (s.FontHeight) {
            auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
            LOGFONTW lf{};
            ASSERT_TRUE(GetObjectW(font, sizeof lf, &lf));
            EXPECT_EQ(lf.lfHeight, s.FontHeight);
            EXPECT_EQ(lf.lfWeight >= FW_BOLD, s.Bold);
        }
    }
}

TEST_F(MainWindow, LabelsFollowTheirTextUnlessAutoSizeIsOff) {
    // The countdown grows past its designed width once it shows minutes and seconds.
    Form->Label4->SetCaption("9分59秒");
    RECT r;
    GetClientRect(H("Label4"), &r);
    EXPECT_GE(r.right, wt::TextExtent(H("Label4")).cx);
    EXPECT_EQ(Form->Label4->GetLeft(), 144);
    const int wide = r.right;
    Form->Label4->SetCaption("1秒");
    GetClientRect(H("Label4"), &r);
    EXPECT_LT(r.right, wide);
    EXPECT_GE(r.right, wt::TextExtent(H("Label4")).cx);

    // A bigger font makes a bigger label.
    const int height = Form->Label6->GetHeight();
    TFont big = Form->Label6->GetFont();
    big.Height = -30;
    Form->Label6->SetFont(big);
    EXPECT_GT(Form->Label6->GetHeight(), height);

    // Without AutoSize the label keeps the size it is given.
    Form->Label2->SetAutoSize(false);
    Form->Label2->SetBounds(224, 22, 5, 5);
    Form->Label2->SetCaption("ずっと長い見出し");
    EXPECT_EQ(Form->Label2->GetWidth(), 5);
    EXPECT_EQ(Form->Label2->GetHeight(), 5);
    EXPECT_TRUE(TLabel(nullptr).GetAutoSize());
}

TEST_F(MainWindow, PagesFormAndDesignedState) {
    // The design's three pages, then those of the settings beyond it; the plug-ins' last.
    ASSERT_GE(Form->PageControl->PageCount(), 5);
    const char* tabs[] = {"基本設定", "ファイル", "Lorvandelについて", "拡張", "動作"};
    EXPECT_EQ(Form->TabSheetBehaviour->PageIndex(), 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wt::TabText(Form->PageControl->Handle(), i), Utf8ToWide(tabs[i]));
    const int plugIns = Form->TabSheetPlugIns->PageIndex();
    EXPECT_EQ(plugIns, Form->PageControl->PageCount() - 1);
    EXPECT_EQ(wt::TabText(Form->PageControl->Handle(), plugIns), Utf8ToWide("プラグイン"));
    EXPECT_EQ(Text(Form->Handle()), L"Lorvandel");
    RECT c;
    GetClientRect(Form->Handle(), &c);
    EXPECT_EQ(c.right, 569);
    EXPECT_EQ(c.bottom, 344);
    LONG_PTR style = GetWindowLongPtrW(Form->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);

    // The window font, and the two title fonts of the about page.
    struct {
        const char* Name;
        LONG Height;
        bool Bold;
    } fonts[] = {{"Label1", -12, false},
                 {"ListBox", -12, false},
                 {"Label7", -37, true},
                 {"Label8", -15, true}};
    for (auto& f : fonts) {
        SCOPED_TRACE(f.Name);
        auto font = reinterpret_cast<HFONT>(SendMessageW(H(f.Name), WM_GETFONT, 0, 0));
        LOGFONTW lf{};
        ASSERT_TRUE(GetObjectW(font, sizeof lf, &lf));
        EXPECT_EQ(lf.lfHeight, f.Height);
        EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_EQ(lf.lfWeight >= FW_BOLD, f.Bold);
        EXPECT_EQ(std::wstring(lf.lfFaceName), Utf8ToWide("ＭＳ Ｐゴシック"));
    }

    // Designed settings: the random mode, a hidden candidate list, the up-downs' buddies.
    EXPECT_EQ(SendMessageW(H("RRandom"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(GetWindowLongPtrW(H("RRandom"), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(IsWindowVisible(H("Lst")));
    EXPECT_EQ(SendMessageW(H("ListBox"), LB_GETITEMHEIGHT, 0, 0), 12);
    EXPECT_TRUE(GetWindowLongPtrW(H("ListBox"), GWL_STYLE) & LBS_EXTENDEDSEL);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(H("UpDown"), UDM_GETBUDDY, 0, 0)), H("IntTime"));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(H("UpDown2"), UDM_GETBUDDY, 0, 0)), H("FWidth"));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(H("UpDown3"), UDM_GETBUDDY, 0, 0)), H("FHeight"));
    int lo = 0, hi = 0;
    SendMessageW(H("UpDown"), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                 reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(Form->UpDown->GetPosition(), 10);
    EXPECT_EQ(Form->Timer->GetInterval(), 1000u);
    EXPECT_EQ(Form->OpenDialog->Options, ofHideReadOnly | ofAllowMultiSelect);
}

TEST_F(MainWindow, FormCreateStartsTheCountdownAndShowsTheWindowCentred) {
    // FormCreate has run: one tick after the reset shows the full interval.
    EXPECT_EQ(Form->Label4->GetCaption(), "10分0秒");
    EXPECT_TRUE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Stopping->GetCaption(), "一時停止");
    ASSERT_TRUE(IsWindowVisible(Form->Handle()));
    RECT r;
    GetWindowRect(Form->Handle(), &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);

    // Once shown, the window stays where it is put.
    Form->Hide();
    Form->SetBounds(5, 6, Form->GetWidth(), Form->GetHeight());
    Form->K1Click(nullptr);
    GetWindowRect(Form->Handle(), &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);

    // Pause and resume.
    Form->StoppingClick(nullptr);
    EXPECT_TRUE(Form->ActionF->GetChecked());
    EXPECT_FALSE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Stopping->GetCaption(), "動作再開");
    Form->ActionFClick(nullptr);
    EXPECT_FALSE(Form->ActionF->GetChecked());
    EXPECT_TRUE(Form->Timer->GetEnabled());
}

TEST_F(MainWindow, SystemCommandsThatWouldMinimiseOrMaximiseHideTheWindow) {
    // The low four bits are the system's: 0xF032 is a double-click on the title bar.
    const WPARAM hiding[] = {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_TASKLIST, 0xF032, 0xF122};
    for (WPARAM cmd : hiding) {
        SCOPED_TRACE(cmd);
        Form->Show();
        ASSERT_TRUE(IsWindowVisible(Form->Handle()));
        SendMessageW(Form->Handle(), WM_SYSCOMMAND, cmd, 0);
        EXPECT_FALSE(IsWindowVisible(Form->Handle()));
        EXPECT_FALSE(IsIconic(Form->Handle()));
        EXPECT_FALSE(IsZoomed(Form->Handle()));
        EXPECT_FALSE(Form->GetVisible());
    }
    // Other commands go to the system's handling (a hot key activates the window).
    Form->Show();
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_HOTKEY,
                 reinterpret_cast<LPARAM>(Form->Handle()));
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
}

TEST_F(MainWindow, CloseIsAllowedAndEndsTheApplication) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    delete Form;
    Application->CreateForm(Form); // the first form made this way is the main form
    ASSERT_EQ(Application->MainForm(), Form);
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(Errors.empty());
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// Destroyed by another hand (no WM_CLOSE, no close of the toolkit's): the closing work runs
// while the controls still hold what it saves, and the program ends.
TEST_F(MainWindow, AWindowDestroyedWithoutACloseSavesAndEndsTheApplication) {
    delete Form;
    Application->CreateForm(Form);
    ASSERT_EQ(Application->MainForm(), Form);
    ASSERT_NE(Form->SusiePlugIn, nullptr);
    Form->DirName->SetText("C:\\gone");
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ASSERT_TRUE(DestroyWindow(Form->Handle()));
    EXPECT_EQ(Form->SusiePlugIn, nullptr);
    EXPECT_EQ(wt::GetValue("File", "DirName"), "C:\\gone");
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MainWindow, ProgramSetStateRaisesTheClickOfCheckBoxesAndRadioButtons) {
    std::vector<std::string> clicks;
    for (const char* name : {"RRandom", "RDOWN", "RUP", "RRandom2", "IsDir"})
        dynamic_cast<TControl*>(Form->FindComponent(name))->OnClick = [&clicks](TObject* s) {
            clicks.push_back(dynamic_cast<TComponent*>(s)->Name);
        };
    Form->RUP->SetChecked(true);
    Form->RUP->SetChecked(true); // no change, no click
    EXPECT_EQ(clicks, std::vector<std::string>{"RUP"});
    EXPECT_FALSE(Form->RRandom->GetChecked());
    EXPECT_EQ(SendMessageW(H("RRandom"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(GetWindowLongPtrW(H("RRandom"), GWL_STYLE) & WS_TABSTOP);
    Form->RUP->SetChecked(false); // unchecking raises nothing
    EXPECT_EQ(clicks.size(), 1u);

    // A user's click on a radio button selects it the same way.
    SendMessageW(H("RRandom2"), BM_CLICK, 0, 0);
    EXPECT_TRUE(Form->RRandom2->GetChecked());
    EXPECT_EQ(clicks.back(), "RRandom2");

    Form->IsDir->SetChecked(true);
    EXPECT_EQ(clicks.back(), "IsDir");
    EXPECT_EQ(SendMessageW(H("IsDir"), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(H("IsDir"), BM_CLICK, 0, 0); // a user's click toggles and raises it too
    EXPECT_FALSE(Form->IsDir->GetChecked());
    EXPECT_EQ(clicks.size(), 4u);
}

TEST_F(MainWindow, FolderModeEnablesItsControlsOnly) {
    Form->IsDir->SetChecked(true); // runs IsDirClick
    for (const char* on : {"SelectDir", "DirName"}) EXPECT_TRUE(IsWindowEnabled(H(on))) << on;
    for (const char* off : {"Label5", "ListBox", "ADDBTN", "DELBTN"})
        EXPECT_FALSE(IsWindowEnabled(H(off))) << off;
    Form->IsDir->SetChecked(false);
    EXPECT_FALSE(IsWindowEnabled(H("DirName")));
    EXPECT_TRUE(IsWindowEnabled(H("ListBox")));
}

TEST_F(MainWindow, ScreenSizeButtonsAndSixteenBitPositions) {
    Form->Button4Click(nullptr);
    EXPECT_EQ(Form->UpDown2->GetPosition(), GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_EQ(Form->UpDown3->GetPosition(), GetSystemMetrics(SM_CYSCREEN) / 2);
    EXPECT_TRUE(Form->ForceSize->GetChecked());
    Form->Button2Click(nullptr);
    EXPECT_EQ(Form->UpDown2->GetPosition(), GetSystemMetrics(SM_CXSCREEN));

    // A position keeps its low 16 bits; the buddy shows it.
    Form->UpDown->SetPosition(65536 + 7);
    EXPECT_EQ(Form->UpDown->GetPosition(), 7);
    EXPECT_EQ(Text(H("IntTime")), L"7");
}

// The system as the window sees it, with a second monitor larger than the primary one, on
// which the window is; the rest is the system's own.
struct TLargerSecondMonitor : lv::TSystemServices {
    lv::TPixelSize Primary{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    lv::TPixelSize Second{3840, 2160};
    std::string WindowsDirectory() override { return lv::SystemServices().WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& File) override {
        return lv::SystemServices().SetDeskWallpaper(File);
    }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override {
        return lv::SystemServices().CurrentUserKey();
    }
    std::vector<lv::TMonitor> Monitors() override {
        return {{0, 0, Primary.Width, Primary.Height},
                {Primary.Width, 0, Second.Width, Second.Height}};
    }
    lv::TPixelSize WindowMonitorSize(HWND) override { return Second; }
};

// "画面サイズ" and "画面に４枚" on a monitor larger than the primary one give its size whole,
// which the close saves and the next start keeps.
TEST(Monitors, TheSizeButtonsGiveALargerMonitorsSizeWhole) {
    wt::StartClean();
    TLargerSecondMonitor system;
    ASSERT_GT(system.Second.Width, system.Primary.Width);
    ASSERT_GT(system.Second.Height, system.Primary.Height);
    auto* form = new TLVMAIN(Application, system);
    form->HandleNeeded();
    EXPECT_EQ(form->UpDown2->GetMax(), 3840);
    EXPECT_EQ(form->UpDown3->GetMax(), 2160);
    SendMessageW(form->Button4->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->UpDown2->GetPosition(), 1920);
    EXPECT_EQ(form->UpDown3->GetPosition(), 1080);
    SendMessageW(form->Button2->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->UpDown2->GetPosition(), 3840);
    EXPECT_EQ(form->UpDown3->GetPosition(), 2160);
    form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "FWidth"), "3840");
    EXPECT_EQ(wt::GetValue("Grobal", "FHeight"), "2160");
    delete form;

    form = new TLVMAIN(Application, system);
    form->HandleNeeded();
    EXPECT_EQ(form->UpDown2->GetPosition(), 3840);
    EXPECT_EQ(form->UpDown3->GetPosition(), 2160);
    // A monitor attached since the start, larger still.
    system.Second = {5120, 2880};
    SendMessageW(form->Button2->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->UpDown2->GetPosition(), 5120);
    EXPECT_EQ(form->UpDown3->GetPosition(), 2880);
    delete form;

    // The system's own monitors: the primary among them, every one within the range.
    form = new TLVMAIN(Application);
    const std::vector<lv::TMonitor> real = lv::SystemServices().Monitors();
    ASSERT_FALSE(real.empty());
    EXPECT_TRUE(std::any_of(real.begin(), real.end(), [&](const lv::TMonitor& m) {
        return m.Width == system.Primary.Width && m.Height == system.Primary.Height;
    }));
    for (const lv::TMonitor& m : real) {
        EXPECT_LE(m.Width, form->UpDown2->GetMax());
        EXPECT_LE(m.Height, form->UpDown3->GetMax());
    }
    delete form;
    wt::DeleteKey(wt::StoreKey);
    EXPECT_TRUE(wt::Errors().empty());
}

TEST_F(MainWindow, DeleteRemovesExactlyTheSelectedEntries) {
    TStrings& items = Form->ListBox->Items();
    for (const char* s : {"a", "b", "c", "d", "e", "f"}) items.Add(s);
    for (int i : {2, 3, 5}) Form->ListBox->SetSelected(i, true);
    Form->DELBTNClick(nullptr);
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items[0] + items[1] + items[2], "abe");
    EXPECT_EQ(SendMessageW(H("ListBox"), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Form->ListBox->SelCount(), 0);

    // UTF-8 names pass through unchanged and are shown as they are, in any script.
    const std::string name = "C:\\表\\한국어_ünï_😀.bmp";
    items.Insert(1, name);
    EXPECT_EQ(items[1], name);
    wchar_t shown[64] = {};
    SendMessageW(H("ListBox"), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(std::wstring(shown), L"C:\\表\\한국어_ünï_\U0001F600.bmp");
    EXPECT_THROW(Form->ListBox->GetSelected(4), EStringListError);
}

// The change keeps a copy of the file list between changes: every way of editing the list
// shows at the next change.
TEST_F(MainWindow, EveryEditOfTheFileListShowsAtTheNextChange) {
    const std::string a = wt::MakeFile("edit-a.bmp", wt::TinyBitmap()),
                      b = wt::MakeFile("edit-b.bmp", wt::TinyBitmap()),
                      c = wt::MakeFile("edit-c.bmp", wt::TinyBitmap());
    TStrings& items = Form->ListBox->Items();
    Form->RDOWN->SetChecked(true); // the entry after the last wallpaper
    items.Add(a);
    items.Add(b);
    Form->SetWall(nullptr);
    ASSERT_EQ(sys::GetDeskWallpaper(), a);
    const struct {
        const char* Edit;
        std::function<void()> Do;
        std::string Next;
    } cases[] = {
        // a c: after a comes c
        {"replace the next entry", [&] { items.SetString(1, c); }, c},
        // b a c: after c, back to the first
        {"insert at the front", [&] { items.Insert(0, b); }, b},
        // b c: after b comes c
        {"delete the entry after it", [&] { items.Delete(1); }, c},
        // a b: c is gone, so the list starts over
        {"clear and add",
         [&] {
             items.Clear();
             items.Add(a);
             items.Add(b);
         },
         a},
    };
    for (const auto& t : cases) {
        t.Do();
        Form->SetWall(nullptr);
        EXPECT_EQ(sys::GetDeskWallpaper(), t.Next) << t.Edit;
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MainWindow, DoubleClickInNoRepeatModeKeepsTheModeAfterwards) {
    Form->ListBox->Items().Add(wt::MakeFile("tiny.bmp", wt::TinyBitmap()));
    Form->ListBox->SetItemIndex(0);
    int modeClicks = 0;
    Form->RRandom->OnClick = [&modeClicks](TObject*) { ++modeClicks; };
    Form->RRandom2->SetChecked(true);
    Form->ListBoxDblClick(nullptr);
    EXPECT_EQ(modeClicks, 1); // RRandom was selected for the change: its handler ran once
    EXPECT_TRUE(Form->RRandom2->GetChecked());
    EXPECT_FALSE(Form->RRandom->GetChecked());
}

TEST_F(MainWindow, PopupMenuItemsAndCommands) {
    HMENU m = Form->PopupMenu->Handle();
    // "今すぐ張り替え" and the picture in hand's items come first; the design's two items follow
    // in their order, and the end of the program comes last, after a separator.
    ASSERT_EQ(GetMenuItemCount(m), 9);
    EXPECT_TRUE(GetMenuState(m, 7, MF_BYPOSITION) & MF_SEPARATOR);
    wchar_t last[64] = {};
    GetMenuStringW(m, 8, last, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(last), Utf8ToWide("終了"));
    wchar_t buf[64] = {};
    GetMenuStringW(m, 0, buf, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(buf), Utf8ToWide("今すぐ張り替え"));
    GetMenuStringW(m, 5, buf, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(buf), Utf8ToWide("設定メニュー"));
    GetMenuStringW(m, 6, buf, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(buf), Utf8ToWide("動作一時停止"));
    EXPECT_EQ(Form->K1->Hint, "設定メニューを呼び出します");
    EXPECT_EQ(Form->ActionF->Hint, "一時的に動作を停止させます");

    Form->ActionF->SetChecked(true);
    EXPECT_TRUE(GetMenuState(m, 6, MF_BYPOSITION) & MF_CHECKED);

    // Choosing K1 shows the window.
    Form->Hide();
    EXPECT_TRUE(Form->PopupMenu->DispatchCommand(Form->K1->Command()));
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    EXPECT_FALSE(Form->PopupMenu->DispatchCommand(1));

    // A menu dismissed without a choice runs nothing.
    int clicks = 0;
    Form->NextWall->OnClick = Form->K1->OnClick =
        Form->ActionF->OnClick = [&clicks](TObject*) { ++clicks; };
    SetTimer(nullptr, 0, 100, DismissMenu);
    Form->PopupMenu->Popup(100, 100);
    EXPECT_EQ(clicks, 0);
}

// Not a check: with LORVANDEL_SCREENSHOT_DIR set (a Windows path), writes each page of the
// window as rendered to pageN.bmp there, for the documentation.
TEST_F(MainWindow, Screenshots) {
    const char* dir = std::getenv("LORVANDEL_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "LORVANDEL_SCREENSHOT_DIR not set";
    Form->Label4->SetCaption("9分59秒");

    for (int page = 0; page < Form->PageControl->PageCount(); ++page) {
        Form->PageControl->SetActivePage(Form->PageControl->Pages(page));
        Form->Show();
        Pump(1500);
        wt::SaveWindowShot(Form->Handle(),
                           std::string(dir) + "\\page" + std::to_string(page + 1) + ".bmp");
    }
}

TEST(Toolkit, TimerTicksWhileEnabledAndAnErrorGoesToTheErrorBox) {
    Application->Initialize();
    Errors.clear();
    Application->ErrorBoxHook = [](const std::string& m) { Errors.push_back(m); };
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(10);
    timer.SetOnTimer([&ticks](TObject*) {
        if (++ticks == 2) throw Exception("タイマーの誤り");
    });
    DWORD end = GetTickCount() + 3000;
    while (ticks < 4 && GetTickCount() < end) Pump(10);
    EXPECT_GE(ticks, 4); // the error did not stop the ticks
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "タイマーの誤り");

    timer.SetEnabled(false);
    int stopped = ticks;
    Pump(100);
    EXPECT_EQ(ticks, stopped);
}

TEST(Toolkit, AnErrorInAClickHandlerIsReportedAndTheProgramGoesOn) {
    Application->Initialize();
    Errors.clear();
    Application->ErrorBoxHook = [](const std::string& m) { Errors.push_back(m); };
    TForm form(nullptr);
    TButton* b = MakeControl<TButton>(&form, {&form, "B", {0, 0, 50, 20}, "B"});
    b->OnClick = [](TObject*) { throw EInvalidOperation("Cannot do that"); };
    SendMessageW(b->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(Errors, std::vector<std::string>{"Cannot do that"});
    SendMessageW(b->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Errors.size(), 2u);
}

TEST(Toolkit, OpenDialogNamesAndFilter) {
    struct Case {
        std::wstring Buffer;
        std::vector<std::string> Files;
    } cases[] = {
        {std::wstring(L"C:\\a\\one.bmp\0", 13), {"C:\\a\\one.bmp"}},
        {std::wstring(L"C:\\a\0x.bmp\0y.jpg\0", 18), {"C:\\a\\x.bmp", "C:\\a\\y.jpg"}},
        {std::wstring(L"C:\\\0x.bmp\0y.bmp\0", 16), {"C:\\x.bmp", "C:\\y.bmp"}},
        // Names outside the system's code page come back as they are.
        {std::wstring(L"C:\\表\0한국어.bmp\0\U0001F600.jpg\0", 20),
         {"C:\\表\\한국어.bmp", "C:\\表\\😀.jpg"}},
        {std::wstring(L"\0", 1), {}},
    };
    for (const Case& c : cases) {
        TStringList files;
        std::wstring buf = c.Buffer + L'\0';
        ParseOpenFileNames(buf.data(), buf.size(), files);
        std::vector<std::string> got;
        for (int i = 0; i < files.Count(); ++i) got.push_back(files[i]);
        EXPECT_EQ(got, c.Files);
    }
    // A buffer without its closing zero is read only as far as it goes.
    TStringList files;
    ParseOpenFileNames(L"C:\\a.bmp", 4, files);
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files[0], "C:\\a");

    EXPECT_EQ(OpenDialogFilter("画像ファイル(*.BMP)|*.BMP"),
              std::wstring(L"画像ファイル(*.BMP)\0*.BMP\0\0", 21));
}

TEST(Toolkit, StringListsAndOwnerNotifications) {
    TStringList l;
    TObject o;
    l.Add("2");
    l.AddObject("1", &o);
    l.Insert(0, "1");
    EXPECT_EQ(l.IndexOf("1"), 0);
    EXPECT_EQ(l.IndexOfObject(&o), 2);
    l.Delete(0);
    EXPECT_EQ(l[0] + l[1], "21");
    EXPECT_THROW(l.Strings(2), EStringListError);
    EXPECT_THROW(l.Insert(3, "x"), EStringListError);
    try {
        l.Delete(-1);
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }

    // A component hears when a sibling goes, so that it can drop its reference.
    struct Watcher : TComponent {
        using TComponent::TComponent;
        TComponent* Ref = nullptr;
        void Notification(TComponent* C, TOperation Op) override {
            if (Op == opRemove && C == Ref) Ref = nullptr;
        }
    };
    TComponent owner(nullptr);
    auto* w = new Watcher(&owner);
    w->Ref = new TComponent(&owner);
    delete w->Ref;
    EXPECT_EQ(w->Ref, nullptr);
    TUpDown* up = MakeControl<TUpDown>(&owner, {nullptr, "U", {}});
    auto* buddy = new TEdit(&owner);
    up->SetAssociate(buddy);
    delete buddy;
    EXPECT_EQ(up->GetAssociate(), nullptr);
}

} // namespace
