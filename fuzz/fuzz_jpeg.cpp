// Any bytes as a JPEG file: loading either reads a header or raises EInvalidGraphic, and decoding
// into a buffer of exactly the picture's size either fills it or raises, never writing past it;
// so does decoding into 5-6-5 pixels, with the rows counted for the 256-colour reduction.
#include <cstdint>
#include <vector>

#include "dib/LmLowHistogram.h"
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
    std::vector<std::uint8_t> cells(static_cast<size_t>(j.Stride565() * j.GetHeight()));
    TLmLowHistogram counted;
    std::int64_t seen = 0;
    try {
        j.DecodeTo565DIB(cells.data(), static_cast<std::int64_t>(cells.size()),
                         [&](const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) {
                             seen += std::int64_t{Width} * Rows;
                             counted.AddRows(First, Stride, Width, Rows);
                         });
        if (seen != std::int64_t{j.GetWidth()} * j.GetHeight()) __builtin_trap();
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
