/*
 * Checks that the orientation is read from an Exif block in both byte orders, and that a damaged
 * or unsuitable block gives no value rather than a wrong one. Blocks are built by the fixture,
 * then altered or cut, and passed on as pointer and length through one helper.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "JpegFixture.h"
#include "toolkit/Exif.h"

namespace {

using jpegfixture::Bytes;
using jpegfixture::Exif;

std::optional<int> Read(const Bytes& b) {
    return tk::ExifOrientation(b.data(), b.size());
}

TEST(Exif, ReadsTheOrientationInEitherByteOrder) {
    for (bool big : {false, true})
        for (int o = 1; o <= 8; ++o) EXPECT_EQ(Read(Exif(o, big)), o) << big << " " << o;
    // Found among other tags of the first IFD.
    const Bytes many = Exif(true, {{0x010F, 2, 4, 0x4142}, {0x0112, 3, 1, 6}, {0x0132, 2, 20, 9}});
    EXPECT_EQ(Read(many), 6);
}

TEST(Exif, MalformedOrHostileBlocksHaveNoOrientation) {
    // Takes the block by value, so each case starts from an unchanged good one; at() throws if an
    // offset misses the block.
    auto with = [](Bytes b, size_t at, std::uint8_t v) {
        b.at(at) = v;
        return b;
    };
    const Bytes good = Exif(6); // II; IFD at 8; entry at TIFF offset 10
    constexpr size_t tiff = 6;
    // Offsets count from the TIFF header, after the 6 signature bytes. With little-endian fields,
    // tiff + 7 is the top byte of the IFD offset and tiff + 9 that of the entry count. The cut
    // leaves 9 of the entry's 12 bytes, splitting the 16-bit value. 0x0106 has a valid low byte,
    // so it is refused only if both bytes are read.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 6)},
        {"not Exif", with(good, 0, 'X')},
        {"XMP-like APP1", Bytes{'h', 't', 't', 'p', ':', '/', '/'}},
        {"no pad after Exif", with(good, 5, 'I')},
        {"byte order IM", with(good, tiff + 1, 'M')},
        {"magic 43", with(good, tiff + 2, 43)},
        {"IFD past the end", with(good, tiff + 7, 0x7F)},
        {"IFD offset near 4 GiB", with(with(good, tiff + 7, 0xFF), tiff + 6, 0xFF)},
        {"entry count past the end", with(good, tiff + 9, 0x40)},
        {"cut inside the entry", Bytes(good.begin(), good.begin() + tiff + 10 + 9)},
        {"type LONG", Exif(false, {{0x0112, 4, 1, 6}})},
        {"two values", Exif(false, {{0x0112, 3, 2, 6}})},
        {"count of 4 G", Exif(false, {{0x0112, 3, 0xFFFFFFFF, 6}})},
        {"orientation 0", Exif(0)},
        {"orientation 9", Exif(9)},
        {"orientation 0x0106", Exif(0x0106)},
        {"no orientation tag", Exif(false, {{0x010F, 2, 4, 0x4142}})},
        {"no entries", Exif(false, std::vector<jpegfixture::ExifEntry>{})},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), std::nullopt) << c.what;
    EXPECT_EQ(tk::ExifOrientation(nullptr, 0), std::nullopt);
    EXPECT_EQ(Read(good), 6) << "the cases above are one change away from a good block";
}

} // namespace
