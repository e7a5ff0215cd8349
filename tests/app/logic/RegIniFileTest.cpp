/*
 * Checks TRegIniFile, which keeps sections of named values as subkeys of one registry key, and
 * ReadRegistryString, which fetches a single text, against a registry held in memory. The tests
 * work from two sides: what the ini object writes is fetched raw from the registry, and values of
 * other types are put there for it to read. Both sides must share one registry, so the ini object
 * is built on the Root that the fixture took from Reg. Failures are expected as
 * ERegistryException.
 */
#include <gtest/gtest.h>

#include <string>

#include "sys/RegistryMemory.h"
#include "toolkit/Registry.h"

namespace {

const std::string Key = "SOFTWARE\\Test\\Ini";

class RegIniFileTest : public testing::Test {
protected:
    sys::TMemoryRegistry Reg;
    // Must stay below Reg: members are initialised in the order they are declared and destroyed in
    // reverse, so Root goes first.
    std::unique_ptr<sys::TRegKey> Root = Reg.Root();

    // Reads past the ini object and returns the raw bytes, terminator included. A missing value or
    // a wrong type is only recorded as a failure, so the caller's comparison still runs.
    std::string Stored(const std::string& section, const std::string& name,
                       std::uint32_t expectType = sys::regSz) {
        sys::TRegData d;
        EXPECT_TRUE(Reg.GetValue(Key + "\\" + section, name, d)) << name;
        EXPECT_EQ(d.Type, expectType);
        return d.Bytes;
    }
};

TEST_F(RegIniFileTest, OpeningCreatesTheKeyAndReadingCreatesNoSection) {
    TRegIniFile ini(*Root, Key);
    EXPECT_TRUE(Reg.KeyExists(Key));
    EXPECT_EQ(ini.ReadString("S", "V", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "V", -1), -1);
    EXPECT_TRUE(ini.ReadBool("S", "V", true));
    EXPECT_TRUE(ini.ReadSection("S").empty());
    EXPECT_FALSE(Reg.KeyExists(Key + "\\S"));
}

TEST_F(RegIniFileTest, EveryValueIsAZeroTerminatedStringAndReadsBack) {
    TRegIniFile ini(*Root, Key);
    ini.WriteString("S", "Text", "C:\\pic.bmp");
    ini.WriteInteger("S", "Neg", -32768);
    ini.WriteBool("S", "Yes", true);
    ini.WriteBool("S", "No", false);
    // The length is given because a std::string made from a bare literal stops at the first zero:
    // ten characters and the terminator make 11.
    EXPECT_EQ(Stored("S", "Text"), std::string("C:\\pic.bmp\0", 11));
    EXPECT_EQ(Stored("S", "Neg"), std::string("-32768\0", 7));
    EXPECT_EQ(Stored("S", "Yes"), std::string("1\0", 2));
    EXPECT_EQ(Stored("S", "No"), std::string("0\0", 2));
    EXPECT_EQ(ini.ReadString("S", "Text", ""), "C:\\pic.bmp");
    EXPECT_EQ(ini.ReadInteger("S", "Neg", 0), -32768);
    EXPECT_TRUE(ini.ReadBool("S", "Yes", false));
    EXPECT_FALSE(ini.ReadBool("S", "No", true));
    // An empty string is a value like any other, not a missing one.
    ini.WriteString("S", "Empty", "");
    EXPECT_EQ(ini.ReadString("S", "Empty", "def"), "");
}

TEST_F(RegIniFileTest, IntegerTextThatIsNoDecimalIntegerReadsAsTheDefault) {
    TRegIniFile ini(*Root, Key);
    // 99 is the default handed to the read, so a case expecting it is text that must be refused.
    // The limits are those of a 32-bit int: 2147483647 is taken, and one more gives the default
    // instead of wrapping round.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"42", 42},
                 {"-7", -7},
                 {"+5", 5},
                 {"007", 7},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"2147483648", 99},
                 {"-2147483649", 99},
                 {"99999999999999999999", 99},
                 {"abc", 99},
                 {"", 99},
                 {"-", 99},
                 {"12x", 99},
                 {" 5", 99},
                 {"0x10", 99}};
    for (const Case& c : cases) {
        ini.WriteString("S", "V", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "V", 99), c.expected) << '"' << c.text << '"';
    }
    // Booleans read as integers: any non-zero number is true, junk gives the default.
    ini.WriteString("S", "B", "-3");
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    ini.WriteString("S", "B", "yes");
    EXPECT_FALSE(ini.ReadBool("S", "B", false));
}

