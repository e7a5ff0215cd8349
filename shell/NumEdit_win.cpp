#include "shell/NumEdit.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "toolkit/GdiOwners_win.h"

TNumEdit::TNumEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

namespace {

std::string LocaleString(LCTYPE Type) {
    char buf[64] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, Type, buf, sizeof buf) <= 0) return {};
    return buf;
}

UINT LocaleNumber(LCTYPE Type) {
    const std::string s = LocaleString(Type);
    return s.empty() ? 0 : static_cast<UINT>(std::strtoul(s.c_str(), nullptr, 10));
}

} // namespace

std::string TNumEdit::LocaleMoney(const std::string& Digits) {
    // The locale's sign, its place and decimals, with the thousands in groups of three, as the
    // toolkit's money format has them.
    std::string decimal = LocaleString(LOCALE_SDECIMAL), thousand = LocaleString(LOCALE_STHOUSAND),
                sign = LocaleString(LOCALE_SCURRENCY);
    CURRENCYFMTA format{};
    format.NumDigits = LocaleNumber(LOCALE_ICURRDIGITS);
    format.LeadingZero = 1;
    format.Grouping = 3;
    format.lpDecimalSep = decimal.data();
    format.lpThousandSep = thousand.data();
    format.NegativeOrder = LocaleNumber(LOCALE_INEGCURR);
    format.PositiveOrder = LocaleNumber(LOCALE_ICURRENCY);
    format.lpCurrencySymbol = sign.data();
    // Twenty digits with their separators and the sign fit many times over.
    char buf[256] = {};
    if (GetCurrencyFormatA(LOCALE_USER_DEFAULT, 0, Digits.c_str(), &format, buf, sizeof buf) <= 0)
        return "?" + Digits; // the first character goes: the plain digits remain
    return buf;
}

void TNumEdit::SetValue(std::int64_t V) {
    FModel.SetValue(V);
    const std::string text = FModel.Text(LocaleMoney);
    SetText(text);
    // Without a window there is no caret yet; asking for one here would make the window early.
    if (HandleAllocated()) SetSelStart(static_cast<int>(text.size()));
}

void TNumEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    SetSelStart(static_cast<int>(GetText().size()));
}

void TNumEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_RIGHT | ES_MULTILINE;
}

void TNumEdit::Beep() {
    MessageBeep(static_cast<UINT>(-1));
}

void TNumEdit::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    if (!GetReadOnly()) {
        switch (FModel.TypeChar(Key, GetSelLength() > 0)) {
        case TNumEditValue::TKeyResult::Changed:
            SetValue(FModel.Value());
            break;
        case TNumEditValue::TKeyResult::Beep:
            Beep();
            break;
        case TNumEditValue::TKeyResult::Ignored:
            break;
        }
    }
    // The edit itself never receives a typed character.
    Key = 0;
}

namespace {

// The edit's own margins leave a 4-digit size with its separator no room in a narrow field.
// The client edge keeps a pixel a side anyway, so the caret stays in view.
constexpr int Margin = 0;

std::wstring ThousandSeparator() {
    wchar_t buf[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, 8) <= 0) return {};
    return buf;
}

} // namespace

std::wstring TNumEdit::Fitted(const std::wstring& Text) {
    const HWND h = Handle();
    RECT format{};
    SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const std::wstring separator = ThousandSeparator();
    if (separator.empty() || Text.find(separator) == std::wstring::npos) return Text;
    SIZE size{};
    {
        const TWindowDC dc(h);
        if (!dc.Get()) return Text;
        const TSelectObject font(dc.Get(),
                                 reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc.Get(), Text.c_str(), static_cast<int>(Text.size()), &size);
    }
    if (size.cx <= format.right - format.left) return Text;
    std::wstring plain;
    for (std::size_t at = 0; at < Text.size();) {
        if (Text.compare(at, separator.size(), separator) == 0) {
            at += separator.size();
        } else {
            plain += Text[at++];
        }
    }
    return plain;
}

void TNumEdit::Refit() {
    const HWND h = Handle();
    SendMessageW(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(Margin, Margin));
    std::wstring shown(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    shown.resize(static_cast<std::size_t>(
        std::max(GetWindowTextW(h, shown.data(), static_cast<int>(shown.size())), 0)));
    // Shown anew only when the room now asks for the other form; the caret goes to the end.
    if (FAsked.empty() || Fitted(FAsked) == shown) return;
    SetWindowTextW(h, FAsked.c_str());
    SetSelStart(GetWindowTextLengthW(h));
}

void TNumEdit::WndProc(TMessage& Message) {
    if (Message.Msg == WM_SETTEXT && HandleAllocated()) {
        // Whoever sets the text (the value, or the up-down whose buddy the field is), it shows
        // every digit.
        const auto* asked = reinterpret_cast<const wchar_t*>(Message.LParam);
        FAsked = asked ? asked : L"";
        const std::wstring shown = Fitted(FAsked);
        if (shown != FAsked) {
            const LPARAM given = Message.LParam;
            Message.LParam = reinterpret_cast<LPARAM>(shown.c_str());
            TCustomEdit::WndProc(Message);
            Message.LParam = given;
            return;
        }
    }
    if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_BACK) {
        // A read-only field keeps its number, as it does against typed digits.
        if (!GetReadOnly()) {
            FModel.Backspace();
            SetValue(FModel.Value());
        }
        Message.Result = 0;
        return;
    }
    if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_LEFT) {
        Message.Result = 0;
        return;
    }
    TCustomEdit::WndProc(Message);
    // A new font brings the edit's own margins back, and a new font or size another room.
    if ((Message.Msg == WM_SETFONT || Message.Msg == WM_SIZE) && HandleAllocated()) Refit();
    if (Message.Msg == WM_SETFOCUS && AutoSelect) SelectAll();
    if (Message.Msg == WM_GETDLGCODE) {
        // The several-lines style asks the dialog keys for every key, Tab included; the field
        // holds one number, so Tab and Shift+Tab move on through the window as from any edit.
        const auto* msg = reinterpret_cast<const MSG*>(Message.LParam);
        if (!msg || (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB))
            Message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    }
}
