/*
 * Wraps the stock Win32 control classes as toolkit controls. For each one, CreateParams picks the
 * window class and styles, CreateWnd pushes the state kept in members into the new window, and
 * CNCommand turns the notification code in the high word of WParam into events. Members hold the
 * state while there is no window. While there is one, the edit's text, the list box's selection
 * and the combo box's index are read from the window, and their DestroyWnd copies them back so
 * that a recreated window can start from them.
 */
#include "toolkit/StdCtrls.h"

#include <algorithm>

#include "toolkit/GdiOwners_win.h"
#include "toolkit/Text.h"

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TWinControl(AOwner) {}

void TLabel::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"STATIC";
    Params.Style |= SS_LEFTNOWORDWRAP;
}

void TLabel::CreateWnd() {
    TWinControl::CreateWnd();
    AdjustBounds(); // the font is final now that the parent chain exists
}

void TLabel::SetAutoSize(bool V) {
    FAutoSize = V;
    AdjustBounds();
}

void TLabel::SetCaption(const std::string& V) {
    TWinControl::SetCaption(V);
    AdjustBounds();
}

void TLabel::Loaded() {
    TWinControl::Loaded();
    AdjustBounds();
}

void TLabel::FontChanged() {
    TWinControl::FontChanged();
    AdjustBounds();
}

// Fits the control to its caption, keeping the top left corner. Caption, font, auto-size and
// loading changes all end here, so each caller must have stored its new state first.
void TLabel::AdjustBounds() {
    // While a description is read the parent, and with it the font, may not be known yet.
    if (!FAutoSize || (ComponentState & csLoading)) return;
    // Measured as the static control draws: prefix characters, no wrapping, one line per line
    // break; an empty text is one line high.
    std::wstring text = Utf8ToWide(FCaption);
    // DrawTextW would measure no height for an empty string; a single space gives the line height,
    // and the width of a space.
    if (text.empty()) text = L" ";
    RECT r{0, 0, 0, 0};
    {
        // Measuring needs no window of the label's own, so this also works before one exists. The
        // block ends both owners before SetBounds runs, the font selection first and then the DC.
        TWindowDC dc;
        TSelectObject font(dc.Get(), GetFont().Handle());
        DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_EXPANDTABS);
    }
    // The rectangle started at 0,0, so right and bottom are the width and height. An unchanged
    // size skips the move.
    if (r.right != FBounds.Width || r.bottom != FBounds.Height)
        SetBounds(FBounds.Left, FBounds.Top, r.right, r.bottom);
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
}

void TButton::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"BUTTON";
    Params.Style |= BS_PUSHBUTTON;
}

void TButton::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
}

void TCheckBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"BUTTON";
    // The automatic style lets the system flip the mark on a click, which is why CNCommand reads
    // the state back instead of setting it.
    Params.Style |= BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWnd() {
    SendMessageW(Handle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::GetChecked() const {
    return FChecked;
}

// A change made by the program also ends in Click, as one by the user does. BM_SETCHECK sends no
// BN_CLICKED, so the handler runs once; setting the present value does nothing.
void TCheckBox::SetChecked(bool V) {
    if (FChecked == V) return;
    FChecked = V;
    if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, V ? BST_CHECKED : BST_UNCHECKED, 0);
    Click();
}

void TCheckBox::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) != BN_CLICKED) return;
    // The button has toggled itself already.
    FChecked = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    Click();
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {}

void TRadioButton::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"BUTTON";
    // Not the automatic style: the system leaves the marks alone on a click, and SetChecked moves
    // them, keeping FChecked and the window in step.
    Params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::CreateWnd() {
    SendMessageW(Handle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Checking one button unchecks the other radio buttons directly under the same parent, so two
// groups need two parents. With A checked, B.SetChecked(true) marks B, calls A.SetChecked(false),
// which returns before the loop, and then fires Click for B alone.
void TRadioButton::SetChecked(bool V) {
    if (FChecked == V) return;
    FChecked = V;
    // The tab stop follows the mark, so that the Tab key reaches the group at its checked button.
    SetTabStopStyle(V);
    if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, V ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!V) return;
    if (TWinControl* parent = GetParent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
                other && other != this)
                other->SetChecked(false);
    // Comes after the loop so that a handler sees the siblings already cleared.
    Click();
}

void TRadioButton::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    case BN_CLICKED:
        // A click on a button already checked returns early in SetChecked and raises no Click.
        SetChecked(true);
        break;
    case BN_DOUBLECLICKED:
        DblClick();
        break;
    default:
        break;
    }
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    Color = clWindow;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"EDIT";
    Params.Style |= ES_AUTOHSCROLL;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd() {
    // Filling the window makes the system send EN_CHANGE; the flag makes CNCommand drop it, so
    // that creating or recreating the window does not look like an edit.
    FSettingUp = true;
    SetWindowTextW(Handle(), Utf8ToWide(FText).c_str());
    SendMessageW(Handle(), EM_SETREADONLY, FReadOnly, 0);
    FSettingUp = false;
}

