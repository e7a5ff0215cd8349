#pragma once
// A registry held in memory, for tests: one tree of keys below a root that stands for
// HKEY_CURRENT_USER. Keys opened from it stay valid while the registry lives; a key deleted
// under an open handle answers regKeyDeleted, as the system's registry does.
#include <cstddef>
#include <memory>
#include <string>

#include "sys/Registry.h"

namespace sys {

class TMemoryRegistry {
public:
    TMemoryRegistry();
    ~TMemoryRegistry();
    TMemoryRegistry(const TMemoryRegistry&) = delete;
    TMemoryRegistry& operator=(const TMemoryRegistry&) = delete;

    std::unique_ptr<TRegKey> Root();

    // Direct access for tests, creating the key as needed: any type, any bytes.
    void SetValue(const std::string& Path, const std::string& Name, std::uint32_t Type,
                  const std::string& Bytes);
    bool GetValue(const std::string& Path, const std::string& Name, TRegData& Data) const;
    bool KeyExists(const std::string& Path) const;
    // Makes every later write below Path fail with regAccessDenied.
    void DenyWrites(const std::string& Path);
    // Makes opening the existing key at Path fail with regAccessDenied; with a Name, reading
    // only that value of the key fails so.
    void DenyReads(const std::string& Path, const std::string& Name = {});

    // Number of QueryValue calls so far, to show how much a caller reads.
    std::size_t ValueReads() const;

    struct TNode;

private:
    std::shared_ptr<TNode> FRoot;
    std::shared_ptr<std::size_t> FReads;
};

} // namespace sys
