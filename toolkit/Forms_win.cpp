#include "toolkit/Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "toolkit/Text.h"

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    FVisible = false;
    FFont.Name = "MS Shell Dlg";
    FFont.Height = -11;
    ParentFont = false;
}

void TForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    if (BorderStyle == bsSizeable) Params.Style |= WS_THICKFRAME;
    if (BorderStyle == bsNone) Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
    Params.WndParent = nullptr;
}

void TForm::CreateWnd() {
    if (Application->Icon.GetHandle())
        SendMessageW(Handle(), WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(Application->Icon.GetHandle()));
    ApplyClientSize();
}

void TForm::SetClientSize(int W, int H) {
    FClientWidth = W;
    FClientHeight = H;
    ApplyClientSize();
}

void TForm::ApplyClientSize() {
    if (FClientWidth <= 0 || FClientHeight <= 0) return;
    if (!HandleAllocated()) {
        TCreateParams p{};
        CreateParams(p);
        RECT r{0, 0, FClientWidth, FClientHeight};
        AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
        TControl::SetBounds(FBounds.Left, FBounds.Top, r.right - r.left, r.bottom - r.top);
        return;
    }
    // Measured on the real window: the frame is whatever the system made it.
    RECT w, c;
    GetWindowRect(Handle(), &w);
    GetClientRect(Handle(), &c);
    int width = (w.right - w.left) - c.right + FClientWidth;
    int height = (w.bottom - w.top) - c.bottom + FClientHeight;
    SetBounds(FBounds.Left, FBounds.Top, width, height);
}

