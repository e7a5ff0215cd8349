#pragma once
// Forms, the application object and the screen (Windows only).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/Icon.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TPosition { poDesigned, poScreenCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    TFormBorderStyle BorderStyle = bsSizeable;
    // poScreenCenter centres the form the first time it is shown, then leaves it where it is.
    TPosition Position = poDesigned;
    int GetClientWidth() const { return FClientWidth; }
    int GetClientHeight() const { return FClientHeight; }
    void SetClientSize(int W, int H);

    void SetVisible(bool V) override;
    // Shows the form and brings it to the front.
    void Show() override;
    // Asks OnCloseQuery; when allowed, OnClose, then hides the form, or ends the application
    // when this is its main form.
    void Close();
    bool CloseQuery();
    // Moves the focus to the next (or previous) tab stop of the form, round at the ends. The tab
    // stops are the visible, enabled windows with the tab-stop style, in the order of the window
    // tree; a container that is a tab stop itself (the page control) comes before its pages.
    void SelectNext(bool Forward);

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    std::string ClassName() const override { return "TForm"; }

protected:
    // Ends the description: clears csLoading and calls Loaded on the form and every component it
    // owns, then raises OnCreate. An exception of OnCreate goes to the error box.
    void EndLoading();
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;

private:
    void ApplyClientSize();
    void TrackWindowRect();
    int FClientWidth = 0, FClientHeight = 0;
    bool FPlaced = false;
};

namespace tk {

// Where the application's loop takes its messages from: the thread's queue, or a stand-in.
class TMessageSource {
public:
    virtual ~TMessageSource() = default;
    // As GetMessageW answers: above 0 a message, 0 WM_QUIT, -1 a message that could not be
    // taken (the system failed to deliver it).
    virtual int Get(MSG& Msg) = 0;
};

// The calling thread's message queue.
TMessageSource& ThreadMessages();

} // namespace tk

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    // Registers the window classes and makes the application's own (hidden) window.
    void Initialize();
    // Shows the main form when ShowMainForm, then dispatches messages until Terminate. A message
    // the system fails to deliver is passed over. However the loop ends, the main form's closing
    // work has run: a quit that no close of the main form asked for (one posted by another
    // program) closes it then, and so does the end of the desktop the windows are on.
    void Run(tk::TMessageSource& Messages = tk::ThreadMessages());
    // Dispatches every pending message; runs no idle work.
    void ProcessMessages();
    // The idle work: each hook in turn. Run calls it after each message it dispatches itself,
    // when no handler and no modal loop is beneath it; a test's pump that stands in for Run may
    // call it too. Work queued by a handler runs here, never nested inside another handler.
    void Idle();
    void HookIdle(const void* Key, std::function<void()> Hook);
    void UnhookIdle(const void* Key);
    void Terminate();
    bool Terminated() const { return FTerminated; }
    bool ShowMainForm = true;
    HWND Handle() const { return FHandle; }
    TIcon Icon;
    std::string Title = "Lorvandel"; // UTF-8
    TForm* MainForm() const { return FMainForm; }

    // Makes a form owned by the application; the first becomes the main form.
    template <class T> void CreateForm(T*& Reference) {
        Reference = new T(this);
        if (!FMainForm) FMainForm = Reference;
    }

    // Call inside a catch block: reports the exception in the standard error box (or to
    // ErrorBoxHook when set) and returns, so the program goes on.
    void HandleException(TObject* Sender);
    void ShowException(const std::string& Message);
    // When set, receives an error box's message instead of the modal box (tests).
    std::function<void(const std::string& Message)> ErrorBoxHook;
    std::string ClassName() const override { return "TApplication"; }

    // A hook sees the messages of the application's window before the window does; one that
    // answers true has handled the message. Key names the hook for UnhookMainWindow.
    using TWindowHook = std::function<bool(TMessage& Message)>;
    void HookMainWindow(const void* Key, TWindowHook Hook);
    void UnhookMainWindow(const void* Key);
    // Runs the hooks, the latest first, until one handles the message.
    bool CallMainWindowHooks(TMessage& Message);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The main form's window is gone or out of reach without a close (destroyed by another hand,
    // or its desktop ended): its closing work runs, whatever the form answers, and the loop ends.
    void MainFormGone();

private:
    void Dispatch(MSG& Msg);
    HWND FHandle = nullptr;
    bool FTerminated = false;
    // Terminate was called (the main form's close asks for it), as opposed to a bare WM_QUIT.
    bool FTerminateAsked = false;
    bool FInIdle = false;
    std::vector<std::pair<const void*, std::function<void()>>> FIdleHooks;
    TForm* FMainForm = nullptr;
    std::vector<std::pair<const void*, TWindowHook>> FHooks;
};

extern TApplication* Application;

class TScreen {
public:
    int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
    int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
};

extern TScreen* Screen;
