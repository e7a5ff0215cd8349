// The tray component on a real form: what it asks of the shell, and how the shell's callback
// messages to the shared window turn into events and menus.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/TaskTray.h"
#include "toolkit/Forms.h"

namespace {

// The record is held by value, so a test can still read it after the shell call that passed it has
// returned.
struct Call {
    DWORD msg;
    NOTIFYICONDATAA data;
};

// A menu that records where it was asked to pop up instead of running its modal loop.
struct RecordingMenu : TPopupMenu {
    using TPopupMenu::TPopupMenu;
    // Returns at once, so a test can send further messages without a menu loop waiting for input.
    void Popup(int X, int Y) override { at.push_back({X, Y}); }
    std::vector<POINT> at;
};

// A shell that records the icon calls and answers as told.
struct RecordingShell : shell::TShellNotify {
    bool NotifyIcon(DWORD Msg, NOTIFYICONDATAA& Data) override {
        // Recorded before the answer is given, so refused calls are listed too.
        calls.push_back({Msg, Data});
        return !refuse;
    }
    // Wide records go to a list of their own. The counts the tests take from calls therefore cover
    // the ANSI records alone.
    bool NotifyWide(DWORD, NOTIFYICONDATAW& Data) override {
        wide.push_back(Data);
        return !refuse;
    }
    std::vector<Call> calls;
    std::vector<NOTIFYICONDATAW> wide;
    bool refuse = false;
};

// Each test has one form that owns its trays and one recording shell that they are given.
// Registering a tray leads to a recorded call, and Notify plays the shell's part in the other
// direction by sending the callback message to the shared window.
struct TaskTrayWin : ::testing::Test {
    void SetUp() override {
        // The icon list is shared by the whole process. An entry left by an earlier test would
        // shift the identifiers, which the tests expect to start at 1.
        ASSERT_EQ(TrayIcons().Count(), 0);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 100);
    }
    // Freeing the form frees its trays as well, which takes their entries out of the icon list
    // before the next SetUp looks at it.
    void TearDown() override { form.reset(); }
    // The form owns the tray, so a test may drop the pointer or delete the tray early.
    TTaskTray* NewTray() { return new TTaskTray(form.get(), shell); }
    // LoadIconA returns a shared system icon that must not be destroyed. CopyIcon gives a separate
    // handle that may be.
    static HICON AppIcon() { return CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)); }
    static void GiveIcon(TTaskTray* T) { T->GetIcon()->SetHandle(AppIcon()); }
    static LRESULT Notify(UINT ID, UINT Mouse) {
        // The identifier travels in wParam and the mouse message in lParam. SendMessageW returns
        // after the handlers have run, so their effects can be checked right away. The shared
        // window must exist, so a tray has to be registered first.
        return SendMessageW(NotifyWindow()->Handle(), 0x0466, ID, Mouse);
    }

    RecordingShell shell;
    // References into the recorder, so that tests can write calls and refuse directly.
    std::vector<Call>& calls = shell.calls;
    bool& refuse = shell.refuse;
    // Declared after the shell and so destroyed before it: trays that go with the form still find
    // the shell they were given.
    std::unique_ptr<TForm> form;
};

TEST_F(TaskTrayWin, IdentifiersFollowTheLastEntry) {
    TTaskTray* a = NewTray();
    TTaskTray* b = NewTray();
    TTaskTray* c = NewTray();
    EXPECT_EQ(a->GetIconID(), 1);
    EXPECT_EQ(b->GetIconID(), 2);
    EXPECT_EQ(c->GetIconID(), 3);
    delete b;
    // The last entry is 3, so the new tray gets 4. The freed 2 is not filled in.
    EXPECT_EQ(NewTray()->GetIconID(), 4);
    EXPECT_EQ(TrayIcons().IndexOf("2"), -1);
    // Creating and freeing trays that were never registered reaches no shell.
    EXPECT_TRUE(calls.empty());
}

