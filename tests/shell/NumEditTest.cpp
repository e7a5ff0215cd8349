// The numeric field's number, its keystroke rules and its shown text, without a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "shell/NumEdit.h"

namespace {

// The Japanese locale's money format: a yen sign first ('\' in code page 932), groups of three.
std::string YenMoney(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in front of digit i when the count of digits still to come, i included, is
        // a multiple of three. "1234" gets it at i = 1, with three left. The test for i = 0 keeps
        // "123" from becoming ",123".
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return "\\" + out;
}

using R = TNumEditValue::TKeyResult;

// Types Keys into F and returns the results as letters: c changed, b beep, i ignored.
std::string Type(TNumEditValue& F, const std::string& Keys) {
    std::string r;
    for (char k : Keys) {
        // False means that nothing is selected, so a digit extends the number instead of replacing
        // it.
        R res = F.TypeChar(k, false);
        r += res == R::Changed ? 'c' : res == R::Beep ? 'b' : 'i';
    }
    return r;
}

// The limit is 10 to the power of MaxDegits, so nine digits give 1000000000. The text is empty
// because ZeroDisplay is off and the value is 0.
TEST(NumEditValue, StartsAsTheFieldDoes) {
    TNumEditValue f;
    EXPECT_TRUE(f.CanNegative);
    EXPECT_EQ(f.LeadingChar, ' ');
    EXPECT_FALSE(f.ZeroDisplay);
    EXPECT_EQ(f.MaxDegits(), 9);
    EXPECT_EQ(f.Limit(), 1000000000);
    EXPECT_EQ(f.Value(), 0);
    EXPECT_EQ(f.Text(YenMoney), "");
}

// The results hold one letter for each key, so a refused key can be told from one that left the
// number alone. A digit is appended away from zero: -5 and "3" give -53. The minus sign takes up
// no digit, so -5 beeps at a maximum of one digit but still grows at two.
TEST(NumEditValue, KeystrokeTable) {
    struct Case {
        int maxDegits;
        std::int64_t start;
        bool canNegative;
        std::string keys;
        std::int64_t value;
        std::string results;
    } cases[] = {
        {9, 0, true, "1234", 1234, "cccc"},
        {3, 999, true, "1", 999, "b"},
        {3, 99, true, "5", 995, "c"},
        {3, 0, true, "1234", 123, "cccb"},
        {9, 12, true, "-", -12, "c"},
        {9, 12, true, "--", 12, "cc"},
        {9, 12, false, "-", 12, "b"},
        {1, -5, true, "3", -5, "b"},
        {2, -5, true, "3", -53, "c"},
        {9, 0, true, "-12", 12, "ccc"}, // "-" on zero leaves zero: the sign is not remembered
        {9, 7, true, "a .+\t\x82", 7, "iiiiii"},
        {17, 9999999999999999, true, "9", 99999999999999999, "c"},
        {17, 99999999999999999, true, "9", 99999999999999999, "b"},
    };
    for (const Case& c : cases) {
        // A new field for each case keeps the limit and number of one row out of the next.
        TNumEditValue f;
        ASSERT_TRUE(f.SetMaxDegits(c.maxDegits));
        f.CanNegative = c.canNegative;
        f.SetValue(c.start);
        EXPECT_EQ(Type(f, c.keys), c.results) << c.start << " " << c.keys;
        EXPECT_EQ(f.Value(), c.value) << c.start << " " << c.keys;
    }
}

// With a selection the old number goes, its sign included: -456 and '7' give 7, neither -7 nor
// -4567.
TEST(NumEditValue, ADigitOverASelectionStartsANewNumber) {
    TNumEditValue f;
    f.SetValue(-456);
    EXPECT_EQ(f.TypeChar('7', true), R::Changed);
    EXPECT_EQ(f.Value(), 7);
    // "-" over a selection keeps the number.
    EXPECT_EQ(f.TypeChar('-', true), R::Changed);
    EXPECT_EQ(f.Value(), -7);
}

// SetValue stores numbers beyond the limit unchanged; the limit holds back typing. Ten times the
// largest 64-bit integer does not fit the type, so a digit has to be refused without relying on
// that product.
TEST(NumEditValue, ValuesFromOutsideTheLimitNeitherOverflowNorGrow) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    TNumEditValue f;
    for (std::int64_t v : {big, least, std::int64_t{1000000000}, std::int64_t{-1000000000}}) {
        f.SetValue(v);
        EXPECT_EQ(f.TypeChar('1', false), R::Beep) << v;
        EXPECT_EQ(f.Value(), v);
    }
    f.SetValue(least); // has no positive counterpart
    EXPECT_EQ(f.TypeChar('-', false), R::Beep);
    EXPECT_EQ(f.Value(), least);
}

