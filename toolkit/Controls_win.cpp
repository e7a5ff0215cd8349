/*
 * Ties toolkit objects to Win32 windows that are made late and can be made again. Setters store
 * state in the object and push it to the window if there is one. CreateHandle makes the parent's
 * window first, builds its own from CreateParams, sends the font, calls CreateWnd and goes on to
 * the children. ToolkitWndProc binds the object at the window's first message and passes later
 * ones to WndProc, which returns control notifications to the child they came from. On the way
 * down, MarkDestroying lets objects save state through DestroyWnd before DestroyWindow is called.
 */
#include "toolkit/Controls.h"

#include <algorithm>
#include <map>

#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Text.h"

LRESULT CALLBACK ToolkitWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

namespace {

// The object a window belongs to is kept in a window property, set at the window's first
// message (WM_NCCREATE, or WM_GETMINMAXINFO before it for top-level windows).
const wchar_t* const ObjectProp = L"Lorvandel.Object";
// Carries the object from CreateHandle to the first message of its window. Creation messages
// arrive on the creating thread, so each thread needs its own.
thread_local TWinControl* CreationControl = nullptr;

struct TWindowClass {
    std::wstring Name; // the name registered
    WNDPROC DefProc;   // the procedure of the class we build on
    bool Own;
};

// System classes are superclassed under a name of ours so that their windows reach our one
// procedure from the first message on; any other name is a class of our own.
const TWindowClass& WindowClass(const std::wstring& Name) {
    // Map nodes do not move, so the references returned stay valid as more classes are added.
    static std::map<std::wstring, TWindowClass> classes;
    auto it = classes.find(Name);
    if (it != classes.end()) return it->second;

    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    TWindowClass made;
    // For example, WC_TABCONTROLW is found here and keeps the system's procedure as DefProc, while
    // "TTabSheet" is unknown to the system and becomes a class of our own over DefWindowProcW.
    if (GetClassInfoExW(nullptr, Name.c_str(), &wc)) {
        made = {L"Lorvandel." + Name, wc.lpfnWndProc, false};
        wc.hInstance = inst;
        // The copy is registered for this module alone, not as a global class.
        wc.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    } else {
        made = {Name, DefWindowProcW, true};
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.hInstance = inst;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    }
    wc.lpfnWndProc = ToolkitWndProc;
    wc.lpszClassName = made.Name.c_str();
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EOutOfResources("Cannot register the window class " + WideToUtf8(Name));
    return classes.emplace(Name, std::move(made)).first->second;
}

// Brushes for solid colours, kept for the program's life (system colours use the system's own).
HBRUSH ColorBrush(TColor Color) {
    // System colours have the top bit set, which makes the value negative, and their index in the
    // low byte: clBtnFace is 0x80000000 with 15, so the mask gives 15. Callers must not delete
    // either kind of brush.
    if (Color < 0) return GetSysColorBrush(Color & 0xFF);
    static std::map<TColor, TGdiBrush> brushes;
    auto& b = brushes[Color];
    if (!b) b.Reset(CreateSolidBrush(static_cast<COLORREF>(Color)));
    return b;
}

} // namespace

// ---- TFont ----