TEST_F(TaskTrayWin, RegisteringAddsThenEveryChangeModifies) {
    TTaskTray* t = NewTray();
    // The inner catch checks the message and throws the error on, so that EXPECT_THROW can check
    // its type as well.
    EXPECT_THROW(
        try { t->SetRegistered(true); } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "アイコンが指定されていません");
            throw;
        },
        EInvalidOperation);
    // A tray without an icon is turned down before its state changes, unlike a refusal by the
    // shell, which leaves it registered.
    EXPECT_FALSE(t->GetRegistered());
    EXPECT_TRUE(calls.empty());

    GiveIcon(t); // not registered yet: the picture change reaches no shell
    EXPECT_TRUE(calls.empty());
    t->SetRegistered(true);
    ASSERT_EQ(calls.size(), 1u);
    // Refers into the vector, so it is read before the next shell call, which may move the
    // elements.
    const NOTIFYICONDATAA& d = calls[0].data;
    EXPECT_EQ(calls[0].msg, static_cast<DWORD>(NIM_ADD));
    // The size covers the record up to a 64-byte tip, not the longer structure of newer headers.
    // In a 32-bit build six fields of 4 bytes come first, and 24 + 64 = 88; wider handles and
    // their padding make it larger in a 64-bit build.
    EXPECT_EQ(d.cbSize, offsetof(NOTIFYICONDATAA, szTip) + 64);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(d.cbSize, 88u);
    }
    ASSERT_NE(NotifyWindow(), nullptr);
    EXPECT_EQ(d.hWnd, NotifyWindow()->Handle());
    // The hidden window is attached to the form, so it goes when the form does.
    EXPECT_EQ(GetParent(d.hWnd), form->Handle());
    EXPECT_FALSE(IsWindowVisible(d.hWnd));
    EXPECT_EQ(d.uID, 1u);
    // NIF_MESSAGE (1) and NIF_ICON (2). The tip's flag, 4, joins them once there is a text, which
    // makes 7 below.
    EXPECT_EQ(d.uFlags, 3u);
    EXPECT_EQ(d.uCallbackMessage, 0x0466u);
    EXPECT_EQ(d.hIcon, t->GetIcon()->GetHandle());
    EXPECT_TRUE(t->GetAdded());

    t->SetTipString("Lorvandel");
    t->SetTipString("Lorvandel"); // the same text changes nothing
    t->Loaded();
    // One add, one modify for the first SetTipString and one for Loaded, which sends the record
    // again although nothing has changed.
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(calls[i].msg, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(calls[i].data.uFlags, 7u);
        EXPECT_STREQ(calls[i].data.szTip, "Lorvandel");
    }

    // Deleting a shown tray removes its icon from the shell and its entry from the list.
    delete t;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].msg, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(TrayIcons().Count(), 0);
}

TEST_F(TaskTrayWin, LongTipIsCutWithoutSplittingADoubleByteCharacter) {
    TTaskTray* t = NewTray();
    GiveIcon(t);
    t->SetRegistered(true);
    // The tip holds 63 bytes and a terminator. After 62 letters the lead byte would still fit but
    // its trail byte would not, so both are left out.
    t->SetTipString(std::string(62, 'a') + "\x95\x5C" + "tail");
    EXPECT_EQ(std::string(calls.back().data.szTip), std::string(62, 'a'));
}

