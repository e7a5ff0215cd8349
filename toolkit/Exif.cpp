#include "toolkit/Exif.h"

#include <cstring>

namespace tk {

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t TypeShort = 3;

// The TIFF data after "Exif\0\0", read in its own byte order; every read is bounds-checked.
class TTiff {
public:
    TTiff(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

    bool ReadHeader(std::uint32_t& FirstIFD) {
        if (FSize < 8) return false;
        if (FData[0] == 'I' && FData[1] == 'I')
            FBigEndian = false;
        else if (FData[0] == 'M' && FData[1] == 'M')
            FBigEndian = true;
        else
            return false;
        std::uint16_t magic = 0;
        return U16(2, magic) && magic == 42 && U32(4, FirstIFD);
    }

    bool Holds(std::uint64_t End) const { return End <= FSize; }

    bool U16(std::uint64_t At, std::uint16_t& Value) const {
        if (At > FSize || FSize - At < 2) return false;
        const std::uint8_t* p = FData + At;
        Value = FBigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                           : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
        return true;
    }

    bool U32(std::uint64_t At, std::uint32_t& Value) const {
        std::uint16_t a = 0, b = 0;
        if (!U16(At, a) || !U16(At + 2, b)) return false;
        Value = FBigEndian ? std::uint32_t{a} << 16 | b : std::uint32_t{b} << 16 | a;
        return true;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    bool FBigEndian = false;
};

} // namespace

std::optional<int> ExifOrientation(const std::uint8_t* Payload, std::size_t Size) {
    static const char Signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!Payload || Size < sizeof Signature || std::memcmp(Payload, Signature, sizeof Signature))
        return std::nullopt;
    TTiff tiff(Payload + sizeof Signature, Size - sizeof Signature);
    std::uint32_t ifd = 0;
    std::uint16_t count = 0;
    if (!tiff.ReadHeader(ifd) || !tiff.U16(ifd, count)) return std::nullopt;
    // A directory that claims more entries than the block holds is not trusted at all. 64-bit
    // positions: an offset near 4 GiB plus an entry's place cannot wrap.
    if (!tiff.Holds(std::uint64_t{ifd} + 2 + 12 * std::uint64_t{count})) return std::nullopt;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = std::uint64_t{ifd} + 2 + 12 * i;
        std::uint16_t tag = 0, type = 0, value = 0;
        std::uint32_t n = 0;
        if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, n) ||
            !tiff.U16(entry + 8, value))
            return std::nullopt;
        if (tag != OrientationTag) continue;
        // One short, stored in the entry itself; anything else is not an orientation.
        if (type != TypeShort || n != 1 || value < 1 || value > 8) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace tk
