#pragma once
// Movable global memory blocks, the currency of the clipboard. Win32: the GlobalAlloc family;
// POSIX: a heap block with the same lock/size/free protocol.
#include <cstddef>

namespace sys {

using TGlobalHandle = void*;

// A movable, zero-filled block; null when it cannot be had.
TGlobalHandle GlobalAllocZeroed(std::size_t size);
void* GlobalLockBlock(TGlobalHandle block);
void GlobalUnlockBlock(TGlobalHandle block);
std::size_t GlobalBlockSize(TGlobalHandle block);
void GlobalFreeBlock(TGlobalHandle block);

// Keeps a block locked for one scope.
class TGlobalLock {
public:
    explicit TGlobalLock(TGlobalHandle block) : FBlock(block), FData(GlobalLockBlock(block)) {}
    ~TGlobalLock() {
        if (FData) GlobalUnlockBlock(FBlock);
    }
    TGlobalLock(const TGlobalLock&) = delete;
    TGlobalLock& operator=(const TGlobalLock&) = delete;
    void* Data() const { return FData; }

private:
    TGlobalHandle FBlock;
    void* FData;
};

} // namespace sys
