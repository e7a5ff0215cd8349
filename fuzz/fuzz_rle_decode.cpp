// Any bytes as a run-length compressed 8-bit or 4-bit picture (RLE_BITS, set by the build): the
// first four bytes give the width and the height (at most 1 << 20 pixels; the high bit of the
// fourth byte asks for a top-down picture), the rest is the compressed data, in a heap block of
// exactly its size so that the address sanitizer sees any read past it. The decoder either raises
// one of the library's errors or gives a picture; a picture that can be encoded again must decode
// to the same pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dib/LmDIBConvert.h"

namespace {

#if RLE_BITS == 8
constexpr int Bits = 8;
constexpr auto Decode = Convert8BitRLETo8BitRGB;
constexpr auto Encode = Convert8BitRGBTo8BitRLE;
constexpr std::uint32_t Compression = biRLE8;
#else
constexpr int Bits = 4;
constexpr auto Decode = Convert4BitRLETo4BitRGB;
constexpr auto Encode = Convert4BitRGBTo4BitRLE;
constexpr std::uint32_t Compression = biRLE4;
#endif
constexpr std::int64_t MaxPixels = std::int64_t{1} << 20;

struct TOwned {
    TDIBInfos Infos;
    ~TOwned() { ReleaseDIBInfosBits(Infos); }
};

// Pixel bytes of row y; for 4 bits the unused nibble of an odd-width row is cleared, since a
// decoder may fill it and an encoder does not keep it.
void RowOf(const TDIBInfos& d, std::int64_t y, std::uint8_t* out) {
    const std::int64_t stride = RowStride(d.Header.biWidth, Bits);
    std::memcpy(out, d.Bits + y * stride, static_cast<size_t>(stride));
    if (Bits == 4 && d.Header.biWidth % 2) out[d.Header.biWidth / 2] &= 0xF0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Small pictures unless the two high bits of the second byte ask for a large one: most inputs
    // then run fast, and the rest still reach widths and heights past 255.
    const bool large = (data[1] & 0xC0) == 0xC0;
    const int width = 1 + (large ? data[0] | (data[1] & 0x0F) << 8 : data[0]); // 1 .. 4096
    const int rowsAsked = 1 + (large ? data[2] | (data[3] & 0x7F) << 8 : data[2]);
    const int rows = static_cast<int>(std::min<std::int64_t>(rowsAsked, MaxPixels / width));
    const bool topDown = data[3] & 0x80;
    const size_t n = size - 4;

    std::unique_ptr<std::uint8_t[]> stream(new std::uint8_t[n ? n : 1]);
    std::memcpy(stream.get(), data + 4, n);
    TDIBInfos src;
    src.Header = {40, width, topDown ? -rows : rows, 1, Bits, Compression, 0, 0, 0, 0, 0};
    src.Header.biClrUsed = static_cast<std::uint32_t>(DefaultColorCount(Bits));
    src.Bits = n ? stream.get() : nullptr;
    src.ImageSize = static_cast<std::int32_t>(n);

    TOwned picture;
    try {
        Decode(src, picture.Infos);
    } catch (const Exception&) {
        return 0;
    }
    const TDIBInfos& p = picture.Infos;
    const std::int64_t stride = RowStride(width, Bits);
    if (p.ImageSize != stride * rows || p.Header.biCompression != biRGB ||
        p.Header.biHeight != src.Header.biHeight)
        __builtin_trap();
    // Padding bytes past the row's pixels are never written.
    const std::int64_t used = (std::int64_t{width} * Bits + 7) / 8;
    for (std::int64_t y = 0; y < rows; ++y)
        for (std::int64_t i = used; i < stride; ++i)
            if (p.Bits[y * stride + i] != 0) __builtin_trap();

    TOwned packed, back;
    try {
        Encode(p, packed.Infos);
    } catch (const ELmDIBCompressionFailed&) {
        return 0;
    }
    if (packed.Infos.Header.biHeight != rows || packed.Infos.ImageSize > p.ImageSize)
        __builtin_trap();
    Decode(packed.Infos, back.Infos); // what the encoder wrote must decode
    // The encoding is bottom-up: a top-down picture comes back upside down.
    std::unique_ptr<std::uint8_t[]> a(new std::uint8_t[stride]), b(new std::uint8_t[stride]);
    for (std::int64_t y = 0; y < rows; ++y) {
        RowOf(p, topDown ? rows - 1 - y : y, a.get());
        RowOf(back.Infos, y, b.get());
        if (std::memcmp(a.get(), b.get(), static_cast<size_t>(stride)) != 0) __builtin_trap();
    }
    return 0;
}
