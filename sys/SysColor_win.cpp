/*
 * Passes the index to GetSysColor and returns its answer unchanged.
 */
#include "sys/SysColor.h"

#include <windows.h>

namespace sys {

std::uint32_t GetSystemColor(int index) {
    return GetSysColor(index);
}

} // namespace sys
