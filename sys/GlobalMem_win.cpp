/*
 * Passes each call to the Windows global memory functions; a movable block's handle is not its
 * data address, so the data is reached through GlobalLock.
 */
#include "sys/GlobalMem.h"

#include <windows.h>

namespace sys {

TGlobalHandle GlobalAllocZeroed(std::size_t size) {
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}
void* GlobalLockBlock(TGlobalHandle block) {
    return GlobalLock(block);
}
void GlobalUnlockBlock(TGlobalHandle block) {
    GlobalUnlock(block);
}
std::size_t GlobalBlockSize(TGlobalHandle block) {
    return GlobalSize(block);
}
void GlobalFreeBlock(TGlobalHandle block) {
    GlobalFree(block);
}

} // namespace sys
