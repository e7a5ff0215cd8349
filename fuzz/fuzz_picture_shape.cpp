// The header reader that tells which way a picture stands, for a monitor that prefers its own
// orientation: any bytes as a file, read with and without the Exif turn.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/Orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const tk::TReadAt read = [&](std::uint64_t Offset, void* Buffer, std::size_t Count) {
        if (Offset >= Size) return std::size_t{0};
        const std::size_t n =
            Count < Size - Offset ? Count : static_cast<std::size_t>(Size - Offset);
        std::memcpy(Buffer, Data + Offset, n);
        return n;
    };
    for (const bool turn : {false, true}) (void)lv::PictureShape(read, turn);
    return 0;
}