void TCustomEdit::DestroyWnd() {
    // The user's typing lives only in the window, so it must be fetched while the window still
    // exists; CreateWnd puts it back.
    FText = GetText();
}

// Reads the window if there is one, since FText is not updated as the user types.
std::string TCustomEdit::GetText() const {
    if (!HandleAllocated()) return FText;
    HWND h = const_cast<TCustomEdit*>(this)->Handle();
    int n = GetWindowTextLengthW(h);
    // One extra character for the terminator. For "abc" the length is 3, the buffer 4, and the
    // copy returns 3.
    std::wstring w(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(h, w.data(), n + 1);
    // The reported length may exceed what is copied, so the second count decides; this also cuts
    // off the terminator.
    w.resize(static_cast<size_t>(std::max(n, 0)));
    return WideToUtf8(w);
}

void TCustomEdit::SetText(const std::string& V) {
    FText = V;
    // The flag is not set here, so an EN_CHANGE that the window sends for this reaches OnChange.
    if (HandleAllocated()) SetWindowTextW(Handle(), Utf8ToWide(V).c_str());
}

int TCustomEdit::GetSelStart() const {
    if (!HandleAllocated()) return 0;
    DWORD start = 0, end = 0;
    SendMessageW(const_cast<TCustomEdit*>(this)->Handle(), EM_GETSEL,
                 reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int V) {
    // Start and end are equal: the caret moves to V and any selection is dropped. A length must
    // therefore be set after the start.
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(V), V);
}

int TCustomEdit::GetSelLength() const {
    if (!HandleAllocated()) return 0;
    DWORD start = 0, end = 0;
    SendMessageW(const_cast<TCustomEdit*>(this)->Handle(), EM_GETSEL,
                 reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

// Keeps the start and moves the end: with the start at 4, a length of 3 selects characters 4 to 6.
void TCustomEdit::SetSelLength(int V) {
    int start = GetSelStart();
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + V);
}

void TCustomEdit::SelectAll() {
    // 0 to -1 is the edit control's own notation for the whole text.
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::SetReadOnly(bool V) {
    FReadOnly = V;
    if (HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, V, 0);
}

void TCustomEdit::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) == EN_CHANGE && !FSettingUp) Change();
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// ---- TListBox ----
// The entries' texts live in FItems (UTF-8 names survive unchanged); the window shows them
// and holds the selection while it exists.

int TListBoxStrings::Count() const {
    return FBox->FItems.Count();
}

std::string TListBoxStrings::Strings(int Index) const {
    return FBox->FItems.Strings(Index);
}

TObject* TListBoxStrings::Objects(int Index) const {
    return FBox->FItems.Objects(Index);
}

// The list box has no message to change a text in place, so the entry is deleted and inserted
// again at the same index. That loses its selection, hence the query before and the restoring
// after.
void TListBoxStrings::SetString(int Index, const std::string& S) {
    ++FBox->FItemsVersion;
    FBox->FItems.SetString(Index, S);
    if (!FBox->HandleAllocated()) return;
    HWND h = FBox->Handle();
    LRESULT sel = SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(Index), 0);
    SendMessageW(h, LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
    SendMessageW(h, LB_INSERTSTRING, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(Utf8ToWide(S).c_str()));
    if (sel > 0) FBox->SetSelected(Index, true);
    // The old text may have been the widest, so the extent is measured anew.
    FBox->FitExtent();
}

void TListBoxStrings::SetObject(int Index, TObject* AObject) {
    // The window holds texts only, so neither it nor the version counter is touched.
    FBox->FItems.SetObject(Index, AObject);
}

void TListBoxStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    ++FBox->FItemsVersion;
    FBox->FItems.InsertObject(Index, S, AObject);
    if (FBox->HandleAllocated()) {
        SendMessageW(FBox->Handle(), LB_INSERTSTRING, static_cast<WPARAM>(Index),
                     reinterpret_cast<LPARAM>(Utf8ToWide(S).c_str()));
        // An added entry can only widen the list, so measuring this one is enough.
        FBox->WidenExtent(S);
    } else {
        // Without a window FSelected must stay parallel to FItems, index for index. With one it
        // may lag, as DestroyWnd rebuilds it.
        FBox->FSelected.insert(FBox->FSelected.begin() + Index, false);
    }
}