TEST_F(RegIniFileTest, AValueOfAnotherTypeFailsTheRead) {
    Reg.SetValue(Key + "\\S", "Dword", sys::regDWord, std::string("\x05\0\0\0", 4));
    Reg.SetValue(Key + "\\S", "Expand", sys::regExpandSz, std::string("%TEMP%\0", 7));
    TRegIniFile ini(*Root, Key);
    // The plus turns each lambda into a plain function pointer; the three would otherwise have
    // three different types, which one braced list cannot hold.
    for (auto read : {+[](TRegIniFile& i) { i.ReadString("S", "Dword", ""); },
                      +[](TRegIniFile& i) { i.ReadInteger("S", "Dword", 0); },
                      +[](TRegIniFile& i) { i.ReadBool("S", "Dword", false); }}) {
        try {
            read(ini);
            ADD_FAILURE() << "no error";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for 'Dword'");
        }
    }
    // The other string type is text, read as it stands.
    EXPECT_EQ(ini.ReadString("S", "Expand", ""), "%TEMP%");
}

TEST_F(RegIniFileTest, NamesCompareWithoutCaseButOtherCharactersStayApart) {
    TRegIniFile ini(*Root, Key);
    ini.WriteString("Sec", "C:\\Pics\\A.bmp", "1");
    EXPECT_EQ(ini.ReadString("SEC", "c:\\pics\\a.BMP", ""), "1");
    // ヂ and ア were 0x83 0x61 and 0x83 0x41 in Shift-JIS: two katakana, not one letter in two
    // cases.
    ini.WriteString("Sec", "ヂ", "first");
    ini.WriteString("Sec", "ア", "second");
    // Taken for one name, the second write would have replaced the first: this would read
    // "second", and the section would hold two values instead of three.
    EXPECT_EQ(ini.ReadString("Sec", "ヂ", ""), "first");
    EXPECT_EQ(ini.ReadSection("Sec").size(), 3u);
}

TEST_F(RegIniFileTest, EraseSectionRemovesTheSubtreeAndToleratesAMissingOne) {
    TRegIniFile ini(*Root, Key);
    ini.WriteBool("History", "a", true);
    Reg.SetValue(Key + "\\History\\Deeper", "x", sys::regSz, std::string("1\0", 2));
    ini.WriteBool("Other", "a", true);
    ini.EraseSection("history");
    EXPECT_FALSE(Reg.KeyExists(Key + "\\History"));
    EXPECT_TRUE(Reg.KeyExists(Key + "\\Other"));
    EXPECT_NO_THROW(ini.EraseSection("History"));
    EXPECT_FALSE(ini.ReadBool("History", "a", false));
}

TEST_F(RegIniFileTest, FailedWritesRaiseTheRegistryError) {
    TRegIniFile ini(*Root, Key);
    // Old has to exist before writes are denied. A write to it then gets as far as the value,
    // while New already fails at its key, so both error messages are reached.
    Reg.SetValue(Key + "\\Old", "V", sys::regSz, std::string("x\0", 2));
    Reg.DenyWrites(Key);
    try {
        ini.WriteString("New", "V", "x");
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to create key " + Key + "\\New: Access is denied.");
    }
    try {
        ini.WriteString("Old", "V", "y");
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'V': Access is denied.");
    }
    EXPECT_THROW(ini.EraseSection("Old"), ERegistryException);
    // Reading still works under the denial, and the refused write and erase have left the old text
    // in place.
    EXPECT_EQ(ini.ReadString("Old", "V", ""), "x");
}

TEST(ReadRegistryString, MissingKeyOrValueIsEmptyAndNothingIsCreated) {
    sys::TMemoryRegistry reg;
    auto root = reg.Root();
    EXPECT_EQ(ReadRegistryString(*root, "SOFTWARE\\Nobody\\Here", "Path"), "");
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Nobody"));
    reg.SetValue("SOFTWARE\\Some", "Other", sys::regSz, std::string("x\0", 2));
    EXPECT_EQ(ReadRegistryString(*root, "SOFTWARE\\Some", "Path"), "");
    reg.SetValue("SOFTWARE\\Some", "Path", sys::regSz, std::string("C:\\spi\0", 7));
    EXPECT_EQ(ReadRegistryString(*root, "software\\some", "path"), "C:\\spi");
    // A value that is there but holds no text raises an error, so it cannot be mistaken for a
    // missing one.
    reg.SetValue("SOFTWARE\\Some", "Path", sys::regBinary, "ab");
    EXPECT_THROW(ReadRegistryString(*root, "SOFTWARE\\Some", "Path"), ERegistryException);
}

} // namespace
