// Any bytes as an APP1 block: the Exif reader finds an orientation of 1 to 8 or none, and reads
// nothing outside the block (the block is copied to a buffer of exactly its size).
#include <cstdint>
#include <vector>

#include "toolkit/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> block(data, data + size);
    const auto o = tk::ExifOrientation(block.data(), block.size());
    if (o && (*o < 1 || *o > 8)) __builtin_trap();
    return 0;
}