void TListBoxStrings::Delete(int Index) {
    ++FBox->FItemsVersion;
    FBox->FItems.Delete(Index);
    if (FBox->HandleAllocated()) {
        SendMessageW(FBox->Handle(), LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
        // The widest entry may be the one that went, so all the remaining ones are measured.
        FBox->FitExtent();
    } else {
        FBox->FSelected.erase(FBox->FSelected.begin() + Index);
    }
}

void TListBoxStrings::Clear() {
    ++FBox->FItemsVersion;
    FBox->FItems.Clear();
    FBox->FSelected.clear();
    if (FBox->HandleAllocated()) SendMessageW(FBox->Handle(), LB_RESETCONTENT, 0, 0);
    FBox->FitExtent();
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    Color = clWindow;
}

void TListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"LISTBOX";
    // LBS_NOTIFY is what makes the box send the selection and double-click codes CNCommand
    // handles. LBS_NOINTEGRALHEIGHT keeps the system from shrinking the box to whole rows.
    Params.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (MultiSelect) Params.Style |= LBS_EXTENDEDSEL;
    if (HorizontalScroll) Params.Style |= WS_HSCROLL;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Entries go in before the selection, which refers to them by index. The item index comes last: in
// a single-selection box it sets the selection, in a multi-selection box just the caret.
void TListBox::CreateWnd() {
    HWND h = Handle();
    SendMessageW(h, LB_SETITEMHEIGHT, 0, FItemHeight);
    for (int i = 0; i < FItems.Count(); ++i)
        SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(FItems[i]).c_str()));
    for (size_t i = 0; i < FSelected.size(); ++i)
        if (FSelected[i]) SetSelected(static_cast<int>(i), true);
    if (FItemIndex >= 0) SetItemIndex(FItemIndex);
    FitExtent();
}

void TListBox::FontChanged() {
    TWinControl::FontChanged();
    FitExtent();
}

// Width in pixels that an entry needs, or 0 without a window. An entry 120 pixels wide in a font
// averaging 6 per character gives 126.
int TListBox::TextWidth(const std::string& Text) {
    if (!HandleAllocated()) return 0;
    HWND h = Handle();
    TWindowDC dc(h);
    if (!dc.Get()) return 0;
    // The font is the one the window reports, as a DC does not come with it selected.
    TSelectObject font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0)));
    const std::wstring w = Utf8ToWide(Text);
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), w.c_str(), static_cast<int>(w.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.Get(), &tm);
    // The box draws each entry a little in from its left edge.
    return size.cx + tm.tmAveCharWidth;
}

// Sets the scrollable width from the widest entry, since a list box does not work it out itself.
// Each entry is measured, so the cost grows with the list; WidenExtent is the cheap way for
// additions.
void TListBox::FitExtent() {
    if (!HorizontalScroll || !HandleAllocated()) return;
    FExtent = 0;
    for (int i = 0; i < FItems.Count(); ++i) FExtent = std::max(FExtent, TextWidth(FItems[i]));
    SendMessageW(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FExtent), 0);
}

void TListBox::WidenExtent(const std::string& Text) {
    if (!HorizontalScroll || !HandleAllocated()) return;
    const int width = TextWidth(Text);
    if (width <= FExtent) return;
    FExtent = width;
    SendMessageW(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FExtent), 0);
}

void TListBox::DestroyWnd() {
    // Sized afresh because entries may have come and gone while the window held the selection.
    FSelected.assign(static_cast<size_t>(FItems.Count()), false);
    for (int i = 0; i < FItems.Count(); ++i) FSelected[static_cast<size_t>(i)] = GetSelected(i);
    FItemIndex = GetItemIndex();
}

bool TListBox::GetSelected(int Index) const {
    if (Index < 0 || Index >= FItems.Count())
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (!HandleAllocated()) return FSelected[static_cast<size_t>(Index)];
    HWND h = const_cast<TListBox*>(this)->Handle();
    // LB_GETSEL answers -1 on an error, so only a positive result counts as selected.
    if (MultiSelect) return SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(Index), 0) > 0;
    // With nothing selected the answer is -1, which matches no valid index.
    return SendMessageW(h, LB_GETCURSEL, 0, 0) == Index;
}

