// The tray icon after Explorer restarts: the shell's "TaskbarCreated" broadcast brings every
// wanted icon back with its identifier and tip.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "shell/TaskTray.h"
#include "toolkit/Forms.h"

namespace {

struct TaskbarCreated : ::testing::Test, shell::TShellNotify {
    void SetUp() override {
        ASSERT_EQ(TrayIcons().Count(), 0);
        form = std::make_unique<TForm>(nullptr);
    }
    void TearDown() override { form.reset(); }
    // The shell: records the icon calls and answers as told.
    bool NotifyIcon(DWORD Msg, NOTIFYICONDATAA& Data) override {
        calls.push_back({Msg, Data});
        return !refuse;
    }
    bool NotifyWide(DWORD, NOTIFYICONDATAW&) override { return !refuse; }
    TTaskTray* Tray(const char* Tip, bool Register) {
        auto* t = new TTaskTray(form.get(), *this);
        t->GetIcon()->SetHandle(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
        t->SetTipString(Tip);
        if (Register) t->SetRegistered(true);
        return t;
    }
    // As the shell does it: to every top-level window.
    static void Broadcast() {
        PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        DWORD end = GetTickCount() + 300;
        do {
            Application->ProcessMessages();
            Sleep(5);
        } while (GetTickCount() < end);
    }

    struct Call {
        DWORD msg;
        NOTIFYICONDATAA data;
    };
    std::unique_ptr<TForm> form;
    std::vector<Call> calls;
    bool refuse = false;
};

TEST_F(TaskbarCreated, WantedIconsAreAddedAgainWithTheirIdentifierAndTip) {
    TTaskTray* a = Tray("Lorvandel", true);
    Tray("hidden", false);
    TTaskTray* c = Tray("third", true);
    c->SetIconID(7);
    calls.clear();

    Broadcast();
    ASSERT_EQ(calls.size(), 2u);
    for (const Call& k : calls) {
        EXPECT_EQ(k.msg, static_cast<DWORD>(NIM_ADD));
        EXPECT_EQ(k.data.hWnd, NotifyWindow()->Handle());
        EXPECT_EQ(k.data.uCallbackMessage, 0x0466u);
        EXPECT_EQ(k.data.uFlags, 7u);
    }
    EXPECT_EQ(calls[0].data.uID, 1u);
    EXPECT_STREQ(calls[0].data.szTip, "Lorvandel");
    EXPECT_EQ(calls[0].data.hIcon, a->GetIcon()->GetHandle());
    EXPECT_EQ(calls[1].data.uID, 7u);
    EXPECT_STREQ(calls[1].data.szTip, "third");

    // Back in place: later changes modify the re-added icon.
    calls.clear();
    a->SetTipString("Lorvandel 2");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].msg, static_cast<DWORD>(NIM_MODIFY));
}

TEST_F(TaskbarCreated, AShellNotReadyLeavesTheIconWantedForTheNextTry) {
    TTaskTray* a = Tray("Lorvandel", true);
    refuse = true;
    calls.clear();
    Broadcast(); // the refusal reaches no error box and keeps the icon wanted
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(a->GetRegistered());
    EXPECT_FALSE(a->GetAdded());

    refuse = false;
    calls.clear();
    Broadcast();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].msg, static_cast<DWORD>(NIM_ADD));
    EXPECT_TRUE(a->GetAdded());
}

TEST_F(TaskbarCreated, NothingListensOnceTheLastIconIsGone) {
    TTaskTray* a = Tray("Lorvandel", true);
    delete a;
    calls.clear();
    Broadcast();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(FindWindowW(L"LorvandelTaskbarWatch", nullptr), nullptr);
}

} // namespace
