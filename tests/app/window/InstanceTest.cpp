// One instance per session: a later start hands its command to the running window, which checks
// the message and carries the command out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include "WindowTestSupport.h"
#include "app/Instance.h"
#include "app/Main.h"
#include "app/SystemServices.h"
#include "toolkit/Text.h"

namespace {

// The system's own services, but for the wallpaper call, which the tests record.
struct TRecordingSystem : lv::TSystemServices {
    std::function<bool(const std::string&)> Set;
    std::string WindowsDirectory() override { return lv::SystemServices().WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& File) override { return Set(File); }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override {
        return lv::SystemServices().CurrentUserKey();
    }
};

using lv::TCommand;

// "/next" handed over Count times from a thread of its own, as fast as the window takes them.
struct TBurst {
    int Count;
    std::atomic<int>* Accepted;
    std::atomic<bool>* Over;
    HWND Sender;
};

DWORD WINAPI SendBurst(void* P) {
    auto* b = static_cast<TBurst*>(P);
    for (int i = 0; i < b->Count; ++i)
        if (lv::SendToRunningInstance(TCommand::Next, b->Sender, 5000)) ++*b->Accepted;
    *b->Over = true;
    return 0;
}

class Instance : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        System.Set = [this](const std::string& F) {
            Walls.push_back(F);
            return true;
        };
        Form = new TLVMAIN(Application, System);
        Picture = wt::MakeFile("instance.bmp", wt::TinyBitmap());
        Form->ListBox->Items().Add(Picture);
        wt::Pump(50);
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
    }
    bool Send(TCommand C) {
        bool ok = lv::SendToRunningInstance(C, Application->Handle(), 1000);
        wt::Pump(50);
        return ok;
    }
    LRESULT CopyData(HWND Sender, ULONG_PTR Magic, const void* Data, DWORD Size) {
        COPYDATASTRUCT cd{Magic, Size, const_cast<void*>(Data)};
        LRESULT r = SendMessageW(Form->Handle(), WM_COPYDATA, reinterpret_cast<WPARAM>(Sender),
                                 reinterpret_cast<LPARAM>(&cd));
        wt::Pump(50);
        return r;
    }
    bool Visible() { return IsWindowVisible(Form->Handle()); }
    bool Paused() { return Form->ActionF->GetChecked(); }

    TRecordingSystem System;
    TLVMAIN* Form = nullptr;
    std::string Picture;
    std::vector<std::string> Walls;
};

TEST_F(Instance, EachCommandHasItsEffect) {
    Form->Hide();
    ASSERT_TRUE(Send(TCommand::Default));
    EXPECT_TRUE(Visible());
    Form->Hide();
    ASSERT_TRUE(Send(TCommand::Show));
    EXPECT_TRUE(Visible());

    ASSERT_TRUE(Send(TCommand::Next));
    EXPECT_EQ(Walls, std::vector<std::string>{Picture});
    EXPECT_TRUE(Form->Timer->GetEnabled()); // as "今すぐ張り替え": the countdown runs on

    ASSERT_TRUE(Send(TCommand::Pause));
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Stopping->GetCaption(), "動作再開");
    ASSERT_TRUE(Send(TCommand::Pause)); // already paused: stays paused
    EXPECT_TRUE(Paused());

    ASSERT_TRUE(Send(TCommand::Resume));
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Stopping->GetCaption(), "一時停止");
    ASSERT_TRUE(Send(TCommand::Resume)); // already running: stays running
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(wt::Errors().empty());
}

TEST_F(Instance, MessagesNotOursChangeNothing) {
    const lv::TCommandPayload pause = lv::EncodeCommand(TCommand::Pause);
    unsigned char longer[lv::CommandPayloadSize + 4] = {};
    memcpy(longer, pause.Bytes, sizeof pause.Bytes);
    lv::TCommandPayload wrongMagic = pause;
    wrongMagic.Bytes[3] ^= 0x40;
    const HWND me = Application->Handle();

    EXPECT_EQ(CopyData(me, lv::CommandMagic, pause.Bytes, 4), FALSE);
    EXPECT_EQ(CopyData(me, lv::CommandMagic, longer, sizeof longer), FALSE);
    EXPECT_EQ(CopyData(me, lv::CommandMagic, nullptr, sizeof pause.Bytes), FALSE);
    EXPECT_EQ(CopyData(me, lv::CommandMagic, wrongMagic.Bytes, sizeof pause.Bytes), FALSE);
    EXPECT_EQ(CopyData(me, 0, pause.Bytes, sizeof pause.Bytes), FALSE);
    EXPECT_FALSE(Paused());
    // The wake-up alone runs nothing that was not checked.
    PostMessageW(Form->Handle(), lv::RunCommandsMessage(), static_cast<WPARAM>(TCommand::Pause), 0);
    wt::Pump(50);
    EXPECT_FALSE(Paused());
    // The wake-up is a message of its own, registered (or in the window's private range), so
    // none that another program registers lands on it: such a message passes on to the window.
    const UINT wake = lv::RunCommandsMessage();
    if (wake >= 0xC000) {
        wchar_t name[64] = {};
        GetClipboardFormatNameW(wake, name, 64); // registered messages share the formats' atoms
        EXPECT_STREQ(name, L"Lorvandel.RunCommands") << wake;
    } else {
        EXPECT_TRUE(wake >= WM_APP && wake <= 0xBFFF) << wake;
    }
    for (const UINT other : {UINT{WM_APP + 0x4C56}, UINT{0xC000}, UINT{0xFFFF}}) {
        if (other == wake) continue;
        TMessage m{other, 0, 0, 0};
        EXPECT_FALSE(lv::HandleInstanceMessage(*Form, m)) << other;
    }

    // The bytes are what is checked: the sender's window in wParam proves nothing (any program
    // can put any handle there), so none is asked for.
    EXPECT_EQ(CopyData(nullptr, lv::CommandMagic, pause.Bytes, sizeof pause.Bytes), TRUE);
    EXPECT_TRUE(Paused());
}

