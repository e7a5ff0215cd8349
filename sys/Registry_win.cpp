#include "sys/Registry.h"

#include <windows.h>

namespace sys {

namespace {

class TWinRegKey : public TRegKey {
public:
    TWinRegKey(HKEY key, bool owned) : FKey(key), FOwned(owned) {}
    ~TWinRegKey() override {
        if (FOwned) RegCloseKey(FKey);
    }
    TWinRegKey(const TWinRegKey&) = delete;
    TWinRegKey& operator=(const TWinRegKey&) = delete;

    long OpenKey(const std::string& Path, bool CanCreate, bool ReadOnly,
                 std::unique_ptr<TRegKey>& Key) override {
        HKEY key = nullptr;
        LONG rc;
        if (CanCreate) {
            rc = RegCreateKeyExA(FKey, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        } else {
            rc = RegOpenKeyExA(FKey, Path.c_str(), 0, ReadOnly ? KEY_READ : KEY_READ | KEY_WRITE,
                               &key);
        }
        if (rc != ERROR_SUCCESS) return rc;
        Key = std::make_unique<TWinRegKey>(key, true);
        return regSuccess;
    }

    long QueryValue(const std::string& Name, TRegData& Data) override {
        // The value may grow between asking for its size and reading it: ask again then.
        for (;;) {
            DWORD type = 0, size = 0;
            LONG rc = RegQueryValueExA(FKey, Name.c_str(), nullptr, &type, nullptr, &size);
            if (rc != ERROR_SUCCESS) return rc;
            std::string bytes(size, '\0');
            rc = RegQueryValueExA(FKey, Name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(bytes.data()), &size);
            if (rc == ERROR_MORE_DATA) continue;
            if (rc != ERROR_SUCCESS) return rc;
            bytes.resize(size);
            Data.Type = type;
            Data.Bytes = std::move(bytes);
            return regSuccess;
        }
    }

    long SetString(const std::string& Name, const std::string& Value) override {
        if (Value.size() >= MAXDWORD) return ERROR_INVALID_PARAMETER;
        return RegSetValueExA(FKey, Name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(Value.c_str()),
                              static_cast<DWORD>(Value.size() + 1));
    }

    long DeleteKeyTree(const std::string& Path) override {
        // An empty path would empty this key itself.
        if (Path.empty()) return ERROR_INVALID_PARAMETER;
        return RegDeleteTreeA(FKey, Path.c_str());
    }

    long ValueNames(std::vector<std::string>& Names) override {
        Names.clear();
        DWORD maxName = 0;
        LONG rc = RegQueryInfoKeyA(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &maxName, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        std::string name(static_cast<std::size_t>(maxName) + 1, '\0');
        for (DWORD i = 0;;) {
            DWORD len = static_cast<DWORD>(name.size());
            rc = RegEnumValueA(FKey, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) return regSuccess;
            if (rc == ERROR_MORE_DATA) {
                name.resize(name.size() * 2);
                continue;
            }
            if (rc != ERROR_SUCCESS) return rc;
            Names.emplace_back(name.data(), len);
            ++i;
        }
    }

    std::string ErrorText(long Code) const override {
        char* text = nullptr;
        DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(Code), 0,
                                 reinterpret_cast<char*>(&text), 0, nullptr);
        std::string result = n && text ? std::string(text, n) : std::string();
        if (text) LocalFree(text);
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
    return std::make_unique<TWinRegKey>(HKEY_CURRENT_USER, false);
}

} // namespace sys
