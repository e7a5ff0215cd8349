// The plug-in host's decoding path against a plug-in that returns whatever header and rows it is
// given. Input: the header block's size (4 bytes, little-endian), the header block, the rows.
// The target then reads what the system's SetDIBits would read for the header it was handed,
// so a header the host lets through without fitting its blocks shows as a bad read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dib/LmDIB.h"
#include "plugins/SusiePlugIn.h"

namespace {

std::uint32_t Touch(const void* p, std::size_t n) {
    std::uint32_t sum = 0;
    const auto* b = static_cast<const volatile std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) sum += b[i];
    return sum;
}

struct TSetDIBitsReader : TPictureTarget {
    std::uint32_t Sum = 0;
    void Assign(const TDecodedPicture& P) override {
        TBitmapInfoHeader h;
        std::memcpy(&h, P.Info, sizeof h);
        std::size_t table = 0;
        if (h.biBitCount <= 8)
            table = h.biClrUsed ? (h.biClrUsed > 256 ? 256 : h.biClrUsed) : 1u << h.biBitCount;
        std::size_t masks = h.biCompression == biBitFields && h.biSize == 40 ? 12 : 0;
        Sum += Touch(P.Info, h.biSize + masks + 4 * table);
        const std::size_t stride = (static_cast<std::size_t>(P.Width) * h.biBitCount + 31) / 32 * 4;
        const bool rle = h.biCompression == biRLE8 || h.biCompression == biRLE4;
        Sum += Touch(P.Bits, rle ? h.biSizeImage : stride * static_cast<std::size_t>(P.Height));
        if (P.Width != h.biWidth || P.Height != (h.biHeight < 0 ? -h.biHeight : h.biHeight))
            __builtin_trap();
    }
};

TSusiePlugIn& Host() {
    static TSusiePlugIn* host = [] {
        auto* h = new TSusiePlugIn(nullptr);
        if (h->LoadPlugIns(LV_FUZZ_PLUGIN_MASK) != 1) __builtin_trap();
        return h;
    }();
    return *host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size > (1u << 20)) return 0;
    std::vector<std::uint8_t> input = {'L', 'V', 'R', 'W'};
    input.insert(input.end(), Data, Data + Size);
    TSetDIBitsReader target;
    Host().LoadFromMemory(input.data(), static_cast<int>(input.size()), &target);
    return 0;
}