// After a failed change the countdown stands without the pause mark: "/resume" starts it, and
// "/pause" then pauses it.
TEST_F(Instance, ResumeStartsACountdownThatAFailedChangeStopped) {
    System.Set = [](const std::string&) -> bool { throw EInvalidOperation("no wallpaper"); };
    // The ticks of the whole interval: the last one's change fails.
    for (int i = 0; i < 40000 && Form->Timer->GetEnabled(); ++i) {
        try {
            Form->TimerTimer(Form);
        } catch (const EInvalidOperation&) {
        }
    }
    ASSERT_FALSE(Form->Timer->GetEnabled());
    ASSERT_FALSE(Paused());

    ASSERT_TRUE(Send(TCommand::Resume));
    EXPECT_TRUE(Form->Timer->GetEnabled());
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Form->Stopping->GetCaption(), "一時停止");
    ASSERT_TRUE(Send(TCommand::Pause));
    EXPECT_FALSE(Form->Timer->GetEnabled());
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(wt::Errors().empty());
}

// Another thread hands over a burst of "/next" while the first change runs: the window takes
// every one, runs no change inside another and no command inside the error box, and the burst
// gives at most two changes and one box. The stand-ins for the slow change and for the modal box
// pump messages as the real ones do, until the burst is over.
TEST_F(Instance, ABurstOfNextNeitherNestsNorPilesUp) {
    constexpr int Burst = 200;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "every change fails" : "every change works");
        std::atomic<int> accepted{0};
        std::atomic<bool> over{false};
        auto waitForBurst = [&] {
            for (const DWORD end = GetTickCount() + 60000; !over && GetTickCount() < end;) {
                Application->ProcessMessages();
                Sleep(1);
            }
        };
        int changes = 0, depth = 0, deepest = 0, boxes = 0, openBoxes = 0, mostOpen = 0;
        System.Set = [&](const std::string&) {
            ++changes;
            deepest = std::max(deepest, ++depth);
            waitForBurst();
            --depth;
            if (fails) throw EInvalidOperation("no wallpaper");
            return true;
        };
        Application->ErrorBoxHook = [&](const std::string&) {
            ++boxes;
            mostOpen = std::max(mostOpen, ++openBoxes);
            waitForBurst();
            --openBoxes;
        };
        TBurst burst{Burst, &accepted, &over, Application->Handle()};
        const HANDLE sender = CreateThread(nullptr, 0, SendBurst, &burst, 0, nullptr);
        ASSERT_NE(sender, nullptr);
        for (const DWORD end = GetTickCount() + 120000; !over && GetTickCount() < end;)
            wt::Pump(20);
        WaitForSingleObject(sender, INFINITE);
        CloseHandle(sender);
        wt::Pump(200);
        wt::HookErrorBox();

        EXPECT_EQ(accepted, Burst);
        EXPECT_GE(changes, 1);
        EXPECT_LE(changes, 2);
        EXPECT_EQ(deepest, 1);
        EXPECT_EQ(boxes, fails ? 1 : 0);
        EXPECT_LE(mostOpen, 1);
    }
}

TEST_F(Instance, AFailedChangeIsReportedAndLaterCommandsStillRun) {
    System.Set = [](const std::string&) -> bool { throw EInvalidOperation("no wallpaper"); };
    lv::QueueCommand(*Form, TCommand::Next);
    lv::QueueCommand(*Form, TCommand::Pause);
    wt::Pump(100);
    EXPECT_EQ(wt::Errors(), std::vector<std::string>{"no wallpaper"});
    EXPECT_TRUE(Paused());
}

#ifdef LORVANDEL_EXE
// The program itself, started a second time with each argument, against this window.
TEST_F(Instance, ASecondStartHandsOverItsCommandAndEnds) {
    lv::TInstanceLock lock;
    ASSERT_TRUE(lock.First());
    auto run = [](const std::string& Args) { return wt::RunProgram(LORVANDEL_EXE, Args); };

    Form->Hide();
    EXPECT_EQ(run(""), 0u);
    EXPECT_TRUE(Visible());
    Form->Hide();
    EXPECT_EQ(run("/show"), 0u);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(run("/next"), 0u);
    EXPECT_EQ(Walls, std::vector<std::string>{Picture});
    EXPECT_EQ(run("/PAUSE"), 0u);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(run("/resume"), 0u);
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(wt::Errors().empty());
}
#endif

} // namespace
