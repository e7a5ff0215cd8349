// The application's message loop on a real queue: how it ends, and what it passes over.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "toolkit/Forms.h"

namespace {

// The thread's own queue, but the first Failures calls answer -1 as GetMessageW does for a
// message the system could not deliver.
class TFailingMessages : public tk::TMessageSource {
public:
    explicit TFailingMessages(int Failures) : FFailures(Failures) {}
    int Get(MSG& Msg) override {
        if (FFailures > 0) {
            --FFailures;
            return -1;
        }
        return tk::ThreadMessages().Get(Msg);
    }

private:
    int FFailures;
};

// A form that notes its messages of type Marker.
class TMarkedForm : public TForm {
public:
    using TForm::TForm;
    static constexpr UINT Marker = WM_APP + 7;
    std::vector<WPARAM> Marks;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == Marker) Marks.push_back(Message.WParam);
        TForm::WndProc(Message);
    }
};

// One run of the loop per process (it ends terminated), so one test walks every way through:
// failures to pass over, messages after them, idle work after each message, and an end by a
// quit that no close asked for, which closes the main form all the same.
TEST(ApplicationLoop, PassesOverUndeliveredMessagesAndClosesTheMainFormAtAnyEnd) {
    Application->Initialize();
    Application->ShowMainForm = false;
    ASSERT_FALSE(Application->Terminated());
    TMarkedForm* form = nullptr;
    Application->CreateForm(form);
    ASSERT_EQ(Application->MainForm(), form);
    int queries = 0, closes = 0, idles = 0;
    form->OnCloseQuery = [&](TObject*, bool&) { ++queries; };
    form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    const int key = 0;
    Application->HookIdle(&key, [&] { ++idles; });

    PostMessageW(form->Handle(), TMarkedForm::Marker, 1, 0);
    PostMessageW(form->Handle(), TMarkedForm::Marker, 2, 0);
    // Another program's quit: no close of the form asked for it.
    PostQuitMessage(0);
    TFailingMessages messages(3);
    Application->Run(messages);
    Application->UnhookIdle(&key);

    EXPECT_EQ(form->Marks, (std::vector<WPARAM>{1, 2}));
    EXPECT_GE(idles, 2); // after each message the loop dispatched
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(closes, 1);
    // Nothing is left to end a later loop.
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    delete form;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

} // namespace
