// The folder dialog with the real shell: its callback on a stand-in dialog window, and the
// modal dialog itself ended from its own callback.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/BrowsDlg.h"
#include "sys/Text.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

namespace {

// Runs the component against real windows in two ways. The first two tests call ShellCallback on a
// hidden FakeDialog window, whose RecordProc turns each message of interest into an entry in the
// global GReceived; they read it straight after the call without pumping messages. The other tests
// open the modal dialog through Execute, and their OnInitialized handler must end it, by posting a
// button command or by throwing, or the test would hang.
struct Received {
    UINT msg;
    WPARAM wParam;
    std::string text;
    LPARAM lParam;
};
// Global because a window procedure has no parameter for a test's own data. The FakeDialog
// constructor empties it, so only one such window should be in use at a time.
std::vector<Received> GReceived;

// The wide forms of the dialog's text messages, which carry UTF-16 texts.
constexpr UINT SetStatusTextW = 0x0468, SetSelectionW = 0x0467;

// Stands in for the shell's dialog: records the messages the callback sends it, texts in UTF-8.
LRESULT CALLBACK RecordProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The text pointer belongs to the sender and need only be valid during the message, so the
    // text is copied here and lParam is stored as 0.
    if (Msg == SetStatusTextW || Msg == SetSelectionW)
        GReceived.push_back(
            {Msg, WParam,
             LParam ? sys::WideToUtf8(reinterpret_cast<const wchar_t*>(LParam)) : std::string(),
             0});
    else if (Msg == 0x0465)
        GReceived.push_back({Msg, WParam, "", LParam});
    // Creation messages pass through here too, and CreateWindowA fails unless they get their
    // default answers.
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

struct FakeDialog {
    FakeDialog() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "LvFakeBrowse";
        // The class stays registered after the first FakeDialog, so later calls fail harmlessly
        // and CreateWindowA uses the existing class.
        RegisterClassA(&wc);
        Wnd = CreateWindowA("LvFakeBrowse", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            wc.hInstance, nullptr);
        // Cleared last, so entries from an earlier window cannot shift the indexes a test checks.
        GReceived.clear();
    }
    ~FakeDialog() { DestroyWindow(Wnd); }
    HWND Wnd;
};

std::string TempFolder() {
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buf);
    std::string s(buf, n);
    // Drops the backslash that GetTempPathA appends, "C:\Temp\" becoming "C:\Temp", but keeps a
    // three-character root such as "C:\".
    if (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
}

struct ItemList {
    explicit ItemList(const std::string& Path) {
        std::wstring w(Path.begin(), Path.end());
        SHParseDisplayName(w.c_str(), nullptr, &P, 0, nullptr);
    }
    explicit ItemList(int Csidl) { SHGetSpecialFolderLocation(nullptr, Csidl, &P); }
    // The shell allocates the list and the caller must free it. P stays null if the lookup fails,
    // which CoTaskMemFree accepts.
    ~ItemList() { CoTaskMemFree(P); }
    LPITEMIDLIST P = nullptr;
};

LPARAM Data(TBrowseDialog& d) {
    // reinterpret_cast alone would not adjust the address to the base class, so the static_cast
    // comes first.
    return reinterpret_cast<LPARAM>(static_cast<TObject*>(&d));
}

TEST(BrowseDialogShell, SelectionChangesCarryTheItemsFileSystemPath) {
    FakeDialog dlg;
    TBrowseDialog d(nullptr);
    std::vector<std::string> paths;
    d.OnSelectionChanged = [&](TObject*, HWND Wnd, const std::string& Path, std::string& Show,
                               TOKButtonState& OK) {
        EXPECT_EQ(Wnd, dlg.Wnd);
        paths.push_back(Path);
        Show = Path.empty() ? "no folder" : Path;
        OK = Path.empty() ? obDisable : obEnable;
    };
    ItemList folder(TempFolder());
    ItemList computer(CSIDL_DRIVES); // a virtual folder: no file-system path
    ASSERT_TRUE(folder.P);
    ASSERT_TRUE(computer.P);
    EXPECT_EQ(TBrowseDialog::ShellCallback(dlg.Wnd, BFFM_SELCHANGED,
                                           reinterpret_cast<LPARAM>(folder.P), Data(d)),
              0);
    TBrowseDialog::ShellCallback(dlg.Wnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(computer.P),
                                 Data(d));
    ASSERT_EQ(paths.size(), 2u);
    // Letter case may differ between the shell's path and the temp path, so case is ignored.
    // CompareStringA reports equality as CSTR_EQUAL, not as zero.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, paths[0].c_str(), -1,
                             TempFolder().c_str(), -1),
              CSTR_EQUAL)
        << paths[0];
    EXPECT_EQ(paths[1], "");
    // Two messages per selection: the status text, then the button state, with lParam 1 for the
    // folder and 0 for the virtual one.
    ASSERT_EQ(GReceived.size(), 4u);
    EXPECT_EQ(GReceived[0].msg, SetStatusTextW);
    EXPECT_EQ(GReceived[0].text, paths[0]);
    EXPECT_EQ(GReceived[1].msg, 0x0465u);
    EXPECT_EQ(GReceived[1].lParam, 1);
    EXPECT_EQ(GReceived[2].text, "no folder");
    EXPECT_EQ(GReceived[3].msg, 0x0465u);
    EXPECT_EQ(GReceived[3].lParam, 0);
}

