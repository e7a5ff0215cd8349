// The main window under the keyboard and the mouse: Tab through every control of the pages, and
// the saved place of a window that was moved.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "WindowTestSupport.h"
#include "app/Main.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        Form = new TLVMAIN(Application);
        ASSERT_TRUE(IsWindowVisible(Form->Handle()));
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
        EXPECT_TRUE(wt::Errors().empty()) << wt::Errors()[0];
    }

    TWinControl* Control(const std::string& Name) {
        return dynamic_cast<TWinControl*>(Form->FindComponent(Name));
    }
    // The name of the control that has the focus.
    std::string FocusName() {
        TWinControl* c = TWinControl::FromHandle(GetFocus());
        return c ? c->Name : "(none)";
    }
    // Tab or Shift+Tab as the keyboard sends it to the focused control, through the message loop.
    void PressTab(bool Shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = Shift ? 0x80 : 0;
        SetKeyboardState(keys);
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(focus, WM_KEYUP, VK_TAB, 0xC00F0001);
        wt::Pump(30);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    }

    TLVMAIN* Form = nullptr;
};

struct TabCase {
    const char* Page;
    const char* From;
    bool Shift;
    const char* To;
};

// Every control of the three pages that can have the focus, with the tab order among them: the
// page tabs, then the page's controls in their order, then round again. The radio buttons are one
// stop, at the selected one; the up-down controls are no stop.
const TabCase TabCases[] = {
    {"TabSheet1", "PageControl", false, "IntTime"},
    {"TabSheet1", "IntTime", false, "CBTN"},
    {"TabSheet1", "CBTN", false, "Button3"},
    {"TabSheet1", "Button3", false, "Stopping"},
    {"TabSheet1", "Stopping", false, "RRandom"},
    {"TabSheet1", "RRandom", false, "more256"},
    {"TabSheet1", "RDOWN", false, "more256"},
    {"TabSheet1", "RUP", false, "more256"},
    {"TabSheet1", "RRandom2", false, "more256"},
    {"TabSheet1", "more256", false, "ForceSize"},
    {"TabSheet1", "ForceSize", false, "FWidth"},
    {"TabSheet1", "FWidth", false, "FHeight"},
    {"TabSheet1", "FHeight", false, "Button2"},
    {"TabSheet1", "Button2", false, "Button4"},
    {"TabSheet1", "Button4", false, "IconBoot"},
    {"TabSheet1", "IconBoot", false, "PageControl"},
    {"TabSheet1", "PageControl", true, "IconBoot"},
    {"TabSheet1", "IconBoot", true, "Button4"},
    {"TabSheet1", "Button4", true, "Button2"},
    {"TabSheet1", "Button2", true, "FHeight"},
    {"TabSheet1", "FHeight", true, "FWidth"},
    {"TabSheet1", "FWidth", true, "ForceSize"},
    {"TabSheet1", "ForceSize", true, "more256"},
    {"TabSheet1", "more256", true, "RRandom"},
    {"TabSheet1", "RRandom", true, "Stopping"},
    {"TabSheet1", "Stopping", true, "Button3"},
    {"TabSheet1", "Button3", true, "CBTN"},
    {"TabSheet1", "CBTN", true, "IntTime"},
    {"TabSheet1", "IntTime", true, "PageControl"},
    {"TabSheet2", "PageControl", false, "IsDir"},
    {"TabSheet2", "IsDir", false, "SelectDir"},
    {"TabSheet2", "SelectDir", false, "DirName"},
    {"TabSheet2", "DirName", false, "ListBox"},
    {"TabSheet2", "ListBox", false, "ADDBTN"},
    {"TabSheet2", "ADDBTN", false, "DELBTN"},
    {"TabSheet2", "DELBTN", false, "PageControl"},
    {"TabSheet2", "PageControl", true, "DELBTN"},
    {"TabSheet2", "DELBTN", true, "ADDBTN"},
    {"TabSheet2", "ADDBTN", true, "ListBox"},
    {"TabSheet2", "ListBox", true, "DirName"},
    {"TabSheet2", "DirName", true, "SelectDir"},
    {"TabSheet2", "SelectDir", true, "IsDir"},
    {"TabSheet2", "IsDir", true, "PageControl"},
    // The about page has nothing to stop at but its tab.
    {"TabSheet3", "PageControl", false, "PageControl"},
    {"TabSheet3", "PageControl", true, "PageControl"},
};

TEST_F(Keyboard, TabAndShiftTabFollowTheTabOrderFromEveryControl) {
    // Both modes' controls enabled, so that every one of them is a stop.
    Form->IsDir->SetChecked(true);
    Form->ListBox->SetEnabled(true);
    Form->ADDBTN->SetEnabled(true);
    Form->DELBTN->SetEnabled(true);
    for (const TabCase& c : TabCases) {
        Form->PageControl->SetActivePage(dynamic_cast<TTabSheet*>(Form->FindComponent(c.Page)));
        Control(c.From)->SetFocus();
        wt::Pump(10);
        ASSERT_EQ(FocusName(), c.From);
        PressTab(c.Shift);
        EXPECT_EQ(FocusName(), c.To) << c.From << (c.Shift ? " Shift+Tab" : " Tab");
    }
}

TEST_F(Keyboard, ANumericFieldReachedByTabHasItsWholeTextSelected) {
    Form->UpDown->SetPosition(25);
    Form->UpDown2->SetPosition(640);
    Form->UpDown3->SetPosition(480);
    Form->PageControl->SetActivePage(Form->TabSheet1);
    const std::pair<const char*, const char*> steps[] = {
        {"PageControl", "IntTime"}, {"ForceSize", "FWidth"}, {"FWidth", "FHeight"}};
    for (auto [from, to] : steps) {
        Control(from)->SetFocus();
        wt::Pump(10);
        PressTab(false);
        ASSERT_EQ(FocusName(), to);
        HWND field = GetFocus();
        DWORD start = 0, end = 0;
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u) << to;
        EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(field))) << to;
        EXPECT_GT(end, 0u) << to;
    }
    // A digit typed then starts a new number.
    auto* field = dynamic_cast<TNumEdit*>(Control("FHeight"));
    PostMessageW(field->Handle(), WM_CHAR, '7', 0);
    wt::Pump(20);
    EXPECT_EQ(field->GetValue(), 7);
}

TEST_F(Keyboard, TheSavedPlaceIsWhereTheWindowWasMovedTo) {
    HWND h = Form->Handle();
    RECT r;
    GetWindowRect(h, &r);
    const int w = r.right - r.left, ht = r.bottom - r.top;

    MoveWindow(h, 30, 40, w, ht, TRUE);
    EXPECT_EQ(Form->GetLeft(), 30);
    EXPECT_EQ(Form->GetTop(), 40);
    EXPECT_EQ(Form->GetWidth(), w);
    EXPECT_EQ(Form->GetHeight(), ht);

    // As a drag by the title bar ends.
    SetWindowPos(h, nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wt::Pump(20);
    // Hidden and shown again, it stays where the user put it.
    Form->Hide();
    Form->Show();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 60);

    Form->Close();
    EXPECT_EQ(wt::GetValue("Window", "Left"), "70");
    EXPECT_EQ(wt::GetValue("Window", "Top"), "60");
}

} // namespace
