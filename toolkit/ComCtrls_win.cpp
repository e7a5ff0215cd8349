/*
 * Wraps the Windows tab, up-down and hotkey controls as toolkit controls. Setters such as
 * SetPosition, SetValue and SetActivePage store into a field first and message the window only if
 * one exists, so objects can be set up before they have windows. CreateWnd then replays the stored
 * fields into the new window, and for the up-down and the hotkey DestroyWnd reads the user's
 * latest value back. In the page control a page's place in FPages is also its tab's index, so both
 * must change together.
 */
#include "toolkit/ComCtrls.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdint>

#include "toolkit/Text.h"

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

TPageControl* TTabSheet::PageControl() const {
    return dynamic_cast<TPageControl*>(GetParent());
}

// Gives -1 without a page control, and also while the page has a parent but is not yet in FPages,
// as at the start of InsertControl.
int TTabSheet::PageIndex() const {
    TPageControl* pc = PageControl();
    if (!pc) return -1;
    auto it = std::find(pc->FPages.begin(), pc->FPages.end(), this);
    return it == pc->FPages.end() ? -1 : static_cast<int>(it - pc->FPages.begin());
}

void TTabSheet::SetCaption(const std::string& V) {
    // The page's own window text too: screen readers and UI automation name the page by it.
    TWinControl::SetCaption(V);
    TPageControl* pc = PageControl();
    if (!pc || !pc->HandleAllocated()) return;
    std::wstring text = Utf8ToWide(V);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(pc->Handle(), TCM_SETITEMW, static_cast<WPARAM>(PageIndex()),
                 reinterpret_cast<LPARAM>(&item));
    // New text can change the room the tabs take, so the pages are fitted again.
    pc->PlacePages();
}

void TTabSheet::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"TTabSheet";
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
    TPageControl* pc = PageControl();
    // With the parent's window present, the page starts at its final place, and visible only if it
    // is the active one. FBounds gets the same rectangle so that the toolkit's record agrees with
    // the window.
    if (pc && pc->HandleAllocated()) {
        Params.Style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (pc->FActivePage == this) Params.Style |= WS_VISIBLE;
        RECT r;
        GetClientRect(pc->Handle(), &r);
        SendMessageW(pc->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
        FBounds = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        Params.X = r.left;
        Params.Y = r.top;
        Params.Width = r.right - r.left;
        Params.Height = r.bottom - r.top;
    }
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
}