HFONT TFont::Handle() const {
    // Color is left out because a GDI font has none; a change of colour alone keeps the handle.
    if (!FHandle || FMadeName != Name || FMadeHeight != Height || FMadeCharset != Charset ||
        FMadeBold != Bold) {
        LOGFONTW lf{};
        lf.lfHeight = Height;
        lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
        lf.lfCharSet = Charset;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH;
        std::wstring face = Utf8ToWide(Name);
        // LF_FACESIZE is 32, so at most 31 units are copied and the zeroed structure supplies the
        // terminator.
        face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        HFONT f = CreateFontIndirectW(&lf);
        if (!f) throw EOutOfResources("Cannot create the font " + Name);
        // Copies of the font share the handle; the last one deletes it.
        FHandle = std::make_shared<TGdiFont>(f);
        FMadeName = Name;
        FMadeHeight = Height;
        FMadeCharset = Charset;
        FMadeBold = Bold;
    }
    return *FHandle;
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    // The parent's list holds a bare pointer, which must go before this object does.
    if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    // The window's parent and style come from CreateParams, so the old window is destroyed and a
    // new one made, at once if the new parent has a window and otherwise on demand.
    if (auto* self = dynamic_cast<TWinControl*>(this); self && self->HandleAllocated())
        self->DestroyHandle();
    if (FParent) FParent->RemoveControl(this);
    FParent = nullptr;
    if (AParent) {
        AParent->InsertControl(this);
        FParent = AParent;
        // The window is asked for only after FParent is set, because CreateParams reads the parent
        // for the style and the parent window.
        if (auto* self = dynamic_cast<TWinControl*>(this); self && AParent->HandleAllocated())
            self->HandleNeeded();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FBounds = {ALeft, ATop, AWidth, AHeight};
}

void TControl::SetVisible(bool V) {
    FVisible = V;
}

void TControl::SetEnabled(bool V) {
    FEnabled = V;
}

void TControl::SetCaption(const std::string& V) {
    FCaption = V;
}

const TFont& TControl::GetFont() const {
    // Climbs until a control with its own font or without a parent is reached. The reference
    // belongs to that control and is valid only while it lives.
    if (ParentFont && FParent) return FParent->GetFont();
    return FFont;
}

void TControl::SetFont(const TFont& F) {
    FFont = F;
    // Cleared before FontChanged, which asks GetFont and would otherwise get the parent's font
    // again.
    ParentFont = false;
    FontChanged();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // In a destructor the virtual DestroyWnd resolves to the empty one of this class for this
    // object; children still alive get their own.
    DestroyHandle();
    // Children are not deleted here. Unlinking them keeps their destructors from calling into a
    // parent that is gone.
    for (TControl* c : FControls) c->FParent = nullptr;
    FControls.clear();
}

TWinControl* TWinControl::FromHandle(HWND Wnd) {
    if (!Wnd) return nullptr;
    return static_cast<TWinControl*>(GetPropW(Wnd, ObjectProp));
}

HWND TWinControl::Handle() {
    if (!FHandle) CreateHandle();
    return FHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.WinClassName = Utf8ToWide(ClassName());
    Params.Style = FParent ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP;
    if (FParent && FVisible) Params.Style |= WS_VISIBLE;
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (TabStop) Params.Style |= WS_TABSTOP;
    Params.ExStyle = 0;
    Params.X = FBounds.Left;
    Params.Y = FBounds.Top;
    Params.Width = FBounds.Width;
    Params.Height = FBounds.Height;
    Params.WndParent = FParent ? FParent->Handle() : nullptr;
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    // Making the parent's window makes ours with it.
    if (FParent) {
        FParent->HandleNeeded();
        // Still null when the parent already had its window, as when the parent's own loop below
        // calls us; then creation goes on here.
        if (FHandle) return;
    }
    TCreateParams p{};
    CreateParams(p);
    const TWindowClass& wc = WindowClass(p.WinClassName);
    // Must be set before CreateWindowExW, which sends messages to ToolkitWndProc before it
    // returns.
    FDefWndProc = wc.DefProc;
    FOwnClass = wc.Own;
    CreationControl = this;
    HWND h = CreateWindowExW(p.ExStyle, wc.Name.c_str(), Utf8ToWide(FCaption).c_str(), p.Style, p.X,
                             p.Y, p.Width, p.Height, p.WndParent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    // The first message normally clears this; a creation that fails before any message would leave
    // it set for an unrelated window.
    CreationControl = nullptr;
    if (!h) throw EOutOfResources("Error creating window " + ClassName());
    FHandle = h;
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont().Handle()), FALSE);
    CreateWnd();
    // Runs over a copy, because creating a child can run code that changes FControls. Children
    // that already have a window return at once.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandle();
    // Frames go beneath the controls they surround.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FFrame && w->FHandle)
            SetWindowPos(w->FHandle, HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::CreateWnd() {}

void TWinControl::MarkDestroying() {
    // DestroyWindow takes the child windows along, so the whole tree saves its state first, while
    // every window can still be asked.
    if (FHandle) DestroyWnd();
    FDestroying = true;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->MarkDestroying();
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    MarkDestroying();
    DestroyWindow(FHandle);
    FHandle = nullptr;
    struct Reset {
        static void Run(TWinControl* w) {
            w->FDestroying = false;
            for (TControl* c : w->FControls)
                if (auto* cw = dynamic_cast<TWinControl*>(c)) Run(cw);
        }
    };
    // Without this reset, windows made later would still bypass their object's WndProc. The
    // children's handles need no clearing here, since WM_NCDESTROY does that for each.
    Reset::Run(this);
}

void TWinControl::InsertControl(TControl* AControl) {
    FControls.push_back(AControl);
}

void TWinControl::RemoveControl(TControl* AControl) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FHandle) MoveWindow(FHandle, ALeft, ATop, AWidth, AHeight, TRUE);
}

void TWinControl::SetVisible(bool V) {
    TControl::SetVisible(V);
    if (FHandle) ShowWindow(FHandle, V ? SW_SHOW : SW_HIDE);
}

void TWinControl::SetEnabled(bool V) {
    TControl::SetEnabled(V);
    if (FHandle) EnableWindow(FHandle, V);
}

void TWinControl::SetCaption(const std::string& V) {
    TControl::SetCaption(V);
    if (FHandle) SetWindowTextW(FHandle, Utf8ToWide(V).c_str());
}

void TWinControl::SetTabStopStyle(bool V) {
    // Assigning TabStop directly matters only at the next creation; this also changes the style of
    // a living window.
    TabStop = V;
    if (!FHandle) return;
    LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
    style = V ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(FHandle, GWL_STYLE, style);
}

