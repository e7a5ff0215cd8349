// Any picture to any format: the first bytes choose the target, the reduction method and the key
// colour, the rest is read as a bitmap file. The conversion either succeeds with a consistent
// picture or raises one of the library's errors, leaving the old picture whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dib/LmDIBConvert.h"

namespace {

// Checks that every uncompressed row lies inside the buffer.
void CheckRows(const TDIBInfos& i) {
    if (i.Header.biCompression != biRGB) return;
    const std::int64_t need = UncompressedSize(i.Header, i.Header.biBitCount);
    if (need < 0 || need > i.ImageSize) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const auto target = static_cast<TLmPixelFormat>(data[0] % 8);
    const std::uint8_t method = data[1] % 3; // 2 is refused for reductions
    const TColor key = data[2] | data[3] << 8 | data[4] << 16;
    TLmDIB d;
    try {
        TMemoryStream s(std::vector<std::uint8_t>(data + 5, data + size));
        d.LoadFromStream(s);
    } catch (const Exception&) {
        return 0;
    }
    // Pictures that are legitimately huge (run-length data can claim any size) only cost memory.
    if (std::int64_t{d.GetWidth()} * d.GetHeight() > (1 << 22)) return 0;
    d.ConvertMethod = method;
    d.BWColor = key;
    const std::vector<std::uint8_t> before(
        d.InternalDIB->Infos.Bits, d.InternalDIB->Infos.Bits + d.InternalDIB->Infos.ImageSize);
    try {
        d.SetPixelFormat(target);
    } catch (const Exception&) {
        // A failed conversion keeps the old picture.
        const TDIBInfos& i = d.InternalDIB->Infos;
        if (static_cast<size_t>(i.ImageSize) != before.size() ||
            std::memcmp(i.Bits, before.data(), before.size()) != 0)
            __builtin_trap();
        return 0;
    }
    CheckRows(d.InternalDIB->Infos);
    if (d.GetPixelFormat() > lmpf24Bit) __builtin_trap();
    return 0;
}