TEST(BrowseDialogShell, OpeningSelectsTheDirectory) {
    for (auto [dir, sel] :
         {std::pair<std::string, std::string>{"C:\\WINDOWS\\", "C:\\WINDOWS"}, {"C:\\", "C:\\"}}) {
        // Created anew in each round, so the count of two covers one directory only. With no
        // handler there is no button message.
        FakeDialog dlg;
        TBrowseDialog d(nullptr);
        d.Directory = dir;
        TBrowseDialog::ShellCallback(dlg.Wnd, BFFM_INITIALIZED, 0, Data(d));
        ASSERT_EQ(GReceived.size(), 2u) << dir;
        EXPECT_EQ(GReceived[0].msg, SetSelectionW);
        EXPECT_EQ(GReceived[0].wParam, 1u);
        EXPECT_EQ(GReceived[0].text, sel);
        EXPECT_EQ(GReceived[1].msg, SetStatusTextW);
        EXPECT_EQ(GReceived[1].text, "");
    }
}

// The dialog is modal: its own callback ends it, as a user's button press would.
TEST(BrowseDialogShell, ExecuteReturnsTheChosenFolderOrNothingOnCancel) {
    TBrowseDialog d(nullptr);
    // The added backslash lets the check on initialPath show that the handler gets the trimmed
    // path.
    d.Directory = TempFolder() + "\\";
    d.Caption = "フォルダの選択";
    std::string initialPath;
    // Captured by reference, so changing it later makes the same handler press Cancel.
    int button = IDOK;
    d.OnInitialized = [&](TObject*, HWND Wnd, const std::string& Path, std::string&,
                          TOKButtonState&) {
        initialPath = Path;
        // Posted, not sent: the command waits until the callback has returned and the dialog's own
        // message loop fetches it.
        PostMessageA(Wnd, WM_COMMAND, button, 0);
    };
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(initialPath, TempFolder());
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, d.Directory.c_str(), -1,
                             TempFolder().c_str(), -1),
              CSTR_EQUAL)
        << d.Directory;

    button = IDCANCEL;
    d.Directory = "C:\\";
    EXPECT_FALSE(d.Execute());
    // Cancel must leave the property as it was, including the root's backslash.
    EXPECT_EQ(d.Directory, "C:\\");
}

// The application window's messages reach the component's hook only while the dialog runs,
// also when the dialog ends with an error.
TEST(BrowseDialogShell, MainWindowHookIsInstalledOnlyWhileTheDialogRuns) {
    constexpr UINT Probe = WM_APP + 7;
    struct Hooked : TBrowseDialog {
        using TBrowseDialog::TBrowseDialog;
        bool MainWindowHook(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) override {
            // Notes the probe's number and still calls the base, so the component's own handling
            // is unchanged.
            if (Msg == Probe) Seen.push_back(WParam);
            return TBrowseDialog::MainWindowHook(Msg, WParam, LParam);
        }
        std::vector<std::uintptr_t> Seen;
    };
    Application->Initialize();
    HWND app = Application->Handle();
    Hooked d(nullptr);
    bool fail = false;
    d.OnInitialized = [&](TObject*, HWND Wnd, const std::string&, std::string&, TOKButtonState&) {
        // SendMessageA returns only after the window has handled the probe, so it is recorded
        // before the throw or the posted Cancel.
        SendMessageA(app, Probe, fail ? 2 : 1, 0);
        if (fail) throw EInvalidOperation("handler failed");
        PostMessageA(Wnd, WM_COMMAND, IDCANCEL, 0);
    };
    SendMessageA(app, Probe, 9, 0);
    EXPECT_FALSE(d.Execute());
    SendMessageA(app, Probe, 9, 0);
    fail = true;
    EXPECT_THROW(d.Execute(), EInvalidOperation);
    SendMessageA(app, Probe, 9, 0);
    // 1 comes from the cancelled run and 2 from the failed one. The three probes numbered 9, sent
    // before, between and after the runs, must be absent.
    EXPECT_EQ(d.Seen, (std::vector<std::uintptr_t>{1, 2}));
}

TEST(BrowseDialogShell, AHandlerErrorEndsTheDialogAndComesOutOfExecute) {
    TBrowseDialog d(nullptr);
    d.Root = "C:\\";
    d.OnInitialized = [](TObject*, HWND, const std::string&, std::string&, TOKButtonState&) {
        throw EInvalidOperation("handler failed");
    };
    try {
        d.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
    // Execute hands the error over and keeps no copy, so it cannot surface again in a later run.
    EXPECT_FALSE(d.CallbackError());
}

} // namespace
