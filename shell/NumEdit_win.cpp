#include "shell/NumEdit.h"

#include <windows.h>

#include <cstdlib>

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

void TNumEdit::WndProc(TMessage& Message) {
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
    if (Message.Msg == WM_SETFOCUS && AutoSelect) SelectAll();
    if (Message.Msg == WM_GETDLGCODE) {
        // The several-lines style asks the dialog keys for every key, Tab included; the field
        // holds one number, so Tab and Shift+Tab move on through the window as from any edit.
        const auto* msg = reinterpret_cast<const MSG*>(Message.LParam);
        if (!msg || (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB))
            Message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    }
}