void TPageControl::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = WC_TABCONTROLW;
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TPageControl::CreateWnd() {
    HWND h = Handle();
    // Tabs go in by FPages order, which makes tab i stand for FPages[i]; the selection must wait
    // until the tabs exist.
    for (size_t i = 0; i < FPages.size(); ++i) {
        std::wstring text = Utf8ToWide(FPages[i]->GetCaption());
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageW(h, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    if (FActivePage)
        SendMessageW(h, TCM_SETCURSEL, static_cast<WPARAM>(FActivePage->PageIndex()), 0);
}

void TPageControl::InsertControl(TControl* AControl) {
    TWinControl::InsertControl(AControl);
    auto* page = dynamic_cast<TTabSheet*>(AControl);
    if (!page) return;
    FPages.push_back(page);
    if (HandleAllocated()) {
        std::wstring text = Utf8ToWide(page->GetCaption());
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageW(Handle(), TCM_INSERTITEMW, FPages.size() - 1, reinterpret_cast<LPARAM>(&item));
    }
    // The first page becomes active by itself. SetActivePage ignores a page whose parent is not
    // this control, so the base call above has to come first.
    if (!FActivePage) SetActivePage(page);
}

// The tab is deleted while the iterator still gives its index: removing the second of three pages
// sends 1, and the third then has index 1 on both sides. If the active page goes, no other is
// chosen here, and the next page inserted becomes active.
void TPageControl::RemoveControl(TControl* AControl) {
    auto it = std::find(FPages.begin(), FPages.end(), AControl);
    if (it != FPages.end()) {
        if (HandleAllocated())
            SendMessageW(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(it - FPages.begin()), 0);
        FPages.erase(it);
        if (FActivePage == AControl) FActivePage = nullptr;
    }
    TWinControl::RemoveControl(AControl);
}

// Null clears the selection and hides every page; another control's page is ignored. OnChange is
// not called from here.
void TPageControl::SetActivePage(TTabSheet* Page) {
    if (Page && Page->GetParent() != this) return;
    FActivePage = Page;
    if (!HandleAllocated()) return;
    SendMessageW(Handle(), TCM_SETCURSEL, Page ? static_cast<WPARAM>(Page->PageIndex()) : -1, 0);
    ShowActive();
}

void TPageControl::ShowActive() {
    for (TTabSheet* p : FPages) p->SetVisible(p == FActivePage);
}

void TPageControl::PlacePages() {
    if (!HandleAllocated()) return;
    RECT r;
    GetClientRect(Handle(), &r);
    // With FALSE the message shrinks the client rectangle to the area left beside the tabs. Hidden
    // pages are placed too, so switching needs no new layout.
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    for (TTabSheet* p : FPages) p->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TPageControl::CNNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (hdr->code != static_cast<UINT>(TCN_SELCHANGE)) return;
    // The selection has already moved when this notice arrives, so the control is asked for the
    // new index. FActivePage is updated before OnChange, so a handler sees the new page.
    auto index = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    if (index < 0 || index >= PageCount()) return;
    FActivePage = FPages[static_cast<size_t>(index)];
    ShowActive();
    if (OnChange) OnChange(this);
}

void TPageControl::WndProc(TMessage& Message) {
    // The base runs first so that the control has taken its new size or font before the display
    // area is measured.
    TWinControl::WndProc(Message);
    if (Message.Msg == WM_SIZE || Message.Msg == WM_SETFONT) PlacePages();
}

// ---- TUpDown ----

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {}

void TUpDown::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = UPDOWN_CLASSW;
    Params.Style |= UDS_SETBUDDYINT | UDS_ARROWKEYS;
    // Wrap is a creation style, so it has to be set before the window is made.
    if (Wrap) Params.Style |= UDS_WRAP;
}

void TUpDown::CreateWnd() {
    HWND h = Handle();
    // The range goes first because the control clamps a position to it: 150 in a range up to 200
    // would be cut by the control's initial limits. The buddy comes before the position so that
    // its text receives the number.
    SendMessageW(h, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
    if (FAssociate)
        SendMessageW(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(FAssociate->Handle()), 0);
    SendMessageW(h, UDM_SETPOS32, 0, FPosition);
    // The control may size itself to the system's arrow width; the description's size wins.
    MoveWindow(h, FBounds.Left, FBounds.Top, FBounds.Width, FBounds.Height, TRUE);
}

void TUpDown::DestroyWnd() {
    // Keeps the position for a later CreateWnd; the window must still exist here.
    FPosition = GetPosition();
}

void TUpDown::SetAssociate(TWinControl* V) {
    FAssociate = V;
    if (HandleAllocated())
        SendMessageW(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(V ? V->Handle() : nullptr),
                     0);
}

void TUpDown::SetMin(int V) {
    FMin = V;
    if (HandleAllocated()) SendMessageW(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

void TUpDown::SetMax(int V) {
    FMax = V;
    if (HandleAllocated()) SendMessageW(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

int TUpDown::GetPosition() const {
    if (HandleAllocated()) {
        // The control reads its buddy's text; with an unreadable text it keeps its position.
        BOOL error = FALSE;
        auto pos = SendMessageW(const_cast<TUpDown*>(this)->Handle(), UDM_GETPOS32, 0,
                                reinterpret_cast<LPARAM>(&error));
        // Only the low 16 bits are taken and read as signed, so 0xFFFF gives -1, matching
        // SetPosition.
        FPosition = static_cast<std::int16_t>(static_cast<std::uint16_t>(pos & 0xFFFF));
    }
    return FPosition;
}

void TUpDown::SetPosition(int V) {
    // 40000 is 0x9C40 and becomes -25536. The control may still clamp that to its range, and the
    // next GetPosition stores the clamped value.
    FPosition =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(V) & 0xFFFF));
    if (HandleAllocated()) SendMessageW(Handle(), UDM_SETPOS32, 0, FPosition);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Drops the pointer to a buddy being freed, which CreateWnd would otherwise use.
    if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

// ---- THotKey ----

THotKey::THotKey(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    // Registers the hotkey window class once, when the first object is built and so before any
    // such window is created.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_HOTKEY_CLASS};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)registered;
}

void THotKey::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = HOTKEY_CLASSW;
}

void THotKey::CreateWnd() {
    HWND h = Handle();
    // Combinations with no modifier or with Shift alone count as invalid, and the control adds
    // Ctrl and Alt to them. Typing K (0x4B) therefore gives 0x064B.
    SendMessageW(h, HKM_SETRULES, HKCOMB_NONE | HKCOMB_S,
                 MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_ALT, 0));
    SendMessageW(h, HKM_SETHOTKEY, FValue, 0);
}

void THotKey::DestroyWnd() {
    FValue = GetValue();
}

std::uint16_t THotKey::GetValue() const {
    if (HandleAllocated())
        FValue = static_cast<std::uint16_t>(
            SendMessageW(const_cast<THotKey*>(this)->Handle(), HKM_GETHOTKEY, 0, 0) & 0xFFFF);
    return FValue;
}

void THotKey::SetValue(std::uint16_t V) {
    FValue = V;
    if (HandleAllocated()) SendMessageW(Handle(), HKM_SETHOTKEY, V, 0);
}

void THotKey::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) != EN_CHANGE) return;
    // Called to refresh FValue before the handler runs; the result itself is not needed.
    GetValue();
    if (OnChange) OnChange(this);
}
