/*
 * Implements the registry interface with the wide Windows calls, converting names and string
 * values between UTF-8 and UTF-16 on the way. Each TWinRegKey wraps one HKEY, and OpenKey hands
 * out further ones that close their handle when destroyed. CurrentUserKey supplies the starting
 * point, which is not closed. Values can change between calls, so the reading loops take sizes as
 * hints and try again when a buffer proves too small. Failures are returned as the system's own
 * codes.
 */
#include "sys/Registry.h"

#include <cstring>

#include <windows.h>

#include "sys/Text.h"

namespace sys {

namespace {

// REG_MULTI_SZ is left out on purpose of the rule in TextFromWide: cutting at the first zero would
// keep only the first of its strings.
bool IsText(DWORD Type) {
    return Type == REG_SZ || Type == REG_EXPAND_SZ;
}

// A string value as the wide calls give it, as UTF-8 with one terminating zero byte: the text
// up to its first zero character (or all of it, when the writer left the zero out). An odd
// last byte is no character and is dropped.
std::string TextFromWide(const std::string& Bytes) {
    std::wstring w(Bytes.size() / sizeof(wchar_t), L'\0');
    // Copied rather than read through a wchar_t pointer, since the bytes of a std::string need not
    // be aligned for it.
    if (!w.empty()) std::memcpy(w.data(), Bytes.data(), w.size() * sizeof(wchar_t));
    const std::size_t end = w.find(L'\0');
    if (end != std::wstring::npos) w.resize(end);
    // Ten bytes holding "ab", a zero and "cd" come out as "ab" and one zero, three bytes in all.
    return WideToUtf8(w) + '\0';
}

// Holds one registry handle and closes it only when it owns it.
class TWinRegKey : public TRegKey {
public:
    TWinRegKey(HKEY key, bool owned) : FKey(key), FOwned(owned) {}
    ~TWinRegKey() override {
        if (FOwned) RegCloseKey(FKey);
    }
    // A copy would close the same handle a second time.
    TWinRegKey(const TWinRegKey&) = delete;
    TWinRegKey& operator=(const TWinRegKey&) = delete;

