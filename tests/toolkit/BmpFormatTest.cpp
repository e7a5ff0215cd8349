/*
 * Checks the bitmap code from header to pixels on byte blocks built in memory, so no case needs a
 * file on disk. The header parser is run under two sets of rules and must name the exact error or
 * fill in the layout. The run-length code is tried apart from it: first the bound that compares
 * data size with picture size, then the decoder in its reporting and its clipping mode. The last
 * test takes whole files through the reader, where header, bound and decoder meet and the result
 * points either into the file's bytes or into unpacked rows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BmpFixture.h"
#include "toolkit/BmpFormat.h"

namespace {

using namespace fixture;
using tk::TBmpError;
using tk::TRleResult;

// The pixels are taken off the length, so the parser is told only of what precedes them.
TBmpError Parse(const Info& i, const tk::TBmpRules& rules, tk::TBmpLayout& L) {
    const Bytes b = i.Block();
    return tk::ParseBmpHeader(b.data(), b.size() - i.pixels.size(), rules, L);
}

// The two rule sets differ in more than strictness: Lenient takes the 12-byte core header but no
// 44 or 108-byte one, Strict the reverse. A case therefore needs an expected error for each.
constexpr tk::TBmpRules Lenient{.CoreHeader = true, .StrictCompression = false};
constexpr tk::TBmpRules Strict{.CoreHeader = false, .AnyInfoHeader = true};

} // namespace

TEST(BmpFormat, HeaderParserRefusesByTheReadersRules) {
    // Starts from a valid 3 x 2 picture of 8 bits, so a refusal comes from what the case changes.
    auto with = [](auto change) {
        Info i;
        i.width = 3, i.height = 2, i.bitCount = 8;
        change(i);
        return i;
    };
    // The size limits are met exactly: 0x10000 x 0x8000 at one byte per pixel is 2^31 bytes, one
    // more than a signed 32-bit size holds, and INT32_MIN has no positive counterpart in 32 bits.
    struct Case {
        const char* name;
        Info info;
        TBmpError lenient, strict;
    } cases[] = {
        {"plain 8-bit", with([](Info&) {}), TBmpError::None, TBmpError::None},
        {"108-byte header", with([](Info& i) { i.headerSize = 108, i.masks.assign(17, 0); }),
         TBmpError::HeaderSize, TBmpError::None},
        {"44-byte header", with([](Info& i) { i.headerSize = 44, i.masks = {0}; }),
         TBmpError::HeaderSize, TBmpError::None},
        {"2 bits", with([](Info& i) { i.bitCount = 2; }), TBmpError::BitCount, TBmpError::BitCount},
        {"RLE8 on 24 bits", with([](Info& i) { i.bitCount = 24, i.compression = 1; }),
         TBmpError::None, TBmpError::Compression},
        {"bit fields on 8 bits", with([](Info& i) { i.compression = 3; }), TBmpError::Compression,
         TBmpError::Compression},
        {"RLE4 on 16 bits", with([](Info& i) { i.bitCount = 16, i.compression = 2; }),
         TBmpError::Compression, TBmpError::Compression},
        {"width 0", with([](Info& i) { i.width = 0; }), TBmpError::WidthOrHeight,
         TBmpError::WidthOrHeight},
        {"height 0", with([](Info& i) { i.height = 0; }), TBmpError::WidthOrHeight,
         TBmpError::WidthOrHeight},
        {"top-down RLE8", with([](Info& i) { i.height = -2, i.compression = 1; }), TBmpError::None,
         TBmpError::TopDownRle},
        {"rows past 2 GiB", with([](Info& i) { i.width = 0x10000, i.height = 0x8000; }),
         TBmpError::TooLarge, TBmpError::TooLarge},
        {"most negative height", with([](Info& i) { i.height = INT32_MIN; }), TBmpError::TooLarge,
         TBmpError::TooLarge},
    };
    for (const Case& c : cases) {
        tk::TBmpLayout L;
        EXPECT_EQ(Parse(c.info, Lenient, L), c.lenient) << c.name;
        EXPECT_EQ(Parse(c.info, Strict, L), c.strict) << c.name;
    }
    // A header longer than the bytes at hand is never read past them.
    const Bytes b = with([](Info&) {}).Block();
    tk::TBmpLayout L;
    // One byte less than the 40-byte header, then too few bytes even for its 4-byte size field.
    EXPECT_EQ(tk::ParseBmpHeader(b.data(), 39, Lenient, L), TBmpError::TruncatedHeader);
    EXPECT_EQ(tk::ParseBmpHeader(b.data(), 3, Lenient, L), TBmpError::TruncatedHeader);
}

TEST(BmpFormat, LayoutGivesStrideSizeTableAndMasks) {
    Info i;
    i.width = 5, i.height = -3, i.bitCount = 4;
    tk::TBmpLayout L;
    ASSERT_EQ(Parse(i, Lenient, L), TBmpError::None);
    EXPECT_EQ(L.Width, 5);
    EXPECT_EQ(L.Rows, 3);
    EXPECT_TRUE(L.TopDown);
    // 5 pixels of 4 bits are 20 bits, so 3 bytes, padded to 4; three such rows make the 12 bytes
    // below.
    EXPECT_EQ(L.Stride, 4);
    EXPECT_EQ(L.ImageSize, 12);
    EXPECT_EQ(L.TableEntries, 16u); // biClrUsed 0: the depth's default

    Info fields;
    fields.width = 3, fields.bitCount = 16, fields.compression = 3, fields.clrUsed = 300;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    ASSERT_EQ(Parse(fields, Lenient, L), TBmpError::None);
    EXPECT_TRUE(L.MasksAfterHeader);
    EXPECT_EQ(L.TableEntries, 300u); // as declared; each reader decides what it keeps
    EXPECT_EQ(L.Stride, 8);

    // 40 bytes and 21 further fields of 4 make 124, so here the masks lie inside the header and
    // nothing stands between it and the table.
    Info v5 = fields;
    v5.headerSize = 124;
    v5.masks = std::vector<std::uint32_t>(21, 0);
    v5.masks[0] = 0x7C00, v5.masks[1] = 0x03E0, v5.masks[2] = 0x001F;
    ASSERT_EQ(Parse(v5, Strict, L), TBmpError::None);
    EXPECT_FALSE(L.MasksAfterHeader);
    EXPECT_EQ(L.Masks[0], 0x7C00u);
    EXPECT_EQ(L.Masks[2], 0x001Fu);

    // A core header has 16-bit fields: width 7, height 2, one plane, 1 bit. Its table entries are
    // 3 bytes, without the fourth of the later headers.
    Bytes core;
    Put32(core, 12), Put16(core, 7), Put16(core, 2), Put16(core, 1), Put16(core, 1);
    ASSERT_EQ(tk::ParseBmpHeader(core.data(), core.size(), Lenient, L), TBmpError::None);
    EXPECT_TRUE(L.Core);
    EXPECT_EQ(L.EntrySize, 3u);
    EXPECT_EQ(L.TableEntries, 2u);
    EXPECT_EQ(L.Stride, 4);
    // Byte 10 is the low byte of the bit count, after the size (4), width, height and planes (2
    // each).
    core[10] = 16; // a core header knows no 16 bits
    EXPECT_EQ(tk::ParseBmpHeader(core.data(), core.size(), Lenient, L), TBmpError::BitCount);
}

// A row of 12000 takes 48 runs of 2 bytes and a 2-byte end of line, 98 in all; 8334 rows and the
// end code give 816734 bytes, which must pass, while half of that must not.
TEST(BmpFormat, RunLengthBoundKeepsHonestPicturesAndRefusesTinyData) {
    // 12000 x 8334 of one colour as encoded runs of 255 and an end of line per row.
    const std::uint64_t perRow = (12000 + 254) / 255 * 2 + 2;
    EXPECT_TRUE(tk::RleCanFill(perRow * 8334 + 2, 12000, 8334));
    EXPECT_FALSE(tk::RleCanFill(290, 20000, 15000));
    EXPECT_FALSE(tk::RleCanFill(perRow * 8334 / 2, 12000, 8334));
    EXPECT_TRUE(tk::RleCanFill(2, 4096, 4096)); // small pictures need no data at all
    EXPECT_FALSE(tk::RleCanFill(2, 4097, 4096));
}

TEST(BmpFormat, RunLengthDecoderStrictReportsAndClippedDropsWhatLeavesThePicture) {
    // In the move case the column goes 5 to the right, out of the picture, so the 9 is dropped;
    // the end of line returns to column 0 of the second row, where the 8 lands at byte 4.
    struct Case {
        const char* name;
        int bits;
        Bytes data;
        TRleResult strict;
        Bytes clipped; // 3 x 2 picture, two rows of 4 bytes
    } cases[] = {
        {"run past the row", 8, {4, 7, 0, 1}, TRleResult::Encoded, {7, 7, 7, 0, 0, 0, 0, 0}},
        {"literal past the row",
         8,
         {0, 0, 0, 4, 1, 2, 3, 4},
         TRleResult::Absolute,
         {0, 0, 0, 0, 1, 2, 3, 0}},
        {"move out and a run",
         8,
         {0, 2, 5, 0, 1, 9, 0, 0, 1, 8},
         TRleResult::Delta,
         {0, 0, 0, 0, 8, 0, 0, 0}},
        {"end of line past the last row",
         8,
         {0, 0, 0, 0, 0, 0, 1, 5},
         TRleResult::EndOfLine,
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut inside a literal",
         8,
         {1, 6, 0, 0, 0, 3, 1},
         TRleResult::UnexpectedEnd,
         {6, 0, 0, 0, 0, 0, 0, 0}},
        {"cut inside a move",
         8,
         {1, 6, 0, 2, 1},
         TRleResult::UnexpectedEnd,
         {6, 0, 0, 0, 0, 0, 0, 0}},
        // 4 bits: the column limit is the width rounded up to even; nibbles high first.
        {"4-bit run into the padding nibble",
         4,
         {4, 0x12, 0, 1},
         TRleResult::Done,
         {0x12, 0x12, 0, 0, 0, 0, 0, 0}},
        {"4-bit run past the row",
         4,
         {5, 0x12, 0, 1},
         TRleResult::Encoded,
         {0x12, 0x12, 0, 0, 0, 0, 0, 0}},
        {"4-bit literal at an odd column",
         4,
         {1, 0x30, 0, 3, 0x45, 0x60},
         TRleResult::Done,
         {0x34, 0x56, 0, 0, 0, 0, 0, 0}},
        {"data ending between codes", 8, {2, 4}, TRleResult::Done, {4, 4, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Both buffers start as zeros, so pixels that the data skips or that are clipped read as
        // 0.
        Bytes strict(8, 0), clipped(8, 0);
        EXPECT_EQ(tk::DecodeRle(c.data.data(), c.data.size(), c.bits, 3, 2, strict.data(), false),
                  c.strict)
            << c.name;
        // Clipping answers Done even for data cut inside a code; what was decoded before the cut
        // stays.
        EXPECT_EQ(tk::DecodeRle(c.data.data(), c.data.size(), c.bits, 3, 2, clipped.data(), true),
                  TRleResult::Done)
            << c.name;
        EXPECT_EQ(clipped, c.clipped) << c.name;
    }
}

TEST(BmpFormat, FileReaderTakesRowsAtTheOffsetAndIgnoresTheDeclaredSize) {
    Info i;
    i.width = 3, i.height = 2, i.bitCount = 8, i.clrUsed = 2;
    i.table = Table(2);
    i.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    tk::TBmpPicture p;
    const Bytes small = i.File(20); // bfSize far too small
    ASSERT_EQ(tk::ReadBmpFile(small.data(), small.size(), p), TBmpError::None);
    EXPECT_EQ(p.Width, 3);
    EXPECT_EQ(p.Rows, 2);
    EXPECT_EQ(p.PaletteEntries, 2u);
    // Uncompressed rows are not copied: Pixels points into the file's own bytes, past 14 of file
    // header, 40 of info header and two 4-byte colours, so those bytes must outlive the picture.
    EXPECT_EQ(p.Pixels, small.data() + 14 + 40 + 8);
    EXPECT_EQ(p.Info.Colors[1].rgbGreen, 2);

    Bytes shortRows = i.File();
    // The byte removed is mere padding of the last row, yet the rows must be there in full.
    shortRows.pop_back();
    EXPECT_EQ(tk::ReadBmpFile(shortRows.data(), shortRows.size(), p), TBmpError::DataTooShort);

    // A few bytes of run-length data claiming 20000 x 15000 are refused before unpacking.
    Info huge = i;
    huge.width = 20000, huge.height = 15000, huge.compression = 1;
    huge.pixels = {0, 1};
    const Bytes h = huge.File();
    EXPECT_EQ(tk::ReadBmpFile(h.data(), h.size(), p), TBmpError::DataTooShort);
    EXPECT_TRUE(p.Unpacked.empty());

    // A run of two 1s, an end of line, a move one to the right, a single 1 and the end code: the
    // second row becomes 0, 1, 0 and its padding.
    Info rle = i;
    rle.compression = 1;
    rle.pixels = {2, 1, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1};
    const Bytes r = rle.File(14 + 40 + 8 + 5); // no biSizeImage either: the file's end decides
    ASSERT_EQ(tk::ReadBmpFile(r.data(), r.size(), p), TBmpError::None);
    // Pixels now points into Unpacked, so it holds only while that vector is left alone; the
    // header says biRGB to match the unpacked rows.
    EXPECT_EQ(p.Pixels, p.Unpacked.data());
    EXPECT_EQ(p.Info.Header.biCompression, tk::biRGB);
    EXPECT_EQ(p.Unpacked, (Bytes{1, 1, 0, 0, 0, 1, 0, 0}));
}
