#include "toolkit/Forms.h"

#include <commctrl.h>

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

void TForm::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CLOSE:
        Close();
        Message.Result = 0;
        return;
    case WM_QUERYENDSESSION:
        Message.Result = CloseQuery() ? TRUE : FALSE;
        return;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

// ---- TApplication ----

namespace {

// The application's own top-level window: hidden, never shown by the toolkit.
class TAppWindow : public TWinControl {
public:
    TAppWindow() : TWinControl(nullptr) { FVisible = false; }
    std::string ClassName() const override { return "TApplication"; }

protected:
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

void TApplication::Run() {
    if (ShowMainForm && FMainForm) FMainForm->Show();
    while (!FTerminated) {
        MSG msg;
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            FTerminated = true;
            break;
        }
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (root && dynamic_cast<TForm*>(TWinControl::FromHandle(root)) &&
            IsDialogMessageW(root, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::Terminate() {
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
