// The folder dialog's options and the handling of the shell dialog's callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/BrowsDlg.h"
#include "toolkit/SysUtils.h"

namespace {

// Drives the callback with a fake shell in place of a real dialog window, so messages, replies and
// errors can be compared as plain data. A test builds a TBrowseDialog, passes its address to
// Callback as the data value, and reads back what FakeShell logged: the items whose path was asked
// for and, in order, the messages sent. The flag mapping and the path trimming are tested
// directly. FakeShell's log is never cleared, so each test creates its own.
struct Sent {
    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::string text;
    bool operator==(const Sent&) const = default;
};

// Records what the callback sends to the dialog; item lists are stand-in numbers.
struct FakeShell : TBrowseShell {
    std::string PathOf(std::intptr_t ItemList) override {
        asked.push_back(ItemList);
        // Item 1 lies on C:, item 2 has a non-ASCII name on D:, and every other number has no
        // path.
        return ItemList == 1 ? "C:\\WINDOWS" : ItemList == 2 ? "D:\\表" : "";
    }
    void Send(HWND, unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) override {
        sent.push_back({Msg, WParam, LParam, {}});
    }
    // A text message is logged with lParam 0, so expected entries hold the text itself and no
    // pointer.
    void SendText(HWND, unsigned Msg, std::uintptr_t WParam, const std::string& Text) override {
        sent.push_back({Msg, WParam, 0, Text});
    }
    // The text "cancel" marks entries that came through Cancel rather than Send or SendText.
    void Cancel(HWND) override { sent.push_back({0x0111, 2, 0, "cancel"}); }
    std::vector<std::intptr_t> asked;
    std::vector<Sent> sent;
};

const Sent EmptyStatus{0x0464, 0, 0, ""};

// The parameter type converts the dialog to TObject* before the cast to an integer, so Callback
// receives the address of the TObject part.
std::intptr_t Data(TObject* o) {
    return reinterpret_cast<std::intptr_t>(o);
}
HWND Dlg() {
    return reinterpret_cast<HWND>(std::intptr_t{0x1234});
}

// The set's own bits are not the shell's flags: biReturnOnlyFSDirs alone has Bits() 16 but must
// become 0x0001, so BrowseFlags has to map option by option.
TEST(BrowseDialog, DefaultsAndFlags) {
    TBrowseDialog d(nullptr);
    EXPECT_EQ(d.Options, TBrowseOptions{biReturnOnlyFSDirs});
    EXPECT_EQ(d.Options.Bits(), 16);
    EXPECT_EQ(BrowseFlags(d.Options), 0x0001u);
    EXPECT_EQ(BrowseFlags({}), 0u);
    EXPECT_EQ(BrowseFlags({biBrowseForComputer, biBrowseForPrinter, biDontGoBelowDomain,
                           biReturnFSAncestors, biReturnOnlyFSDirs, biStatusText}),
              0x300Fu);
    EXPECT_EQ(BrowseFlags({biStatusText, biReturnFSAncestors}), 0x000Cu);
    EXPECT_FALSE(d.MainWindowHook(0x0010, 0, 0));
}

// At most one trailing backslash is removed, so two become one, and "C:\" stays whole because "C:"
// would no longer name the root.
TEST(BrowseDialog, SelectionPathKeepsDriveRootsAndOtherCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"C:\\WINDOWS\\", "C:\\WINDOWS"},
        {"C:\\WINDOWS", "C:\\WINDOWS"},
        {"C:\\", "C:\\"},
        {"C:\\A\\\\", "C:\\A\\"},
        {"", ""},
        // 表 ended in the byte of '\' in Shift-JIS; in UTF-8 no character does.
        {"C:\\表", "C:\\表"},
        {"C:\\表\\", "C:\\表"},
        {"C:\\한국어\\\\", "C:\\한국어\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowseSelectionPath(c.in), c.out) << c.in;
}

TEST(BrowseDialog, WithoutHandlersEveryMessageClearsTheStatusText) {
    TBrowseDialog d(nullptr);
    FakeShell shell;
    EXPECT_EQ(TBrowseDialog::Callback(Dlg(), 1, 0, Data(&d), shell), 0); // no Directory
    EXPECT_EQ(TBrowseDialog::Callback(Dlg(), 2, 1, Data(&d), shell), 0);
    EXPECT_EQ(TBrowseDialog::Callback(Dlg(), 3, 0, Data(&d), shell), 0); // validation failure
    EXPECT_EQ(shell.sent, (std::vector<Sent>{EmptyStatus, EmptyStatus, EmptyStatus}));
}

// The selection goes out first, then the status text, then the button state. obDisable becomes
// 0x0465 with lParam 0.
TEST(BrowseDialog, OpeningPreselectsDirectoryAndTellsTheHandler) {
    TBrowseDialog d(nullptr);
    d.Directory = "C:\\WINDOWS\\";
    FakeShell shell;
    std::vector<std::string> paths;
    d.OnInitialized = [&](TObject* Sender, HWND Wnd, const std::string& Path, std::string& Show,
                          TOKButtonState& OK) {
        EXPECT_EQ(Sender, &d);
        EXPECT_EQ(Wnd, Dlg());
        // Both outputs arrive preset, so a handler that leaves them alone clears the status text
        // and does not touch the button.
        EXPECT_EQ(Show, "");
        EXPECT_EQ(OK, obNoChange);
        paths.push_back(Path);
        Show = "選んでください";
        OK = obDisable;
    };
    TBrowseDialog::Callback(Dlg(), 1, 0, Data(&d), shell);
    EXPECT_EQ(paths, std::vector<std::string>{"C:\\WINDOWS"});
    EXPECT_EQ(d.Directory, "C:\\WINDOWS\\"); // the property itself is untouched
    EXPECT_EQ(shell.sent, (std::vector<Sent>{{0x0466, 1, 0, "C:\\WINDOWS"},
                                             {0x0464, 0, 0, "選んでください"},
                                             {0x0465, 0, 0, ""}}));
    EXPECT_TRUE(shell.asked.empty());
}

// Three selections give five messages: item 1 sends its path and lParam 1 for obEnable, item 2
// only its path because obNoChange sends nothing, item 3 an empty text and lParam 0.
TEST(BrowseDialog, SelectionChangesReachTheHandlerWithTheItemsPath) {
    TBrowseDialog d(nullptr);
    FakeShell shell;
    int initialized = 0;
    d.OnInitialized = [&](TObject*, HWND, const std::string&, std::string&, TOKButtonState&) {
        ++initialized;
    };
    d.OnSelectionChanged = [](TObject*, HWND, const std::string& Path, std::string& Show,
                              TOKButtonState& OK) {
        Show = Path;
        OK = Path.empty() ? obDisable : Path[0] == 'C' ? obEnable : obNoChange;
    };
    for (std::intptr_t item : {1, 2, 3}) TBrowseDialog::Callback(Dlg(), 2, item, Data(&d), shell);
    EXPECT_EQ(shell.asked, (std::vector<std::intptr_t>{1, 2, 3}));
    EXPECT_EQ(initialized, 0);
    EXPECT_EQ(shell.sent, (std::vector<Sent>{{0x0464, 0, 0, "C:\\WINDOWS"},
                                             {0x0465, 0, 1, ""},
                                             {0x0464, 0, 0, "D:\\表"},
                                             {0x0464, 0, 0, ""},
                                             {0x0465, 0, 0, ""}}));
}

TEST(BrowseDialog, AHandlerErrorEndsTheDialogAndIsKeptForExecute) {
    TBrowseDialog d(nullptr);
    FakeShell shell;
    d.OnSelectionChanged = [](TObject*, HWND, const std::string& Path, std::string&,
                              TOKButtonState&) { throw Exception("no access: " + Path); };
    // The exception must not leave Callback, whose caller is normally the shell; it returns 0 and
    // cancels instead, and no status text follows.
    EXPECT_EQ(TBrowseDialog::Callback(Dlg(), 2, 1, Data(&d), shell), 0);
    TBrowseDialog::Callback(Dlg(), 2, 1, Data(&d), shell); // a second one keeps the first error
    // Rethrowing an empty exception_ptr is undefined, so the test stops here if nothing was kept.
    ASSERT_TRUE(d.CallbackError());
    try {
        std::rethrow_exception(d.CallbackError());
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "no access: C:\\WINDOWS");
    }
    const Sent cancel{0x0111, 2, 0, "cancel"};
    EXPECT_EQ(shell.sent, (std::vector<Sent>{cancel, cancel}));
}

TEST(BrowseDialog, CallbackWithoutADialogDoesNothing) {
    FakeShell shell;
    // A TObject of another class is turned away just like a null data value, before the shell is
    // used.
    TComponent other(nullptr);
    EXPECT_EQ(TBrowseDialog::Callback(Dlg(), 1, 0, 0, shell), 0);
    EXPECT_EQ(TBrowseDialog::Callback(Dlg(), 2, 1, Data(&other), shell), 0);
    EXPECT_TRUE(shell.sent.empty());
    EXPECT_TRUE(shell.asked.empty());
}

} // namespace
