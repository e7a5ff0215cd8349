#pragma once
// The numeric edit field. Its number and keystroke rules live in TNumEditValue, which needs no
// window; the edit control over it (Windows only) follows.
#include <cstdint>
#include <functional>
#include <string>

// The locale's money format of a non-negative number given as its decimal digits, currency sign
// included (the Japanese locale gives "\1,234" for "1234").
using TMoneyFormat = std::function<std::string(const std::string& Digits)>;

class TNumEditValue {
public:
    enum class TKeyResult { Ignored, Changed, Beep };

    bool CanNegative = true;
    char LeadingChar = ' ';
    bool ZeroDisplay = false;

    int MaxDegits() const { return FMaxDegits; }
    // 1 to 17; anything else is refused (false) and changes nothing.
    bool SetMaxDegits(int Value);
    std::int64_t Limit() const { return FLimit; }

    std::int64_t Value() const { return FValue; }
    void SetValue(std::int64_t V) { FValue = V; }

    // A typed character: digits append a place, '-' flips the sign. SelectionActive means text is
    // selected, so a digit starts a new number. Changed means the value is to be shown anew.
    TKeyResult TypeChar(char Key, bool SelectionActive);
    // Drops the last digit.
    void Backspace() { FValue /= 10; }

    // The text that shows the value.
    std::string Text(const TMoneyFormat& Money) const;

private:
    int FMaxDegits = 9;
    std::int64_t FLimit = 1000000000;
    std::int64_t FValue = 0;
};

// The shown form of V: "-" for negatives, then LeadingChar when it is visible (code above 32),
// then the money format without its first character. Zero shows empty unless ZeroDisplay.
std::string NumEditText(std::int64_t V, bool ZeroDisplay, char LeadingChar,
                        const TMoneyFormat& Money);

#ifdef _WIN32
#include "toolkit/StdCtrls.h"

// A right-aligned edit for whole numbers, built keystroke by keystroke. Its text follows Value
// and is not set from outside.
class TNumEdit : public TCustomEdit {
public:
    explicit TNumEdit(TComponent* AOwner);
    std::string ClassName() const override { return "TNumEdit"; }

    bool GetCanNegative() const { return FModel.CanNegative; }
    void SetCanNegative(bool V) { FModel.CanNegative = V; }
    char GetLeadingChar() const { return FModel.LeadingChar; }
    void SetLeadingChar(char V) { FModel.LeadingChar = V; }
    bool GetZeroDisplay() const { return FModel.ZeroDisplay; }
    void SetZeroDisplay(bool V) { FModel.ZeroDisplay = V; }
    int GetMaxDegits() const { return FModel.MaxDegits(); }
    // 1 to 17; other values are ignored.
    void SetMaxDegits(int V) { FModel.SetMaxDegits(V); }
    std::int64_t GetValue() const { return FModel.Value(); }
    // Stores the value and shows it, the caret at the end.
    void SetValue(std::int64_t V);

    // The locale's money format of the digits, through GetCurrencyFormatA.
    static std::string LocaleMoney(const std::string& Digits);

protected:
    void CreateParams(TCreateParams& Params) override;
    // A window made after the value was set shows it with the caret at the end.
    void CreateWnd() override;
    void KeyPress(char& Key) override;
    void WndProc(TMessage& Message) override;

private:
    using TCustomEdit::SetText;
    void Beep();
    // Text as the field shows it: whole, its thousands separators dropped when they would push
    // digits out of the field.
    std::wstring Fitted(const std::wstring& Text);
    // After a change of font or size: the text asked for last, fitted anew.
    void Refit();
    TNumEditValue FModel;
    std::wstring FAsked; // the text asked for last, separators and all
};
#endif