void TForm::TrackWindowRect() {
    RECT r;
    // A minimised window's place is not where it will come back to.
    if (!HandleAllocated() || IsIconic(Handle()) || !GetWindowRect(Handle(), &r)) return;
    FBounds = {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TForm::SetVisible(bool V) {
    if (V) {
        HWND h = Handle();
        if (Position == poScreenCenter && !FPlaced) {
            // Centred the first time it is shown, wherever it was placed before.
            RECT r;
            GetWindowRect(h, &r);
            int w = r.right - r.left, hgt = r.bottom - r.top;
            SetBounds((Screen->Width() - w) / 2, (Screen->Height() - hgt) / 2, w, hgt);
        }
        FPlaced = true;
    }
    TWinControl::SetVisible(V);
}

void TForm::Show() {
    SetVisible(true);
    HWND h = Handle();
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (GetForegroundWindow() != h) SetForegroundWindow(h);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    if (action == caHide || action == caFree) Hide();
    if (action == caMinimize && HandleAllocated()) ShowWindow(Handle(), SW_MINIMIZE);
}

void TForm::EndLoading() {
    ComponentState &= ~csLoading;
    for (int i = 0; i < ComponentCount(); ++i) Components(i)->Loaded();
    Loaded();
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

namespace {

// The focused control counts as a stop too, so that Tab goes on from its place in the order.
void CollectTabStops(HWND Parent, HWND Focus, std::vector<HWND>& Stops) {
    for (HWND w = GetWindow(Parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        if ((style & WS_TABSTOP) || w == Focus) Stops.push_back(w);
        if (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
            CollectTabStops(w, Focus, Stops);
    }
}

} // namespace

void TForm::SelectNext(bool Forward) {
    // The system's dialog navigation treats a control that holds others as no stop of its own,
    // so the page control's tabs could never be reached by Tab; the order is walked here.
    HWND focus = GetFocus();
    std::vector<HWND> stops;
    CollectTabStops(Handle(), focus, stops);
    if (stops.empty()) return;
    auto at = stops.end();
    for (HWND w = focus; w && w != Handle() && at == stops.end(); w = ::GetParent(w))
        at = std::find(stops.begin(), stops.end(), w);
    std::size_t next;
    if (at == stops.end())
        next = Forward ? 0 : stops.size() - 1;
    else {
        const std::size_t i = static_cast<std::size_t>(at - stops.begin());
        next = Forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    }
    HWND target = stops[next];
    ::SetFocus(target);
    // As in a dialog: an edit reached by Tab has its whole text selected.
    if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(target, EM_SETSEL, 0, -1);
}

void TForm::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CLOSE:
        Close();
        Message.Result = 0;
        return;
    case WM_QUERYENDSESSION:
        Message.Result = CloseQuery() ? TRUE : FALSE;
        return;
    case WM_DESTROY:
        // The toolkit's own destruction never reaches here: another hand destroyed the window.
        // Its controls still hold their state for the closing work.
        if (Application->MainForm() == this) Application->MainFormGone();
        break;
    case WM_WINDOWPOSCHANGED:
        // Moved or sized by the user or the system: Left, Top, Width and Height follow, so that
        // what is read (and saved) is where the window is.
        TrackWindowRect();
        break;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

// ---- TApplication ----

namespace {

constexpr UINT MainFormWatchMs = 2000;

// No thread serves the desktop any more (wine's desktop process has ended): the windows on it
// are there still, but out of everyone's reach, and nothing tells the program so.
bool DesktopEnded() {
    return GetWindowThreadProcessId(GetDesktopWindow(), nullptr) == 0;
}

// The application's own top-level window: hidden, never shown by the toolkit.
class TAppWindow : public TWinControl {
public:
    TAppWindow() : TWinControl(nullptr) { FVisible = false; }
    std::string ClassName() const override { return "TApplication"; }

protected:
    void WndProc(TMessage& Message) override {
        if (Application->CallMainWindowHooks(Message)) return;
        TWinControl::WndProc(Message);
    }
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        Params.Style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
        Params.X = Params.Y = 0;
        Params.Width = Params.Height = 0;
    }
};

TAppWindow* AppWindow = nullptr;

} // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    DestroyComponents();
    delete AppWindow;
    AppWindow = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    if (!AppWindow) {
        AppWindow = new TAppWindow();
        AppWindow->SetCaption(Title);
        FHandle = AppWindow->Handle();
    }
}

namespace tk {

namespace {

class TThreadMessages : public TMessageSource {
public:
    int Get(MSG& Msg) override { return GetMessageW(&Msg, nullptr, 0, 0); }
};

} // namespace

TMessageSource& ThreadMessages() {
    static TThreadMessages messages;
    return messages;
}

} // namespace tk

void TApplication::Run(tk::TMessageSource& Messages) {
    if (ShowMainForm && FMainForm) FMainForm->Show();
    // A desktop that ends sends nothing: the loop looks for it now and then, also when nothing
    // else comes.
    const UINT_PTR watch = SetTimer(nullptr, 0, MainFormWatchMs, nullptr);
    while (!FTerminated) {
        MSG msg;
        const int got = Messages.Get(msg);
        // A message the system could not deliver (another program's broken hand-over) is lost,
        // but the program goes on: it is no request to end.
        if (got < 0) continue;
        if (got == 0) {
            FTerminated = true;
            break;
        }
        Dispatch(msg);
        Idle();
        if (FMainForm && DesktopEnded()) MainFormGone();
    }
    if (watch) KillTimer(nullptr, watch);
    if (FTerminateAsked || !FMainForm) return;
    // Ended by a quit that no close asked for: the main form's closing work (its settings saved)
    // runs all the same, as a close would run it.
    MainFormGone();
    // The close asks for a quit of its own; the loop is over already.
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void TApplication::MainFormGone() {
    if (!FMainForm) return;
    try {
        FMainForm->Close();
    } catch (...) {
        HandleException(FMainForm);
    }
    // A close the form refused or kept the window for: there is no window left to keep.
    if (!FTerminateAsked) Terminate();
}

void TApplication::Idle() {
    if (FInIdle) return;
    FInIdle = true;
    // A copy: a hook may unhook itself or others while it runs.
    const auto hooks = FIdleHooks;
    for (const auto& [key, hook] : hooks) {
        try {
            if (hook) hook();
        } catch (...) {
            HandleException(this);
        }
    }
    FInIdle = false;
}

void TApplication::HookIdle(const void* Key, std::function<void()> Hook) {
    UnhookIdle(Key);
    FIdleHooks.emplace_back(Key, std::move(Hook));
}

void TApplication::UnhookIdle(const void* Key) {
    std::erase_if(FIdleHooks, [Key](const auto& h) { return h.first == Key; });
}

void TApplication::Dispatch(MSG& Msg) {
    // The dialog keys (Tab, arrows, mnemonics) of our forms, wherever messages are pumped.
    HWND root = GetAncestor(Msg.hwnd, GA_ROOT);
    auto* form = root ? dynamic_cast<TForm*>(TWinControl::FromHandle(root)) : nullptr;
    if (form && Msg.message == WM_KEYDOWN && Msg.wParam == VK_TAB &&
        !(GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000) &&
        !(SendMessageW(Msg.hwnd, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&Msg)) &
          (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
        form->SelectNext(!(GetKeyState(VK_SHIFT) & 0x8000));
        return;
    }
    if (form && IsDialogMessageW(root, &Msg)) return;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        Dispatch(msg);
    }
}

void TApplication::HookMainWindow(const void* Key, TWindowHook Hook) {
    UnhookMainWindow(Key);
    FHooks.emplace_back(Key, std::move(Hook));
}

void TApplication::UnhookMainWindow(const void* Key) {
    std::erase_if(FHooks, [Key](const auto& h) { return h.first == Key; });
}

bool TApplication::CallMainWindowHooks(TMessage& Message) {
    // A copy: a hook may unhook itself or others while it runs.
    const auto hooks = FHooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (it->second && it->second(Message)) return true;
    return false;
}

void TApplication::Terminate() {
    FTerminateAsked = true;
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject*) {
    std::string message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    ShowException(message);
}

void TApplication::ShowException(const std::string& Message) {
    if (ErrorBoxHook) {
        ErrorBoxHook(Message);
        return;
    }
    HWND owner = GetActiveWindow();
    MessageBoxW(owner ? owner : FHandle, MessageToWide(Message).c_str(), Utf8ToWide(Title).c_str(),
                MB_OK | MB_ICONSTOP);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

namespace {
TApplication TheApplication;
TScreen TheScreen;
} // namespace

TApplication* Application = &TheApplication;
TScreen* Screen = &TheScreen;
