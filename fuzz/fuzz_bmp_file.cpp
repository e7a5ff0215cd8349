// Any bytes as a bitmap file for the toolkit's bitmap: the reader either refuses them or makes
// a picture ready for the system, whose rows all lie in readable memory and whose palette fits.
#include <cstdint>

#include "toolkit/BmpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    tk::TBmpPicture p;
    if (tk::ReadBmpFile(data, size, p) != tk::TBmpError::None) return 0;
    const TBitmapInfoHeader& h = p.Info.Header;
    if (p.Width <= 0 || p.Rows <= 0 || h.biCompression > tk::biBitFields) __builtin_trap();
    if (h.biCompression != tk::biRGB && h.biCompression != tk::biBitFields) __builtin_trap();
    if (p.PaletteEntries > 256) __builtin_trap();
    const std::int64_t need = tk::RowStride(p.Width, h.biBitCount) * p.Rows;
    volatile std::uint8_t first = p.Pixels[0];
    volatile std::uint8_t last = p.Pixels[need - 1];
    (void)first;
    (void)last;
    return 0;
}