TEST_F(TaskTrayWin, ChangingTheIdentifierMovesAShownIcon) {
    TTaskTray* a = NewTray();
    TTaskTray* b = NewTray();
    GiveIcon(a);
    a->SetRegistered(true);
    // Forgets the add, so that the calls of the move start at index 0.
    calls.clear();

    // Zero, a negative number and an identifier in use are each refused before anything changes:
    // the tray keeps 1 and the shell hears nothing.
    for (auto [value, message] : {std::pair<int, const char*>{0, "0以下は指定できません"},
                                  {-3, "0以下は指定できません"},
                                  {b->GetIconID(), "同じアイコン識別子が有ります"}}) {
        try {
            a->SetIconID(value);
            // Reached when SetIconID accepts a bad value, which would otherwise pass unnoticed.
            ADD_FAILURE() << value;
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    EXPECT_EQ(a->GetIconID(), 1);
    EXPECT_TRUE(calls.empty());

    a->SetIconID(9);
    ASSERT_EQ(calls.size(), 2u);
    // The shell knows an icon by its window and identifier. The old one must be deleted under 1
    // before the add under 9, or it would stay behind in the tray.
    EXPECT_EQ(calls[0].msg, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(calls[0].data.uID, 1u);
    EXPECT_EQ(calls[1].msg, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(calls[1].data.uID, 9u);
    EXPECT_TRUE(a->GetRegistered());
    // The entry is renamed where it stands. It remains ahead of b's, so b's 2 is still the one
    // that decides the next identifier.
    EXPECT_EQ(TrayIcons().IndexOf("9"), TrayIcons().IndexOfObject(a));
    EXPECT_EQ(NewTray()->GetIconID(), 3); // one after the last entry, b's 2
}

TEST_F(TaskTrayWin, ARefusedAddIsReportedAndTriedAgain) {
    TTaskTray* t = NewTray();
    GiveIcon(t);
    refuse = true;
    try {
        t->SetRegistered(true);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "タスクトレイに登録できません");
    }
    // Registered records what was asked for, Added what the shell accepted. After a refused add
    // they differ, and that difference makes the next change try again.
    EXPECT_TRUE(t->GetRegistered());
    EXPECT_FALSE(t->GetAdded());

    refuse = false;
    t->SetTipString("again");
    // The tip change goes out as an add, since the shell has no icon yet that could be modified.
    EXPECT_EQ(calls.back().msg, static_cast<DWORD>(NIM_ADD));
    EXPECT_TRUE(t->GetAdded());

    refuse = true; // a refused modify keeps the icon counted as shown
    EXPECT_THROW(t->SetTipString("modify"), EInvalidOperation);
    EXPECT_TRUE(t->GetAdded());
    // Answers normally again before TearDown frees the tray, which sends a delete for an icon that
    // counts as shown.
    refuse = false;
}

TEST_F(TaskTrayWin, NoIconTakesItOutOfTheTray) {
    TTaskTray* t = NewTray();
    GiveIcon(t);
    t->SetRegistered(true);
    // Assigning the icon to itself must neither clear it nor trouble the shell, so the count stays
    // at the one add.
    t->SetIcon(t->GetIcon()); // its own icon: nothing
    EXPECT_EQ(calls.size(), 1u);

    TIcon other;
    other.SetHandle(AppIcon());
    t->SetIcon(&other);
    // Another picture replaces the shown one in place, without a delete and a new add.
    EXPECT_EQ(calls.back().msg, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_NE(t->GetIcon()->GetHandle(), nullptr);

    // A null icon empties the tray's own icon and resets Registered too, so a later change does
    // not try to add it again.
    t->SetIcon(nullptr);
    EXPECT_EQ(calls.back().msg, static_cast<DWORD>(NIM_DELETE));
    EXPECT_TRUE(t->GetIcon()->GetEmpty());
    EXPECT_FALSE(t->GetRegistered());
    EXPECT_FALSE(t->GetAdded());
}

TEST_F(TaskTrayWin, DesignModeNeverAddsTheIcon) {
    TTaskTray* t = NewTray();
    // Set by hand, since no designer runs here. Registered still keeps its value, but neither the
    // setter nor Loaded turns it into a shell call.
    t->ComponentState |= csDesigning;
    GiveIcon(t);
    t->SetRegistered(true);
    t->Loaded();
    EXPECT_TRUE(t->GetRegistered());
    EXPECT_FALSE(t->GetAdded());
    EXPECT_TRUE(calls.empty());
}

TEST_F(TaskTrayWin, CallbackMessagesBecomeEventsAndMenusAtTheCursor) {
    TTaskTray* a = NewTray();
    TTaskTray* b = NewTray();
    // Both trays are registered as 1 and 2, so the messages below also show that the identifier
    // picks the right one.
    GiveIcon(a);
    GiveIcon(b);
    a->SetRegistered(true);
    b->SetRegistered(true);
    auto* menu = new RecordingMenu(form.get());
    b->SetPopupMenuR(menu);

    std::vector<std::string> events;
    // Builds the part the event texts share: the tray's letter by its identifier, the button and
    // the shift bits. The cast relies on the sender being the tray itself.
    auto name = [](TObject* s, int button, unsigned shift) {
        return std::string(static_cast<TTaskTray*>(s)->GetIconID() == 1 ? "a" : "b") + " " +
               std::to_string(button) + " " + std::to_string(shift);
    };
    POINT cursor{};
    for (TTaskTray* t : {a, b}) {
        t->OnMouseDown = [&](TObject* s, TMouseButton btn, TShiftState sh, int X, int Y) {
            events.push_back("down " + name(s, btn, sh));
            EXPECT_EQ(X, cursor.x);
            EXPECT_EQ(Y, cursor.y);
        };
        t->OnMouseUp = [&](TObject* s, TMouseButton btn, TShiftState sh, int, int) {
            events.push_back("up " + name(s, btn, sh));
        };
        t->OnMouseMove = [&](TObject* s, TShiftState sh, int X, int Y) {
            events.push_back("move " + name(s, 0, sh));
            EXPECT_EQ(X, cursor.x);
            EXPECT_EQ(Y, cursor.y);
        };
        t->OnDblClick = [&](TObject* s, TMouseButton btn) {
            events.push_back("dbl " + name(s, btn, 0));
        };
    }
    SetCursorPos(37, 21);
    // Reads the position back because the system may limit or refuse the move. The handlers and
    // the menu are compared with the place where the cursor really is.
    GetCursorPos(&cursor);
    // Ten messages, from a move to a double click of the middle button. The last one has no event,
    // so b reports nine, and a's double click makes ten. Shift is 8, 16 or 32 for the left, right
    // or middle button going down or up, and 0 for a move or double click.
    for (UINT m = 0x0200; m <= 0x0209; ++m) Notify(2, m);
    Notify(1, WM_LBUTTONDBLCLK);
    Notify(7, WM_LBUTTONDOWN); // no such icon
    EXPECT_EQ(events, (std::vector<std::string>{"move b 0 0", "down b 0 8", "up b 0 8", "dbl b 0 0",
                                                "down b 1 16", "up b 1 16", "dbl b 1 0",
                                                "down b 2 32", "up b 2 32", "dbl a 0 0"}));
    // Only the right button going down opens b's menu; a has none.
    ASSERT_EQ(menu->at.size(), 1u);
    EXPECT_EQ(menu->at[0].x, cursor.x);
    EXPECT_EQ(menu->at[0].y, cursor.y);

    // The same menu now serves both buttons. The left click adds a second entry to it, while the
    // middle click has no menu to open.
    b->SetPopupMenuL(menu);
    Notify(2, WM_LBUTTONDOWN);
    Notify(2, WM_MBUTTONDOWN);
    EXPECT_EQ(menu->at.size(), 2u);

    // Freeing the menu clears both references.
    delete menu;
    EXPECT_EQ(b->GetPopupMenuL(), nullptr);
    EXPECT_EQ(b->GetPopupMenuR(), nullptr);
    // A right click after the menu is gone must find an empty reference and do nothing.
    Notify(2, WM_RBUTTONDOWN);
}

TEST_F(TaskTrayWin, AMenuOfAnotherOwnerFreedFirstLeavesNoReference) {
    TTaskTray* t = NewTray();
    GiveIcon(t);
    t->SetRegistered(true);
    // The owner is not the form, so the menus can go while the tray lives on, and the tray has to
    // learn of it in another way than through a common owner.
    TComponent elsewhere(nullptr);
    auto* owned = new RecordingMenu(&elsewhere);
    auto* ownerless = new RecordingMenu(nullptr);
    t->SetPopupMenuL(ownerless);
    t->SetPopupMenuR(owned);

    delete ownerless;
    EXPECT_EQ(t->GetPopupMenuL(), nullptr);
    // Freeing one menu clears the reference to that menu alone.
    EXPECT_EQ(t->GetPopupMenuR(), owned);
    // Frees the menu through its owner rather than directly, and the tray's reference must be
    // cleared on this path too.
    elsewhere.DestroyComponents();
    EXPECT_EQ(t->GetPopupMenuR(), nullptr);
    // Clicks find no menu rather than a freed one.
    Notify(1, WM_LBUTTONDOWN);
    Notify(1, WM_RBUTTONDOWN);

    // A tray freed before its menu leaves the menu nothing to report to.
    auto* survivor = new RecordingMenu(&elsewhere);
    t->SetPopupMenuR(survivor);
    // The tray goes first, so freeing the menu afterwards must not reach back to it.
    delete t;
    delete survivor;
}

TEST_F(TaskTrayWin, MessagesArrivingWhileOneIsHandledAreDropped) {
    TTaskTray* a = NewTray();
    TTaskTray* b = NewTray();
    GiveIcon(a);
    a->SetRegistered(true);
    // Both counters must stay at zero while a's handler runs, although b and a have handlers for
    // the messages sent there.
    int bDowns = 0, aUps = 0;
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++bDowns; };
    a->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++aUps; };
    a->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        EXPECT_TRUE(InNotify());
        // Sent from inside the handler, as a menu loop would deliver them. Messages for the other
        // tray and for the same one are dropped, not queued for later.
        Notify(2, WM_LBUTTONDOWN);
        Notify(1, WM_LBUTTONUP);
        throw EInvalidOperation("handler failed"); // goes to the error box
    };
    std::vector<std::string> boxes;
    // The hook collects the text in place of a box that would wait for a click.
    Application->ErrorBoxHook = [&](const std::string& m) { boxes.push_back(m); };
    Notify(1, WM_LBUTTONDOWN);
    // Removed before boxes goes out of scope, because the hook refers to it.
    Application->ErrorBoxHook = nullptr;
    EXPECT_EQ(bDowns, 0);
    EXPECT_EQ(aUps, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"handler failed"});
    EXPECT_FALSE(InNotify());
    Notify(1, WM_LBUTTONUP);
    // The error did not leave the notify state set, so the next message arrives. The count of 1
    // also shows that the dropped one was not delivered late.
    EXPECT_EQ(aUps, 1);
}

