#include "shell/NumEdit.h"

#include <limits>

#include "shell/TaskTray.h"
#include "sys/AnsiText.h"

bool TNumEditValue::SetMaxDegits(int Value) {
    if (Value < 1 || Value > 17) return false;
    std::int64_t limit = 1;
    for (int i = 0; i < Value; ++i) limit *= 10;
    FMaxDegits = Value;
    FLimit = limit;
    return true;
}

TNumEditValue::TKeyResult TNumEditValue::TypeChar(char Key, bool SelectionActive) {
    if (Key >= '0' && Key <= '9') {
        if (SelectionActive) FValue = 0;
        const int d = Key - '0';
        // A value set from outside may already reach the limit; its next place would overflow.
        if (FValue >= FLimit || FValue <= -FLimit) return TKeyResult::Beep;
        const std::int64_t n = FValue >= 0 ? FValue * 10 + d : FValue * 10 - d;
        if (n <= -FLimit || n >= FLimit) return TKeyResult::Beep;
        FValue = n;
        return TKeyResult::Changed;
    }
    if (Key == '-') {
        // The most negative value has no positive counterpart.
        if (!CanNegative || FValue == std::numeric_limits<std::int64_t>::min())
            return TKeyResult::Beep;
        FValue = -FValue;
        return TKeyResult::Changed;
    }
    return TKeyResult::Ignored;
}

std::string TNumEditValue::Text(const TMoneyFormat& Money) const {
    return NumEditText(FValue, ZeroDisplay, LeadingChar, Money);
}

std::string NumEditText(std::int64_t V, bool ZeroDisplay, char LeadingChar,
                        const TMoneyFormat& Money) {
    if (V == 0 && !ZeroDisplay) return {};
    // The magnitude as exact digits: a double would round values beyond 2^53.
    std::uint64_t magnitude =
        V < 0 ? 0 - static_cast<std::uint64_t>(V) : static_cast<std::uint64_t>(V);
    std::string money = Money(std::to_string(magnitude));
    // Drop the currency sign the locale puts first, a whole double-byte character if it is one.
    size_t skip = money.empty() ? 0 : 1;
    if (skip && sys::IsLeadByte(static_cast<unsigned char>(money[0])) && money.size() >= 2)
        skip = 2;
    std::string text;
    if (V < 0) text += '-';
    if (static_cast<unsigned char>(LeadingChar) > 32) text += LeadingChar;
    text.append(money, skip, std::string::npos);
    return text;
}
