// The numeric field on a real edit window: keystrokes arrive as the system's WM_CHAR and
// WM_KEYDOWN messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "shell/NumEdit.h"

namespace {

// One line wide enough for any number: a multi-line edit of no width would wrap every digit.
std::unique_ptr<TNumEdit> NewEdit() {
    // Made without an owner component, so the unique_ptr alone is responsible for freeing it.
    auto e = std::make_unique<TNumEdit>(nullptr);
    e->SetBounds(0, 0, 200, 24);
    return e;
}

struct NumEditWin : ::testing::Test {
    std::unique_ptr<TNumEdit> edit = NewEdit();
    // Asked for anew at each use, because KeystrokeTable replaces the edit and a stored handle
    // would then name a destroyed window.
    HWND Wnd() { return edit->Handle(); }

    // Each character of Keys as WM_CHAR; '<' stands for Backspace, which the system sends as a
    // key followed by its character.
    void Type(const std::string& Keys) {
        for (char k : Keys) {
            if (k == '<') {
                SendMessageW(Wnd(), WM_KEYDOWN, VK_BACK, 0);
                SendMessageW(Wnd(), WM_CHAR, 8, 0);
            } else {
                // Where char is signed, '\x82' is negative and would be widened to a huge WPARAM.
                // The cast sends 0x82.
                SendMessageW(Wnd(), WM_CHAR, static_cast<unsigned char>(k), 0);
            }
        }
    }
    std::string Shown() {
        // The buffer starts zeroed, so a window without text gives an empty string.
        char buf[256] = {};
        GetWindowTextA(Wnd(), buf, sizeof buf);
        return buf;
    }
    int Caret() {
        DWORD start = 0, end = 0;
        // EM_GETSEL writes both ends through the pointers. With nothing selected they are equal
        // and give the caret; with a selection, Caret returns its start.
        SendMessageW(Wnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return static_cast<int>(start);
    }
};

TEST_F(NumEditWin, RightAlignedAndEmptyAtFirst) {
    // The mask leaves just these two style bits, so both must be set while other styles do not
    // matter.
    EXPECT_EQ(GetWindowLongW(Wnd(), GWL_STYLE) & (ES_RIGHT | ES_MULTILINE),
              ES_RIGHT | ES_MULTILINE);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(edit->GetValue(), 0);
    EXPECT_EQ(edit->GetMaxDegits(), 9);
}

// Each row checks the number, the shown text and the caret together. In "<<<<<" on 1234 four
// Backspaces empty the number and the fifth finds zero, which stays zero and shows as no text. The
// two bytes of "\x82\xA0" arrive as separate characters, and neither changes the number.
TEST_F(NumEditWin, KeystrokeTable) {
    struct Case {
        int maxDegits;
        bool canNegative;
        std::int64_t start;
        std::string keys;
        std::int64_t value;
        std::string text;
    } cases[] = {
        {9, true, 0, "1234", 1234, "1,234"},
        {9, true, 0, "1234567", 1234567, "1,234,567"},
        {3, true, 999, "1", 999, "999"},
        {3, true, 99, "5", 995, "995"},
        {9, true, 12, "-", -12, "-12"},
        {9, true, 12, "--", 12, "12"},
        {9, false, 12, "-", 12, "12"},
        {1, true, -5, "3", -5, "-5"},
        {9, true, 19, "<", 1, "1"},
        {9, true, -19, "<", -1, "-1"},
        {9, true, 5, "<", 0, ""},
        {9, true, 1234, "<<<<<", 0, ""},
        {9, true, 7, "a +.\x16\r\t", 7, "7"}, // letters, blanks, Ctrl+V, Enter: nothing shows
        {9, true, -3, "\x82\xA0", -3, "-3"},
    };
    for (const Case& c : cases) {
        // A new window for each row, so that no caret, selection or option is left over from the
        // row before.
        edit = NewEdit();
        edit->SetMaxDegits(c.maxDegits);
        edit->SetCanNegative(c.canNegative);
        edit->SetValue(c.start);
        Type(c.keys);
        EXPECT_EQ(edit->GetValue(), c.value) << c.start << " " << c.keys;
        EXPECT_EQ(Shown(), c.text) << c.start << " " << c.keys;
        // The caret must stand behind the last character after the text is rewritten, commas
        // counted: 9 for "1,234,567".
        EXPECT_EQ(Caret(), static_cast<int>(c.text.size())) << c.start << " " << c.keys;
    }
}

TEST_F(NumEditWin, LeftArrowIsSwallowedOtherKeysMoveTheCaret) {
    edit->SetValue(1234);
    // "1,234" is five characters long, so 5 is the end of the text.
    EXPECT_EQ(Caret(), 5);
    SendMessageW(Wnd(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Caret(), 5);
    SendMessageW(Wnd(), WM_SETFOCUS, 0, 0);
    SendMessageW(Wnd(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(Caret(), 0);
    SendMessageW(Wnd(), WM_KEYDOWN, VK_LEFT, 0);
    SendMessageW(Wnd(), WM_KEYDOWN, VK_RIGHT, 0);
    // The right arrow moves from 0 to 1, so this key reaches the edit control, unlike the left
    // arrow before it.
    EXPECT_EQ(Caret(), 1);
}

TEST_F(NumEditWin, FocusSelectsAllAndTheNextDigitStartsANewNumber) {
    edit->SetValue(-456);
    SendMessageW(Wnd(), WM_SETFOCUS, 0, 0);
    DWORD start = 0, end = 0;
    SendMessageW(Wnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // "-456" has four characters, so the selection from 0 to 4 includes the sign, and the digit
    // that follows replaces that as well.
    EXPECT_EQ(end, 4u);
    Type("7");
    EXPECT_EQ(edit->GetValue(), 7);
    EXPECT_EQ(Shown(), "7");

    // Without AutoSelect the focus leaves the caret behind the 7, so the 8 is appended to give 78.
    edit->AutoSelect = false;
    SendMessageW(Wnd(), WM_SETFOCUS, 0, 0);
    Type("8");
    EXPECT_EQ(edit->GetValue(), 78);
}

TEST_F(NumEditWin, TextWrittenFromOutsideLeavesTheValue) {
    edit->SetValue(12);
    SetWindowTextA(Wnd(), "50"); // as an up-down control writes its position
    // Puts the caret behind "50" with nothing selected, since a digit over a selection would start
    // a new number.
    SendMessageW(Wnd(), EM_SETSEL, 2, 2);
    Type("3");
    // The digit extends the stored 12, not the "50" in the window: 12 * 10 + 3 = 123. The
    // rewritten text then replaces the foreign one.
    EXPECT_EQ(edit->GetValue(), 123);
    EXPECT_EQ(Shown(), "123");
}

TEST_F(NumEditWin, ReadOnlyKeepsTheNumberAgainstEveryKey) {
    edit->SetValue(42);
    edit->SetReadOnly(true);
    // One key of each kind: a digit, the sign, a letter and Backspace.
    Type("9-a<");
    EXPECT_EQ(edit->GetValue(), 42);
    EXPECT_EQ(Shown(), "42");
}

TEST_F(NumEditWin, KeyPressHandlerSeesAndMayChangeTheCharacterFirst) {
    std::string seen;
    // Key is passed by reference, and the field acts on what the handler leaves in it. 'x' becomes
    // '5' and counts as a digit, while '9' becomes 0 and is dropped, so "1x9" gives 15.
    edit->OnKeyPress = [&](TObject* Sender, char& Key) {
        EXPECT_EQ(Sender, edit.get());
        seen += Key;
        if (Key == 'x') Key = '5';
        if (Key == '9') Key = 0;
    };
    Type("1x9");
    EXPECT_EQ(seen, "1x9");
    EXPECT_EQ(edit->GetValue(), 15);
}

TEST_F(NumEditWin, DisplayOptions) {
    edit->SetLeadingChar('*');
    edit->SetValue(12);
    EXPECT_EQ(Shown(), "*12");
    edit->SetValue(-12);
    EXPECT_EQ(Shown(), "-*12");
    edit->SetZeroDisplay(true);
    edit->SetValue(0);
    // With ZeroDisplay on, zero gets the leading character like other numbers.
    EXPECT_EQ(Shown(), "*0");
    // Eighteen is out of range, so the setter leaves the nine digits in force.
    edit->SetMaxDegits(18);
    EXPECT_EQ(edit->GetMaxDegits(), 9);
}

TEST(NumEditMoney, JapaneseLocaleShowsGroupedDigitsWithoutTheYenSign) {
    const std::string m = TNumEdit::LocaleMoney("1234567");
    // "1,234,567" is nine characters long, so a longer text has something in front of it. Stopping
    // here also keeps size() - 9 below from wrapping round.
    ASSERT_GT(m.size(), 9u) << m; // a yen sign (one or two bytes) first
    EXPECT_EQ(m.substr(m.size() - 9), "1,234,567");
    EXPECT_EQ(NumEditText(1234567, false, ' ', TNumEdit::LocaleMoney), "1,234,567");
}

} // namespace