TEST_F(TaskTrayWin, TheSharedWindowIsMadeAgainAfterItsOwnerWent) {
    TTaskTray* t = NewTray();
    GiveIcon(t);
    t->SetRegistered(true);
    ASSERT_NE(NotifyWindow(), nullptr);
    // Takes both the tray and the shared window with it. The icon is still deleted from the shell,
    // and NotifyWindow turns null instead of pointing at a freed window.
    form.reset();
    EXPECT_EQ(NotifyWindow(), nullptr);
    EXPECT_EQ(calls.back().msg, static_cast<DWORD>(NIM_DELETE));

    form = std::make_unique<TForm>(nullptr);
    t = NewTray();
    GiveIcon(t);
    t->SetRegistered(true);
    ASSERT_NE(NotifyWindow(), nullptr);
    // The new icon must name the newly made window, or its callbacks would go to a handle that no
    // longer exists.
    EXPECT_EQ(calls.back().data.hWnd, NotifyWindow()->Handle());
}

// Balloons go through the shell the component was given, naming the shown icon, their texts cut
// to the record's fields.
TEST_F(TaskTrayWin, BalloonsGoToTheShellItWasGiven) {
    TTaskTray* t = NewTray();
    // Without a shown icon there is nothing to attach a balloon to, so the answer is false and no
    // record is sent.
    EXPECT_FALSE(t->ShowBalloon("Lorvandel", "not shown yet"));
    EXPECT_TRUE(shell.wide.empty());
    GiveIcon(t);
    t->SetRegistered(true);
    EXPECT_TRUE(t->ShowBalloon("Lorvandel", std::string(300, 'x')));
    ASSERT_EQ(shell.wide.size(), 1u);
    const NOTIFYICONDATAW& b = shell.wide[0];
    EXPECT_EQ(b.hWnd, NotifyWindow()->Handle());
    EXPECT_EQ(b.uID, static_cast<UINT>(t->GetIconID()));
    // NIF_INFO alone, so the record leaves the icon, the tip and the callback message as they are.
    EXPECT_EQ(b.uFlags, static_cast<UINT>(NIF_INFO));
    EXPECT_EQ(std::wstring(b.szInfoTitle), L"Lorvandel");
    // The text fills the field except for its terminator: 300 letters are cut to 255 in a field of
    // 256.
    EXPECT_EQ(std::wstring(b.szInfo), std::wstring(std::size(b.szInfo) - 1, L'x'));
    refuse = true;
    // A refused balloon is reported by the return value, without the exception that a refused add
    // or modify throws.
    EXPECT_FALSE(t->ShowBalloon("Lorvandel", "refused"));
}

