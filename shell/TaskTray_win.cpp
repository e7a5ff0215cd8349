#include "shell/TaskTray.h"

#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Text.h"

namespace {

TNotifyWindow* GNotifyWindow = nullptr;

// The first (version 1) layout of the record: 88 bytes on 32-bit Windows, its 64-bit
// counterpart on 64-bit Windows.
constexpr DWORD IconDataSize = offsetof(NOTIFYICONDATAA, szTip) + TrayTipSize;

// UTF-8 text into a wide record's field, cut to fit; a cut never splits a surrogate pair.
template <std::size_t Size> void CopyWide(const std::string& From, wchar_t (&To)[Size]) {
    std::wstring w = MessageToWide(From);
    if (w.size() >= Size) {
        w.resize(Size - 1);
        if (!w.empty() && w.back() >= 0xD800 && w.back() <= 0xDBFF) w.pop_back();
    }
    wcsncpy(To, w.c_str(), Size - 1);
    To[Size - 1] = 0;
}

void StartTaskbarWatch();
void StopTaskbarWatch();

} // namespace

TNotifyWindow* NotifyWindow() {
    return GNotifyWindow;
}

TNotifyWindow::TNotifyWindow(TComponent* AOwner) : TWinControl(AOwner) {}

TNotifyWindow::~TNotifyWindow() {
    if (GNotifyWindow == this) GNotifyWindow = nullptr;
}

void TNotifyWindow::WndProc(TMessage& Message) {
    if (Message.Msg == WM_TRAYNOTIFY) {
        WMNotifyIcon(Message);
        return;
    }
    TWinControl::WndProc(Message);
}

void TNotifyWindow::WMNotifyIcon(TMessage& Message) {
    POINT p{};
    GetCursorPos(&p);
    Message.Result = 0;
    DispatchTrayNotify(Message.WParam, static_cast<std::uintptr_t>(Message.LParam),
                       [&](TObject* Component, const TTrayMouseAction& A) {
                           auto* tray = static_cast<TTaskTray*>(Component);
                           const auto button = static_cast<TMouseButton>(A.Button);
                           switch (A.Kind) {
                           case TTrayMouseKind::Move:
                               tray->MouseMove(p.x, p.y);
                               break;
                           case TTrayMouseKind::Down:
                               tray->MouseDown(button, A.Shift, p.x, p.y);
                               break;
                           case TTrayMouseKind::Up:
                               tray->MouseUp(button, A.Shift, p.x, p.y);
                               break;
                           case TTrayMouseKind::DblClick:
                               tray->DblClick(button);
                               break;
                           case TTrayMouseKind::None:
                               break;
                           }
                       });
}

TTaskTray::TTaskTray(TComponent* AOwner, shell::TShellNotify& Shell)
    : TComponent(AOwner), FShell(Shell), FIconData(std::make_unique<NOTIFYICONDATAA>()) {
    FIconID = NewIconID(TrayIcons());
    FIcon = std::make_unique<TIcon>();
    FIcon->OnChange = [this](TObject* Sender) { IconChanged(Sender); };
    TrayIcons().Add(std::to_string(FIconID), this);
}

TTaskTray::~TTaskTray() {
    RemoveIcon();
    int i = TrayIcons().IndexOfObject(this);
    if (i >= 0) TrayIcons().Delete(i);
    if (TrayIcons().Count() == 0) StopTaskbarWatch();
}

bool TTaskTray::Notify(DWORD Message) {
    return FShell.NotifyIcon(Message, *FIconData);
}

void TTaskTray::Loaded() {
    if (!(ComponentState & csDesigning)) UpdateIcon();
    TComponent::Loaded();
}

void TTaskTray::UpdateIcon() {
    if ((ComponentState & csDesigning) || !FRegistered) return;
    if (!GNotifyWindow) {
        // Owned by and placed on our owner, so the window lives as long as the form does. An
        // owner without a window of its own gives a hidden top-level window.
        auto* window = new TNotifyWindow(Owner());
        window->SetVisible(false);
        if (auto* parent = dynamic_cast<TWinControl*>(Owner())) window->SetParent(parent);
        GNotifyWindow = window;
    }
    NOTIFYICONDATAA& d = *FIconData;
    if (!FAdded) {
        d.cbSize = IconDataSize;
        d.hWnd = GNotifyWindow->Handle();
        d.uCallbackMessage = WM_TRAYNOTIFY;
    }
    const TTrayIconFields f = TrayIconFields(FIconID, FTipString);
    d.uID = f.uID;
    d.uFlags = f.uFlags;
    d.hIcon = FIcon->GetHandle();
    static_assert(sizeof d.szTip >= TrayTipSize);
    memcpy(d.szTip, f.szTip, TrayTipSize);
    StartTaskbarWatch();
    if (!Notify(FAdded ? NIM_MODIFY : NIM_ADD))
        throw EInvalidOperation("タスクトレイに登録できません");
    FAdded = true;
    if (!FWideTip.empty()) {
        // The ANSI record holds only the code page's characters: a wide one shows any name.
        NOTIFYICONDATAW w{};
        w.cbSize = sizeof w;
        w.hWnd = d.hWnd;
        w.uID = d.uID;
        w.uFlags = NIF_TIP;
        CopyWide(FWideTip, w.szTip);
        FShell.NotifyWide(NIM_MODIFY, w);
    }
}

