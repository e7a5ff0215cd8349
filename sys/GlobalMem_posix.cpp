/*
 * Imitates movable global blocks on the heap: the handle points to a header with size and lock
 * count, and locking returns the address of the data behind it.
 */
#include "sys/GlobalMem.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace sys {

namespace {
struct Block {
    std::size_t size;
    int locks;
    alignas(std::max_align_t) unsigned char data[1];
};
Block* B(TGlobalHandle h) {
    return static_cast<Block*>(h);
}
} // namespace

TGlobalHandle GlobalAllocZeroed(std::size_t size) {
    // Without this the sum below could wrap round and allocate too little.
    if (size > SIZE_MAX - sizeof(Block)) return nullptr;
    void* p = std::calloc(1, sizeof(Block) + size);
    if (!p) return nullptr;
    Block* b = new (p) Block;
    b->size = size;
    b->locks = 0;
    return b;
}

void* GlobalLockBlock(TGlobalHandle block) {
    if (!block) return nullptr;
    ++B(block)->locks;
    return B(block)->data;
}

void GlobalUnlockBlock(TGlobalHandle block) {
    if (block && B(block)->locks > 0) --B(block)->locks;
}

std::size_t GlobalBlockSize(TGlobalHandle block) {
    return block ? B(block)->size : 0;
}

// Frees whatever the lock count says; null is ignored.
void GlobalFreeBlock(TGlobalHandle block) {
    std::free(block);
}

} // namespace sys