// A tip in any script: the design's ANSI record first, then a wide one for the same icon, also
// when the icon is added again; cut to the wide field without splitting a surrogate pair.
TEST_F(TaskTrayWin, AWideTipFollowsEveryUpdateOfTheIcon) {
    TTaskTray* t = NewTray();
    GiveIcon(t);
    t->SetWideTip("Lorvandel\n한국어 фото.jpg"); // not shown yet: nothing is sent
    EXPECT_TRUE(shell.wide.empty());
    t->SetTipString("Lorvandel\n?? ????.jpg");
    t->SetRegistered(true);
    ASSERT_EQ(shell.wide.size(), 1u);
    EXPECT_EQ(calls.back().msg, static_cast<DWORD>(NIM_ADD));
    EXPECT_STREQ(calls.back().data.szTip, "Lorvandel\n?? ????.jpg");
    // Refers into the vector, so it is read before the next wide record is added.
    const NOTIFYICONDATAW& w = shell.wide.back();
    EXPECT_EQ(w.hWnd, NotifyWindow()->Handle());
    EXPECT_EQ(w.uID, static_cast<UINT>(t->GetIconID()));
    // NIF_TIP alone, so this record replaces the tip just sent and nothing else.
    EXPECT_EQ(w.uFlags, static_cast<UINT>(NIF_TIP));
    EXPECT_EQ(std::wstring(w.szTip), L"Lorvandel\n한국어 фото.jpg");

    // 126 characters and an emoji: the pair would end past the field, so neither half is kept.
    t->SetWideTip(std::string(126, 'x') + "😀");
    ASSERT_EQ(shell.wide.size(), 2u);
    // The emoji takes two UTF-16 units, and 126 + 2 = 128 leaves no room for the terminator in a
    // field of 128.
    EXPECT_EQ(std::wstring(shell.wide.back().szTip), std::wstring(126, L'x'));
    // The taskbar announces this after it has been made anew and has lost its icons. The icon is
    // therefore added, not modified, and the wide tip follows as the third record.
    t->TaskbarCreated();
    EXPECT_EQ(calls.back().msg, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(shell.wide.size(), 3u);
}

// The real shell of the test system, as far as it has a notification area.
TEST(TaskTrayShell, RealShellCallAddsOrIsReportedRefused) {
    TForm form(nullptr);
    // Given no recorder, so the tray talks to the system's own shell. The form owns it and frees
    // it at the end.
    auto* t = new TTaskTray(&form);
    t->GetIcon()->SetHandle(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
    t->SetTipString("Lorvandel");
    // Either outcome passes, since a test system may lack a notification area. What must agree is
    // Added with the shell's answer; Registered stays true in both cases.
    try {
        t->SetRegistered(true);
        EXPECT_TRUE(t->GetAdded());
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "タスクトレイに登録できません");
        EXPECT_FALSE(t->GetAdded());
    }
    EXPECT_TRUE(t->GetRegistered());
}

} // namespace
