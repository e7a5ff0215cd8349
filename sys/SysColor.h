#pragma once
// The system's colours (the user's colour scheme), by the index of GetSysColor.
#include <cstdint>

namespace sys {

// 0x00BBGGRR. POSIX has no colour scheme: every system colour reads as black there.
std::uint32_t GetSystemColor(int index);

} // namespace sys