void TWinControl::FrameWndProc(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(FHandle, &r);
        FillRect(reinterpret_cast<HDC>(Message.WParam), &r, ColorBrush(Color));
        // A nonzero result tells the system that the background is done.
        Message.Result = 1;
        return;
    }
    if (Message.Msg == WM_WINDOWPOSCHANGING) {
        // The controls inside the frame are its siblings: they must stay visible above it.
        reinterpret_cast<WINDOWPOS*>(Message.LParam)->hwndInsertAfter = HWND_BOTTOM;
    }
    TWinControl::WndProc(Message);
}

bool TWinControl::Focused() const {
    return FHandle && GetFocus() == FHandle;
}

void TWinControl::SetFocus() {
    ::SetFocus(Handle());
}

LRESULT TWinControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    return SendMessageW(Handle(), Msg, WParam, LParam);
}

void TWinControl::FontChanged() {
    if (FHandle)
        SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont().Handle()), TRUE);
    for (TControl* c : FControls)
        if (c->ParentFont) c->FontChanged();
}

void TWinControl::DefaultHandler(TMessage& Message) {
    Message.Result = CallWindowProcW(FDefWndProc ? FDefWndProc : DefWindowProcW, FHandle,
                                     Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::CNCtlColor(TMessage& Message) {
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    // GDI takes plain RGB values, so system colours are resolved first. ColorBrush accepts both
    // kinds and matches the text background.
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(GetFont().Color)));
    SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(Color)));
    Message.Result = reinterpret_cast<LRESULT>(ColorBrush(Color));
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_COMMAND:
        // Menu and accelerator commands carry no window in LParam; FromHandle then gives null and
        // the default handling goes on. A reflected message does not reach the parent's default
        // procedure.
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(Message.LParam))) {
            child->CNCommand(Message);
            return;
        }
        break;
    case WM_NOTIFY:
        if (TWinControl* child = FromHandle(reinterpret_cast<NMHDR*>(Message.LParam)->hwndFrom)) {
            child->CNNotify(Message);
            return;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(Message.LParam))) {
            child->CNCtlColor(Message);
            return;
        }
        break;
    case WM_CHAR: {
        // The window is a wide one; the program's keys are ANSI characters.
        wchar_t wide = static_cast<wchar_t>(Message.WParam);
        char key;
        if (wide < 0x80) {
            key = static_cast<char>(wide);
        } else {
            std::string ansi = WideToAnsi(std::wstring_view(&wide, 1));
            // A character without an ANSI form is shown to the handler as '?'.
            key = ansi.empty() ? '?' : ansi[0];
        }
        char before = key;
        KeyPress(key);
        if (key == 0) {
            Message.Result = 0;
            return;
        }
        // WParam is replaced only if the handler changed the key, so an untouched character
        // reaches the control as typed even when the handler saw '?'. Turning 'a' into 'A' passes
        // on 0x41.
        if (key != before) {
            std::wstring w = AnsiToWide(std::string(1, key));
            if (!w.empty()) Message.WParam = w[0];
        }
        break;
    }
    case WM_PAINT:
        // BeginPaint also validates the window; without it WM_PAINT would keep coming.
        if (FOwnClass) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(FHandle, &ps);
            Paint(dc);
            EndPaint(FHandle, &ps);
            Message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    DefaultHandler(Message);
}

LRESULT CALLBACK ToolkitWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* c = static_cast<TWinControl*>(GetPropW(Wnd, ObjectProp));
    if (!c && CreationControl) {
        c = CreationControl;
        // Cleared at once, so that another window created while this message is handled is not
        // bound to the same object.
        CreationControl = nullptr;
        // CreateWindowExW has not returned yet, but WndProc and DefaultHandler already need the
        // handle.
        c->FHandle = Wnd;
        SetPropW(Wnd, ObjectProp, c);
    }
    if (!c) return DefWindowProcW(Wnd, Msg, WParam, LParam);
    WNDPROC def = c->FDefWndProc ? c->FDefWndProc : DefWindowProcW;
    // This comes before the FDestroying test, so children destroyed with their parent also lose
    // their handles. The default procedure runs first, while the property is still in place.
    if (Msg == WM_NCDESTROY) {
        LRESULT r = CallWindowProcW(def, Wnd, Msg, WParam, LParam);
        RemovePropW(Wnd, ObjectProp);
        if (c->FHandle == Wnd) c->FHandle = nullptr;
        return r;
    }
    // While a window goes, its object no longer takes part.
    if (c->FDestroying) return CallWindowProcW(def, Wnd, Msg, WParam, LParam);
    TMessage m{Msg, WParam, LParam, 0};
    try {
        c->WndProc(m);
    } catch (...) {
        // An exception never crosses the system's frames: the standard error box reports it.
        Application->HandleException(c);
        m.Result = 0;
    }
    return m.Result;
}
