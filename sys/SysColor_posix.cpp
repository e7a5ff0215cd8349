/*
 * Answers 0, which is black, whatever the index.
 */
#include "sys/SysColor.h"

namespace sys {

std::uint32_t GetSystemColor(int) {
    return 0;
}

} // namespace sys