// Dropping a digit works like integer division by ten, which cuts toward zero: -19 becomes -1,
// where rounding down would give -2. Zero stays zero.
TEST(NumEditValue, BackspaceDropsTheLastDigitTowardZero) {
    for (auto [from, to] :
         {std::pair<std::int64_t, std::int64_t>{19, 1}, {-19, -1}, {5, 0}, {0, 0}}) {
        TNumEditValue f;
        f.SetValue(from);
        f.Backspace();
        EXPECT_EQ(f.Value(), to) << from;
    }
}

// A refused count leaves both the old count and its limit in place. The limit is the first number
// with too many digits: 10 for one digit, 10 to the power of 17 for seventeen.
TEST(NumEditValue, MaxDegitsOutsideOneToSeventeenIsRefused) {
    TNumEditValue f;
    for (int n : {0, -1, 18, 1000}) {
        EXPECT_FALSE(f.SetMaxDegits(n));
        EXPECT_EQ(f.MaxDegits(), 9);
        EXPECT_EQ(f.Limit(), 1000000000);
    }
    EXPECT_TRUE(f.SetMaxDegits(1));
    EXPECT_EQ(f.Limit(), 10);
    EXPECT_TRUE(f.SetMaxDegits(17));
    EXPECT_EQ(f.Limit(), 100000000000000000);
}

// The leading character stands between the sign and the digits, as in "-*12". A blank or '\x1F'
// adds nothing to the text. The smallest 64-bit integer is in the table because its digits cannot
// be had by simply negating it.
TEST(NumEditText, ShowsSignLeadingCharAndGroupedDigits) {
    struct Case {
        std::int64_t v;
        bool zeroDisplay;
        char leading;
        std::string text;
    } cases[] = {
        {1234, false, ' ', "1,234"},
        {-1234567, false, ' ', "-1,234,567"},
        {0, false, ' ', ""},
        {0, true, ' ', "0"},
        {12, false, '*', "*12"},
        {-12, false, '*', "-*12"},
        {12, false, '\x1F', "12"},
        {-9223372036854775807 - 1, false, ' ', "-9,223,372,036,854,775,808"},
        {9007199254740993, false, ' ', "9,007,199,254,740,993"}, // 2^53 + 1, exact
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumEditText(c.v, c.zeroDisplay, c.leading, YenMoney), c.text) << c.v;
}

TEST(NumEditText, OnlyTheFirstCharacterOfTheMoneyFormatGoes) {
    // A locale with the sign after the number loses its first digit, as the locale gives it; a
    // double-byte sign goes whole.
    auto after = [](const std::string& d) { return d + " kr"; };
    EXPECT_EQ(NumEditText(1234, false, ' ', after), "234 kr");
    auto wide = [](const std::string& d) { return "\x81\x8F" + d; }; // full-width yen
    EXPECT_EQ(NumEditText(5, false, ' ', wide), "5");
    // An empty result from the format has no first character to drop, and the text is then empty
    // too.
    EXPECT_EQ(NumEditText(5, false, ' ', [](const std::string&) { return std::string(); }), "");
}

} // namespace
