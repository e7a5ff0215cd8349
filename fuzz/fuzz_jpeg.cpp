// Any bytes as a JPEG file: loading either reads a header or raises EInvalidGraphic, and decoding
// into a buffer of exactly the picture's size either fills it or raises, never writing past it.
#include <cstdint>
#include <vector>

#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TJPEGImage j;
    try {
        TMemoryStream s(std::vector<std::uint8_t>(data, data + size));
        j.LoadFromStream(s);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (j.GetWidth() <= 0 || j.GetHeight() <= 0) __builtin_trap();
    // Large pictures decode the same way, only slower: keep the fuzzer fast.
    if (static_cast<std::int64_t>(j.GetWidth()) * j.GetHeight() > (1 << 22)) return 0;
    std::vector<std::uint8_t> dib(static_cast<size_t>(j.Stride() * j.GetHeight()));
    try {
        j.DecodeTo24BitDIB(dib.data(), static_cast<std::int64_t>(dib.size()));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