    long OpenKey(const std::string& Path, bool CanCreate, bool ReadOnly,
                 std::unique_ptr<TRegKey>& Key) override {
        HKEY key = nullptr;
        LONG rc;
        if (CanCreate) {
            // Opens the key if it exists and creates it otherwise, along with missing keys on the
            // way.
            rc =
                RegCreateKeyExW(FKey, Utf8ToWide(Path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        } else {
            rc = RegOpenKeyExW(FKey, Utf8ToWide(Path).c_str(), 0,
                               ReadOnly ? KEY_READ : KEY_READ | KEY_WRITE, &key);
        }
        // On failure the caller's Key keeps what it held.
        if (rc != ERROR_SUCCESS) return rc;
        Key = std::make_unique<TWinRegKey>(key, true);
        return regSuccess;
    }

    long QueryValue(const std::string& Name, TRegData& Data) override {
        const std::wstring name = Utf8ToWide(Name);
        // The value may grow between asking for its size and reading it: ask again then.
        for (;;) {
            DWORD type = 0, size = 0;
            // With no buffer given, this call only reports the type and the size in bytes.
            LONG rc = RegQueryValueExW(FKey, name.c_str(), nullptr, &type, nullptr, &size);
            if (rc != ERROR_SUCCESS) return rc;
            std::string bytes(size, '\0');
            rc = RegQueryValueExW(FKey, name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(bytes.data()), &size);
            if (rc == ERROR_MORE_DATA) continue;
            if (rc != ERROR_SUCCESS) return rc;
            // The value may also have shrunk since the first call; size now holds the bytes really
            // read.
            bytes.resize(size);
            Data.Type = type;
            // Strings leave here as UTF-8, so their length differs from the stored size; other
            // types pass byte for byte.
            Data.Bytes = IsText(type) ? TextFromWide(bytes) : std::move(bytes);
            return regSuccess;
        }
    }

    long SetString(const std::string& Name, const std::string& Value) override {
        if (Value.size() >= MAXDWORD) return ERROR_INVALID_PARAMETER;
        const std::wstring value = Utf8ToWide(Value);
        // Keeps the byte count below within a DWORD: (size + 1) * 2 must not wrap.
        if (value.size() >= MAXDWORD / sizeof(wchar_t) - 1) return ERROR_INVALID_PARAMETER;
        return RegSetValueExW(FKey, Utf8ToWide(Name).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    long DeleteKeyTree(const std::string& Path) override {
        // An empty path would empty this key itself.
        if (Path.empty()) return ERROR_INVALID_PARAMETER;
        return RegDeleteTreeW(FKey, Utf8ToWide(Path).c_str());
    }

    long ValueNames(std::vector<std::string>& Names) override {
        Names.clear();
        DWORD maxName = 0;
        LONG rc = RegQueryInfoKeyW(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &maxName, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        // The reported maximum leaves out the terminating zero, for which the enumeration needs
        // room: a longest name of 5 characters takes a buffer of 6.
        std::wstring name(static_cast<std::size_t>(maxName) + 1, L'\0');
        for (DWORD i = 0;;) {
            // Reset on every turn, because the call replaces the buffer's capacity with the length
            // of the name it wrote.
            DWORD len = static_cast<DWORD>(name.size());
            rc = RegEnumValueW(FKey, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) return regSuccess;
            if (rc == ERROR_MORE_DATA) {
                name.resize(name.size() * 2);
                // The index stays put, so the same value is asked for again with the larger
                // buffer.
                continue;
            }
            if (rc != ERROR_SUCCESS) return rc;
            Names.push_back(WideToUtf8(std::wstring_view(name.data(), len)));
            ++i;
        }
    }

    // Replaces the default's query per name. On an error in the middle, the values read so far
    // stay in the list beside the failing status.
    long Values(std::vector<std::pair<std::string, TRegData>>& Values) override {
        Values.clear();
        DWORD count = 0, maxName = 0, maxData = 0;
        LONG rc = RegQueryInfoKeyW(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &count, &maxName, &maxData, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        Values.reserve(count);
        // Name and data in one call per value: a large section costs one pass.
        std::wstring name(static_cast<std::size_t>(maxName) + 1, L'\0');
        // The extra bytes keep the buffer from being empty, so doubling always enlarges it: with
        // no data at first, 2 becomes 4.
        std::string data(static_cast<std::size_t>(maxData) + 2, '\0');
        for (DWORD i = 0;;) {
            DWORD nameLen = static_cast<DWORD>(name.size());
            DWORD dataLen = static_cast<DWORD>(data.size());
            DWORD type = 0;
            rc = RegEnumValueW(FKey, i, name.data(), &nameLen, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &dataLen);
            if (rc == ERROR_NO_MORE_ITEMS) return regSuccess;
            if (rc == ERROR_MORE_DATA) { // written meanwhile: make room and ask again
                // The status does not say which buffer was short, so both grow.
                name.resize(name.size() * 2);
                data.resize(data.size() * 2);
                continue;
            }
            if (rc != ERROR_SUCCESS) return rc;
            TRegData d;
            d.Type = type;
            // Only dataLen bytes belong to this value; the rest of the buffer may be left over
            // from an earlier one.
            d.Bytes.assign(data.data(), dataLen);
            if (IsText(type)) d.Bytes = TextFromWide(d.Bytes);
            Values.emplace_back(WideToUtf8(std::wstring_view(name.data(), nameLen)), std::move(d));
            ++i;
        }
    }

    long ValueCount(std::size_t& Count) override {
        DWORD count = 0;
        const LONG rc = RegQueryInfoKeyW(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &count, nullptr, nullptr, nullptr, nullptr);
        // Stays 0 when the query fails, so the status alone tells an empty key from an error.
        Count = count;
        return rc;
    }

    long LastWriteTime(std::uint64_t& Time) override {
        FILETIME ft{};
        const LONG rc = RegQueryInfoKeyW(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, &ft);
        if (rc != ERROR_SUCCESS) return rc;
        // Widened before the shift, as a 32-bit value cannot be shifted by 32. High part 1 and low
        // part 5 give 4294967301.
        Time = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        return regSuccess;
    }

    std::string NameKey(const std::string& Name) const override {
        // Upper case as the registry compares names; the UTF-16 bytes serve as the key.
        std::wstring w = Utf8ToWide(Name);
        // The mapping call rejects a length of zero. Upper-casing may be done in place, and the
        // length stays the same.
        if (!w.empty())
            LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, w.data(), static_cast<int>(w.size()),
                         w.data(), static_cast<int>(w.size()));
        // Meant for comparison, not display: "Ab" becomes the four bytes of UTF-16 "AB".
        return std::string(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
    }

    std::string ErrorText(long Code) const override {
        wchar_t* text = nullptr;
        DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(Code), 0,
                                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string result = n && text ? WideToUtf8(std::wstring_view(text, n)) : std::string();
        if (text) LocalFree(text);
        // System messages end in a line break, which would spoil a text placed inside a sentence.
        while (!result.empty() &&
               (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
            result.pop_back();
        if (result.empty()) result = "Registry error " + std::to_string(Code) + ".";
        return result;
    }

private:
    HKEY FKey;
    bool FOwned;
};

} // namespace

std::unique_ptr<TRegKey> CurrentUserKey() {
    // Not owned, because HKEY_CURRENT_USER is a predefined handle and not one opened here.
    return std::make_unique<TWinRegKey>(HKEY_CURRENT_USER, false);
}

} // namespace sys
