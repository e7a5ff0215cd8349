#pragma once
// Controls over Win32 (Windows only): the control base, windowed controls, fonts and the one
// window procedure through which every window of ours reaches its object.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Classes.h"
#include "toolkit/GdiOwners_win.h"
#include "toolkit/Graphics.h"

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

struct TCreateParams {
    std::wstring WinClassName;
    DWORD Style, ExStyle;
    int X, Y, Width, Height;
    HWND WndParent;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64;

using TMouseEvent = std::function<void(TObject*, TMouseButton, TShiftState, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject*, TShiftState, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject*, char& Key)>;

inline constexpr TColor clBtnFace = static_cast<TColor>(0x80000000u | COLOR_BTNFACE);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000000u | COLOR_WINDOW);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000000u | COLOR_WINDOWTEXT);

// A font description and the GDI font made from it on demand.
class TFont {
public:
    std::string Name = "MS Shell Dlg"; // UTF-8
    int Height = -11;                  // negative: character height in pixels
    BYTE Charset = DEFAULT_CHARSET;
    bool Bold = false;
    TColor Color = clWindowText;

    // Made again when the description changed since the last call.
    HFONT Handle() const;
    bool operator==(const TFont& o) const {
        return Name == o.Name && Height == o.Height && Charset == o.Charset && Bold == o.Bold &&
               Color == o.Color;
    }

private:
    mutable std::shared_ptr<TGdiFont> FHandle; // shared by copies of the font
    mutable std::string FMadeName;
    mutable int FMadeHeight = 0;
    mutable BYTE FMadeCharset = 0;
    mutable bool FMadeBold = false;
};

class TWinControl;

// Left, top, width and height of a control within its parent's client area.
struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int GetLeft() const { return FBounds.Left; }
    int GetTop() const { return FBounds.Top; }
    int GetWidth() const { return FBounds.Width; }
    int GetHeight() const { return FBounds.Height; }
    void SetLeft(int V) { SetBounds(V, FBounds.Top, FBounds.Width, FBounds.Height); }
    void SetTop(int V) { SetBounds(FBounds.Left, V, FBounds.Width, FBounds.Height); }
    void SetWidth(int V) { SetBounds(FBounds.Left, FBounds.Top, V, FBounds.Height); }
    void SetHeight(int V) { SetBounds(FBounds.Left, FBounds.Top, FBounds.Width, V); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool V);
    virtual void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool V);

    // UTF-8.
    const std::string& GetCaption() const { return FCaption; }
    virtual void SetCaption(const std::string& V);

    // The font used: the parent's while ParentFont is set.
    const TFont& GetFont() const;
    // Setting the font clears ParentFont.
    void SetFont(const TFont& F);
    bool ParentFont = true;
    TColor Color = clBtnFace;

    std::string Hint;
    bool ShowHint = false;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // Raises OnClick.
    virtual void Click();
    virtual void DblClick();
    std::string ClassName() const override { return "TControl"; }

protected:
    friend class TWinControl;
    virtual void FontChanged() {}
    TWinControl* FParent = nullptr;
    TBounds FBounds;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FCaption;
    TFont FFont;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // Creates the window (and its parent's, and its children's) when first asked for.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window and those of the children; they are made again on demand.
    void DestroyHandle();

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int i) const { return FControls[static_cast<size_t>(i)]; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool V) override;
    void SetEnabled(bool V) override;
    void SetCaption(const std::string& V) override;
    bool TabStop = false;
    bool Focused() const;
    void SetFocus();

    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    TKeyPressEvent OnKeyPress;
    std::string ClassName() const override { return "TWinControl"; }

    // The control behind a window of ours, or null.
    static TWinControl* FromHandle(HWND Wnd);

protected:
    virtual void CreateParams(TCreateParams& Params);
    // After the window exists: push the stored state into it.
    virtual void CreateWnd();
    // Just before the window goes: pull from it what must survive.
    virtual void DestroyWnd() {}
    // Every message; the default handles what the toolkit needs and then calls DefaultHandler.
    virtual void WndProc(TMessage& Message);
    // The window class's own procedure.
    void DefaultHandler(TMessage& Message);
    // From WM_CHAR; raises OnKeyPress; Key = 0 consumes the character.
    virtual void KeyPress(char& Key);
    // Notifications reflected back from the parent: WM_COMMAND and WM_NOTIFY.
    virtual void CNCommand(TMessage& Message) { (void)Message; }
    virtual void CNNotify(TMessage& Message) { (void)Message; }
    // WM_CTLCOLOR* asked by this control of its parent.
    virtual void CNCtlColor(TMessage& Message);
    // WM_PAINT of our own window classes.
    virtual void Paint(HDC DC) { (void)DC; }
    void FontChanged() override;

    // Where children are placed, in this window's client coordinates.
    virtual void InsertControl(TControl* AControl);
    virtual void RemoveControl(TControl* AControl);
    friend class TControl;
    void SetTabStopStyle(bool V);
    // For frames drawn around siblings: below them all, its inside painted in Color.
    void FrameWndProc(TMessage& Message);
    bool FFrame = false;
    // Our own window classes paint through Paint; the system's classes paint themselves.
    bool FOwnClass = false;

private:
    void CreateHandle();
    void MarkDestroying();
    friend LRESULT CALLBACK ToolkitWndProc(HWND, UINT, WPARAM, LPARAM);
    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;
    bool FDestroying = false;
    std::vector<TControl*> FControls;
};

// One control of a window description: its name, parent, place and caption.
struct TCreateArgs {
    TWinControl* Parent;
    const char* Name;
    TBounds Bounds;
    std::string Caption = {};
};

// Makes a control owned by Owner from its description, so that a layout reads as data.
template <class T> T* MakeControl(TComponent* Owner, const TCreateArgs& A) {
    T* c = new T(Owner);
    c->Name = A.Name;
    c->ComponentState |= csLoading;
    c->SetBounds(A.Bounds.Left, A.Bounds.Top, A.Bounds.Width, A.Bounds.Height);
    if (!A.Caption.empty()) c->SetCaption(A.Caption);
    c->SetParent(A.Parent);
    return c;
}