void TListBox::SetSelected(int Index, bool V) {
    if (Index < 0 || Index >= FItems.Count())
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (!HandleAllocated()) {
        // A single-selection box keeps at most one flag set, so the others are cleared before a
        // new one is set.
        if (!MultiSelect && V) FSelected.assign(FSelected.size(), false);
        FSelected[static_cast<size_t>(Index)] = V;
        return;
    }
    if (MultiSelect)
        SendMessageW(Handle(), LB_SETSEL, V, Index);
    else
        SendMessageW(Handle(), LB_SETCURSEL,
                     V ? static_cast<WPARAM>(Index) : static_cast<WPARAM>(-1), 0);
}

// Counts through GetSelected, so the result holds with or without a window.
int TListBox::SelCount() const {
    int n = 0;
    for (int i = 0; i < FItems.Count(); ++i) n += GetSelected(i) ? 1 : 0;
    return n;
}

// In a multi-selection box this is the entry with the caret, which need not be selected. An empty
// list gives -1 whatever is stored.
int TListBox::GetItemIndex() const {
    if (FItems.Count() == 0) return -1;
    if (!HandleAllocated()) return FItemIndex;
    HWND h = const_cast<TListBox*>(this)->Handle();
    return static_cast<int>(SendMessageW(h, MultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int V) {
    FItemIndex = V;
    if (!HandleAllocated()) return;
    if (MultiSelect)
        SendMessageW(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(V), FALSE);
    else
        SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(V), 0);
}

void TListBox::SetItemHeight(int V) {
    FItemHeight = V;
    if (HandleAllocated()) SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, V);
}

void TListBox::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    // Sent for the user's choices; selecting by message does not send it, so SetSelected and
    // SetItemIndex raise no Click.
    case LBN_SELCHANGE:
        Click();
        break;
    case LBN_DBLCLK:
        DblClick();
        break;
    default:
        break;
    }
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    FFrame = true;
}

void TGroupBox::CreateWnd() {
    // At the bottom of the Z order the frame does not cover sibling controls lying within its
    // area.
    SetWindowPos(Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TGroupBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"BUTTON";
    // Clipping keeps the box's own painting off its child controls.
    Params.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
    // Lets dialog keyboard navigation step into the children instead of stopping at the box.
    Params.ExStyle |= WS_EX_CONTROLPARENT;
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    Color = clWindow;
}

// Takes the closed height as an estimate of a row's: 5 items at 20 pixels give 20 * 7 = 140. An
// empty list still gets two heights.
int TComboBox::DropDownHeight(int Height) const {
    // The system's window of a drop-down list is the closed box and its list together.
    return Height * (static_cast<int>(FItems.size()) + 2);
}

void TComboBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"COMBOBOX";
    Params.Style |= CBS_DROPDOWNLIST | WS_VSCROLL;
    Params.Height = DropDownHeight(Params.Height);
}

void TComboBox::CreateWnd() {
    HWND h = Handle();
    for (const std::string& item : FItems)
        SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
    // An index of -1 leaves the box with no choice.
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

void TComboBox::DestroyWnd() {
    FItemIndex = GetItemIndex();
}

void TComboBox::SetItems(const std::vector<std::string>& Items) {
    // Read before the items change, as the reset below also clears the window's choice. The
    // position is kept, not the text: with three new items index 2 stays and index 3 becomes -1.
    const int index = GetItemIndex();
    FItems = Items;
    FItemIndex = index < static_cast<int>(FItems.size()) ? index : -1;
    if (!HandleAllocated()) return;
    HWND h = Handle();
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    CreateWnd();
    TWinControl::SetBounds(FBounds.Left, FBounds.Top, FBounds.Width, FBounds.Height);
}

int TComboBox::GetItemIndex() const {
    if (!HandleAllocated()) return FItemIndex;
    return static_cast<int>(
        SendMessageW(const_cast<TComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int V) {
    // Any index outside the list becomes -1, so the member and the window agree on no choice.
    FItemIndex = V >= 0 && V < static_cast<int>(FItems.size()) ? V : -1;
    if (HandleAllocated()) SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

// AHeight is the closed box's height and is passed to the base as such; only the window gets the
// height enlarged for the drop-down list.
void TComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (HandleAllocated()) MoveWindow(Handle(), ALeft, ATop, AWidth, DropDownHeight(AHeight), TRUE);
}

void TComboBox::CNCommand(TMessage& Message) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so OnChange reports the user's choices and not those
    // set through SetItemIndex or SetItems.
    if (HIWORD(Message.WParam) == CBN_SELCHANGE && OnChange) OnChange(this);
}
