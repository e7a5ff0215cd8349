// Any bytes as a CF_DIB clipboard block: loads or raises one of the library's errors; a loaded
// picture goes back into a block again.
#include <cstdint>
#include <cstring>

#include "dib/LmDIB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    sys::TGlobalHandle block = sys::GlobalAllocZeroed(size);
    if (!block) return 0;
    {
        sys::TGlobalLock lock(block);
        if (size) std::memcpy(lock.Data(), data, size);
    }
    TLmDIB d;
    try {
        d.LoadFromClipboardFormat(8, block, nullptr);
    } catch (const Exception&) {
        sys::GlobalFreeBlock(block);
        return 0;
    }
    sys::GlobalFreeBlock(block);
    const TDIBInfos& i = d.InternalDIB->Infos;
    if (i.Header.biCompression == biRGB) {
        const std::int64_t need = RowStride(d.GetWidth(), i.Header.biBitCount) * d.GetHeight();
        if (need > i.ImageSize) __builtin_trap();
    }
    std::uint16_t format;
    sys::TGlobalHandle out;
    sys::TPaletteHandle palette;
    d.SaveToClipboardFormat(format, out, palette);
    sys::GlobalFreeBlock(out);
    return 0;
}
