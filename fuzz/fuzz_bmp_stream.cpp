// Any bytes as a bitmap file: the reader either loads a consistent picture or raises one of the
// library's errors; whatever it loads must save again and be readable in full.
#include <cstdint>
#include <vector>

#include "dib/LmDIB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TLmDIB d;
    try {
        TMemoryStream s(std::vector<std::uint8_t>(data, data + size));
        d.LoadFromStream(s);
    } catch (const Exception&) {
        return 0;
    }
    const TDIBInfos& i = d.InternalDIB->Infos;
    if (i.Header.biCompression == biRGB) {
        // Every uncompressed row must lie inside the buffer.
        const std::int64_t need = RowStride(d.GetWidth(), i.Header.biBitCount) * d.GetHeight();
        if (need > i.ImageSize) __builtin_trap();
        volatile std::uint8_t sink = i.Bits[need - 1];
        (void)sink;
    }
    TMemoryStream out;
    d.SaveToStream(out);
    return 0;
}
