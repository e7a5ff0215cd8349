/*
 * Maps sections and idents to registry keys and string values. A typed read runs through
 * TryReadString and QueryValue to OpenSection, which opens the section's key for that one access;
 * the key goes away with its pointer. Failed reads travel up as null or false and become defaults,
 * while failed writes throw through Fail. Integers and booleans are converted on top of the string
 * calls, and all sections are opened below the one FKey set at construction.
 */
#include "toolkit/Registry.h"

#include <cstdint>
#include <limits>

namespace {

[[noreturn]] void Fail(const std::string& what, sys::TRegKey& key, long status) {
    throw ERegistryException(what + ": " + key.ErrorText(status));
}

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

} // namespace

namespace tk {

// Both string types read as text; the text ends at the first zero byte.
bool StringFromData(const sys::TRegData& data, std::string& text) {
    if (data.Type != sys::regSz && data.Type != sys::regExpandSz) return false;
    // Without a zero byte find gives npos and substr keeps everything; with one, the bytes
    // "ab\0cd" give "ab".
    const auto end = data.Bytes.find('\0');
    text = data.Bytes.substr(0, end);
    return true;
}

void RaiseInvalidType(const std::string& Ident) {
    throw ERegistryException("Invalid data type for " + Quoted(Ident));
}

// Accepts a sign and digits with nothing around them, so "", "-", " 5" and "12x" all fail. Value
// is written only on success.
bool TryStrToInt(const std::string& Text, int& Value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
    if (i == Text.size()) return false;
    std::int64_t v = 0;
    for (; i < Text.size(); ++i) {
        if (Text[i] < '0' || Text[i] > '9') return false;
        v = v * 10 + (Text[i] - '0');
        // Stopping past 2147483648 keeps v far from overflowing 64 bits however long the text is.
        // That one value beyond the int maximum is let through because "-2147483648" needs it;
        // without the minus, the range test after the loop refuses it.
        if (v > std::int64_t{std::numeric_limits<int>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
    Value = static_cast<int>(v);
    return true;
}

} // namespace tk

// Opens with the create flag set, so constructing the object can add the key to the registry.
TRegIniFile::TRegIniFile(sys::TRegKey& Root, const std::string& FileName) : FFileName(FileName) {
    const long status = Root.OpenKey(FileName, true, false, FKey);
    if (status != sys::regSuccess) Fail("Failed to create key " + FileName, Root, status);
}

// Create decides both the access and the way of failing: readers get null and must test for it,
// writers get a usable key or an exception.
std::unique_ptr<sys::TRegKey> TRegIniFile::OpenSection(const std::string& Section, bool Create) {
    std::unique_ptr<sys::TRegKey> key;
    const long status = FKey->OpenKey(Section, Create, !Create, key);
    // A section that cannot be read (missing, access denied, ...) reads as its defaults.
    if (status != sys::regSuccess && !Create) return nullptr;
    if (status != sys::regSuccess)
        Fail(std::string(Create ? "Failed to create key " : "Failed to open key ") + FFileName +
                 "\\" + Section,
             *FKey, status);
    return key;
}

bool TRegIniFile::QueryValue(const std::string& Section, const std::string& Ident,
                             sys::TRegData& Data) {
    auto key = OpenSection(Section, false);
    // A value that cannot be read reads as its default, as a missing one does.
    return key && key->QueryValue(Ident, Data) == sys::regSuccess;
}

// A missing value gives false, but one of another type throws, so a default does not hide it.
bool TRegIniFile::TryReadString(const std::string& Section, const std::string& Ident,
                                std::string& Value) {
    sys::TRegData data;
    if (!QueryValue(Section, Ident, data)) return false;
    if (!tk::StringFromData(data, Value)) tk::RaiseInvalidType(Ident);
    return true;
}

// A stored empty string counts as found and is returned in place of Default.
std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
    std::string value;
    return TryReadString(Section, Ident, value) ? value : Default;
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
    std::string text;
    // Left unset because it is read only after TryStrToInt has succeeded and filled it.
    int value;
    if (TryReadString(Section, Ident, text) && tk::TryStrToInt(text, value)) return value;
    return Default;
}

// Default passes through as 1 or 0, so text that is no integer, such as "true", gives Default,
// while "2" and "-1" give true.
bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

// True for a value of any type, even one that ReadString would throw for.
bool TRegIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
    sys::TRegData data;
    return QueryValue(Section, Ident, data);
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
    // No null test is needed, since OpenSection throws when it cannot create the key.
    auto key = OpenSection(Section, true);
    const long status = key->SetString(Ident, Value);
    if (status != sys::regSuccess) Fail("Failed to set data for " + Quoted(Ident), *key, status);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegIniFile::EraseSection(const std::string& Section) {
    const long status = FKey->DeleteKeyTree(Section);
    if (status != sys::regSuccess && status != sys::regNotFound)
        Fail("Failed to delete key " + FFileName + "\\" + Section, *FKey, status);
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& Section) {
    std::vector<std::string> names;
    auto key = OpenSection(Section, false);
    // Clearing drops any names gathered before a failure, so callers get the full list or none.
    if (!key || key->ValueNames(names) != sys::regSuccess) names.clear();
    return names;
}

std::string ReadRegistryString(sys::TRegKey& Root, const std::string& KeyPath,
                               const std::string& Name) {
    // A key or value that is missing or cannot be read gives the empty text.
    std::unique_ptr<sys::TRegKey> key;
    if (Root.OpenKey(KeyPath, false, true, key) != sys::regSuccess) return {};
    sys::TRegData data;
    if (key->QueryValue(Name, data) != sys::regSuccess) return {};
    std::string text;
    if (!tk::StringFromData(data, text)) tk::RaiseInvalidType(Name);
    return text;
}