bool TTaskTray::ShowBalloon(const std::string& Title, const std::string& Text) {
    if (!FAdded) return false;
    // The icon's own record is the short first layout, which has no balloon: a full wide one
    // that names the same icon carries it.
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = FIconData->hWnd;
    d.uID = FIconData->uID;
    d.uFlags = NIF_INFO;
    d.dwInfoFlags = NIIF_WARNING;
    CopyWide(Title, d.szInfoTitle);
    CopyWide(Text, d.szInfo);
    return FShell.NotifyWide(NIM_MODIFY, d);
}

void TTaskTray::RemoveIcon() {
    if (FAdded) Notify(NIM_DELETE);
    FAdded = false;
    FRegistered = false;
}

void TTaskTray::IconChanged(TObject*) {
    UpdateIcon();
}

void TTaskTray::SetTipString(const std::string& Value) {
    if (Value == FTipString) return;
    FTipString = Value;
    UpdateIcon();
}

void TTaskTray::SetWideTip(const std::string& Value) {
    if (Value == FWideTip) return;
    FWideTip = Value;
    UpdateIcon();
}

void TTaskTray::SetIcon(TIcon* Value) {
    if (Value == FIcon.get()) return;
    if (Value) {
        FIcon->Assign(Value);
        UpdateIcon();
    } else {
        FIcon->SetHandle(nullptr);
        RemoveIcon();
    }
}

void TTaskTray::SetIconID(int Value) {
    if (Value < 1) throw EInvalidOperation("0以下は指定できません");
    if (Value == FIconID) return;
    const int own = TrayIcons().IndexOfObject(this);
    if (TrayIcons().IndexOf(std::to_string(Value)) >= 0)
        throw EInvalidOperation("同じアイコン識別子が有ります");
    if (FRegistered) {
        RemoveIcon();
        FRegistered = true;
    }
    FIconID = Value;
    if (own >= 0) TrayIcons().SetString(own, std::to_string(Value));
    UpdateIcon();
}

void TTaskTray::SetRegistered(bool Value) {
    if (Value == FRegistered) return;
    if (Value) {
        if (FIcon->GetEmpty()) throw EInvalidOperation("アイコンが指定されていません");
        FRegistered = true;
        UpdateIcon();
    } else {
        RemoveIcon();
    }
    FRegistered = Value;
}

void TTaskTray::SetPopupMenuL(TPopupMenu* Value) {
    FPopupMenuL = Value;
    // A menu of another owner would otherwise go without a word and leave us pointing at it.
    if (Value) Value->FreeNotification(this);
}
void TTaskTray::SetPopupMenuR(TPopupMenu* Value) {
    FPopupMenuR = Value;
    if (Value) Value->FreeNotification(this);
}

void TTaskTray::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // By now the menu is only a component being destroyed, so it is known by its address.
    if (Operation == opRemove) {
        if (FPopupMenuL == AComponent) FPopupMenuL = nullptr;
        if (FPopupMenuR == AComponent) FPopupMenuR = nullptr;
    }
}

void TTaskTray::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (auto* form = dynamic_cast<TForm*>(Owner())) {
        SetForegroundWindow(form->Handle());
        if (Application) Application->ProcessMessages();
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    if (Button == mbLeft && FPopupMenuL) FPopupMenuL->Popup(X, Y);
    if (Button == mbRight && FPopupMenuR) FPopupMenuR->Popup(X, Y);
}

void TTaskTray::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TTaskTray::MouseMove(int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, 0, X, Y);
}

void TTaskTray::DblClick(TMouseButton Button) {
    if (OnDblClick) OnDblClick(this, Button);
}

// --- The icon after Explorer restarts ---
// The shell broadcasts "TaskbarCreated" to top-level windows only, and the shared notify window
// is a child of its owner, so a small hidden top-level window listens for every component.

void TTaskTray::TaskbarCreated() {
    if (!FRegistered || (ComponentState & csDesigning)) return;
    FAdded = false; // the new task bar knows none of our icons
    UpdateIcon();
}

namespace {

HWND GTaskbarWatch = nullptr;

UINT TaskbarCreatedMessage() {
    static const UINT m = RegisterWindowMessageW(L"TaskbarCreated");
    return m;
}

LRESULT CALLBACK TaskbarWatchProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg != 0 && Msg == TaskbarCreatedMessage()) {
        // Copy first: an error box could let a component go meanwhile.
        std::vector<TObject*> trays;
        for (int i = 0; i < TrayIcons().Count(); ++i) trays.push_back(TrayIcons().Objects(i));
        for (TObject* o : trays) {
            if (TrayIcons().IndexOfObject(o) < 0) continue;
            try {
                static_cast<TTaskTray*>(o)->TaskbarCreated();
            } catch (...) {
                // A shell not ready yet refuses; the icon stays wanted and the next change
                // or broadcast adds it.
            }
        }
        return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

void StartTaskbarWatch() {
    if (GTaskbarWatch) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = TaskbarWatchProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LorvandelTaskbarWatch";
    RegisterClassW(&wc); // fails harmlessly when already registered
    GTaskbarWatch = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    // An elevated program would otherwise not hear the shell's broadcast.
    if (GTaskbarWatch)
        ChangeWindowMessageFilterEx(GTaskbarWatch, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
}

void StopTaskbarWatch() {
    if (GTaskbarWatch) DestroyWindow(GTaskbarWatch);
    GTaskbarWatch = nullptr;
}

} // namespace
