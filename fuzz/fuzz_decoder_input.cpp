// The bounded copy of a picture that the system's decoders are given: any bytes as a file. The
// copy is read whole, and never holds more than the file and an icon directory of our own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/PictureSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const tk::TReadAt read = [Data, Size](std::uint64_t Offset, void* Buffer, std::size_t N) {
        if (Offset >= Size) return std::size_t{0};
        const std::size_t n = N < Size - Offset ? N : static_cast<std::size_t>(Size - Offset);
        std::memcpy(Buffer, Data + Offset, n);
        return n;
    };
    const tk::TDecoderInput in = tk::ReadDecoderInput(read, Size);
    if (in.Bytes.Size() > std::uint64_t{Size} + 22) __builtin_trap();
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(in.Bytes.Size()));
    if (in.Bytes.Read(read, 0, copy.data(), copy.size()) != copy.size()) __builtin_trap();
    // Read again in pieces of odd sizes from odd places: the same bytes.
    std::uint8_t piece[7];
    for (std::size_t at = 0; at < copy.size(); at += sizeof piece) {
        const std::size_t n = in.Bytes.Read(read, at, piece, sizeof piece);
        if (n == 0 || std::memcmp(piece, copy.data() + at, n) != 0) __builtin_trap();
    }
    return 0;
}
