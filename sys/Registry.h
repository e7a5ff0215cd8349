#pragma once
// The current user's registry: open keys, string values, subkey trees and value lists. One
// interface, backed by the system's registry on Windows (Registry_win.cpp) and by an in-memory
// tree (RegistryMemory.h) where there is none, so the settings logic is testable anywhere.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sys {

// Status codes, numbered as the system's error codes so that both backends speak alike.
inline constexpr long regSuccess = 0;
inline constexpr long regNotFound = 2;
inline constexpr long regAccessDenied = 5;
inline constexpr long regKeyDeleted = 1018;
inline constexpr long regNotSupported = 50;

// Value types as the registry stores them.
inline constexpr std::uint32_t regNone = 0;
inline constexpr std::uint32_t regSz = 1;
inline constexpr std::uint32_t regExpandSz = 2;
inline constexpr std::uint32_t regBinary = 3;
inline constexpr std::uint32_t regDWord = 4;
inline constexpr std::uint32_t regMultiSz = 7;

// A value's type and its stored bytes. A string (REG_SZ, REG_EXPAND_SZ) is its UTF-8 text with
// a terminating zero byte, whatever form the backend keeps it in.
struct TRegData {
    std::uint32_t Type = regNone;
    std::string Bytes;
};

// An open key; closed when the object goes. Names are UTF-8; value and key names compare
// without regard to letter case. Every operation returns a status code.
class TRegKey {
public:
    virtual ~TRegKey() = default;
    // Opens the subkey at Path (parts separated by "\"), creating what is missing when
    // CanCreate. ReadOnly asks for read access only (ignored when creating).
    virtual long OpenKey(const std::string& Path, bool CanCreate, bool ReadOnly,
                         std::unique_ptr<TRegKey>& Key) = 0;
    virtual long QueryValue(const std::string& Name, TRegData& Data) = 0;
    // Writes a REG_SZ value, stored with its terminating zero byte.
    virtual long SetString(const std::string& Name, const std::string& Value) = 0;
    // Deletes the subkey at Path with everything below it.
    virtual long DeleteKeyTree(const std::string& Path) = 0;
    virtual long ValueNames(std::vector<std::string>& Names) = 0;
    // Every value with its data, in one pass over the key. The default asks for each by name.
    virtual long Values(std::vector<std::pair<std::string, TRegData>>& Values);
    // How many values the key holds. The default counts their names.
    virtual long ValueCount(std::size_t& Count);
    // When the key or one of its values was last written, as an opaque growing number; keys
    // that cannot tell answer regNotSupported.
    virtual long LastWriteTime(std::uint64_t& Time);
    // A text that is equal for two names exactly when the registry takes them for one name
    // (it compares them without regard to letter case). The default folds ASCII letters.
    virtual std::string NameKey(const std::string& Name) const;
    // A readable text for a status code of this backend.
    virtual std::string ErrorText(long Code) const = 0;
};

#ifdef _WIN32
// HKEY_CURRENT_USER of the system's registry.
std::unique_ptr<TRegKey> CurrentUserKey();
#endif

} // namespace sys
