/*
 * Supplies the fallbacks for backends that override only the basic calls: listing and counting
 * values both build on ValueNames, and names are folded byte by byte.
 */
#include "sys/Registry.h"

#include "sys/AnsiText.h"

namespace sys {

long TRegKey::Values(std::vector<std::pair<std::string, TRegData>>& Values) {
    Values.clear();
    std::vector<std::string> names;
    if (const long rc = ValueNames(names); rc != regSuccess) return rc;
    Values.reserve(names.size());
    for (std::string& name : names) {
        TRegData data;
        // A value deleted meanwhile is simply not there.
        if (QueryValue(name, data) != regSuccess) continue;
        // The name is moved only now because QueryValue needed it.
        Values.emplace_back(std::move(name), std::move(data));
    }
    return regSuccess;
}

long TRegKey::ValueCount(std::size_t& Count) {
    std::vector<std::string> names;
    const long rc = ValueNames(names);
    // Set even on failure, so the status must be checked first.
    Count = names.size();
    return rc;
}

long TRegKey::LastWriteTime(std::uint64_t&) {
    return regNotSupported;
}

std::string TRegKey::NameKey(const std::string& Name) const {
    std::string r = Name;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto c = static_cast<unsigned char>(r[i]);
        if (IsLeadByte(c) && i + 1 < r.size())
            ++i;
        else if (c >= 'a' && c <= 'z')
            r[i] = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

} // namespace sys
