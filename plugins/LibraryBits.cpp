/*
 * Sorts a file by the machine its PE headers name. The file variant passes at most the first 64 KB
 * to the byte variant, so headers that start beyond that window count as NotLibrary.
 */
#include "plugins/LibraryBits.h"

#include <vector>

#include "toolkit/Classes.h"
#include "toolkit/SysUtils.h"

namespace plugins {

namespace {

// The headers lie in the first pages of every image the loader takes.
constexpr std::size_t HeaderWindow = 64 * 1024;

// Little-endian, built from the highest byte down: 4C 01 gives 0x14C. The caller must have checked
// that the bytes exist.
std::uint32_t Le(const std::uint8_t* P, int Bytes) {
    std::uint32_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i) v = v << 8 | P[i];
    return v;
}

} // namespace

TLibraryBits ReadLibraryBits(const std::uint8_t* Data, std::size_t Size) {
    if (!Data || Size < 0x40 || Data[0] != 'M' || Data[1] != 'Z') return TLibraryBits::NotLibrary;
    // The 0x40-byte minimum covers this field. Its value comes from the file, so it is compared
    // with Size before the subtraction, which could otherwise wrap.
    const std::uint32_t pe = Le(Data + 0x3C, 4);
    // Signature, file header (20 bytes) and the optional header's magic.
    if (pe > Size || Size - pe < 4 + 20 + 2) return TLibraryBits::NotLibrary;
    const std::uint8_t* p = Data + pe;
    if (p[0] != 'P' || p[1] != 'E' || p[2] != 0 || p[3] != 0) return TLibraryBits::NotLibrary;
    const std::uint32_t machine = Le(p + 4, 2);
    const std::uint32_t magic = Le(p + 24, 2);
    // Machine and magic must agree: 0x14C with 0x20B gives Other.
    if (machine == 0x14C && magic == 0x10B) return TLibraryBits::Bits32;
    if (machine == 0x8664 && magic == 0x20B) return TLibraryBits::Bits64;
    return TLibraryBits::Other;
}

TLibraryBits LibraryBitsOfFile(const std::string& FileName) {
    try {
        TFileStream file(FileName, TFileMode::OpenRead);
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), HeaderWindow)));
        file.ReadBuffer(head.data(), static_cast<std::int64_t>(head.size()));
        return ReadLibraryBits(head.data(), head.size());
    } catch (const Exception&) {
        return TLibraryBits::NotLibrary;
    }
}

} // namespace plugins
