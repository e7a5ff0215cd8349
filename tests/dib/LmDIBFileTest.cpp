/*
 * Feeds bitmap files built in memory to TLmDIB and checks what it holds, what it writes back and
 * how it refuses bad input. An Info from the fixture describes a picture, its File call yields the
 * bytes, Load hands them to the picture, and Pixel, the held Infos and Save show the result.
 * Refusals are checked by exception class and text, mostly with a look that the picture is back in
 * its default state. Several tests also compare the count of live file maps before and after, so
 * that a failed load which keeps its buffer shows. The last two tests go through real files in the
 * temporary directory and remove them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "DibTestSupport.h"

namespace {

using namespace fixture;
using dibtest::ExpectRaises;
using dibtest::Load;
using dibtest::Pixel;
using dibtest::Save;

// Shared by the zero, negative and oversized cases: the loader answers them with one text.
const char* const WidthOrHeight = "TLmInternalDIB.LoadFromStream: Invalid Width or Height";

// 3 x 2, 8 bits, asymmetric rows so that row order and padding show.
Info Small8() {
    // Three pixels of 8 bits take 3 bytes, padded to 4, so the rows are {1, 2, 3, 0} and {3, 0, 1,
    // 0}. Tests that compute offsets from this picture use 54 header bytes + 4 colours of 4 bytes
    // = 70 as the start of its pixels.
    Info i;
    i.width = 3;
    i.height = 2;
    i.bitCount = 8;
    i.clrUsed = 4;
    i.table = Table(4);
    i.pixels = {1, 2, 3, 0, 3, 0, 1, 0};
    // Neither value affects the pixels; they are here so that the byte comparison after saving
    // catches a header field that was dropped or reset.
    i.xPels = 2835;
    i.clrImportant = 3;
    return i;
}

TEST(BitmapFile, ReadsAndWritesAnIndexedPictureByteForByte) {
    const Info i = Small8();
    const Bytes file = i.File();
    TLmDIB d;
    int changes = 0;
    // One load must give one notification, however many fields it sets.
    d.OnChange = [&](TObject*) { ++changes; };
    Load(d, file);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d.GetWidth(), 3);
    EXPECT_EQ(d.GetHeight(), 2);
    EXPECT_EQ(d.GetPaletteSize(), 4);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 8);
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[3].rgbRed, 9);
    // Pixel takes the row as it lies in memory and then a byte offset within it, so row 1 starts
    // at the fifth byte, which is 3.
    EXPECT_EQ(*Pixel(d, 1, 0), 3);
    EXPECT_EQ(d.InternalDIB->Infos.Header.biClrImportant, 3u);
    EXPECT_EQ(Save(d), file);
}

// With no colour count set, the loader must take 2, 16 or 256 entries by depth, and none for 24
// bits. A wrong number would shift the start of the pixels, which the 0xFF check then shows.
TEST(BitmapFile, ColourCountZeroMeansTheDepthsDefault) {
    struct Case {
        std::uint16_t bits;
        int entries;
        int stride;
    } cases[] = {{1, 2, 4}, {4, 16, 4}, {8, 256, 4}, {24, 0, 4}};
    for (const Case& k : cases) {
        Info i;
        i.bitCount = k.bits;
        i.table = Table(k.entries);
        i.pixels.assign(static_cast<size_t>(k.stride), 0xFF);
        TLmDIB d;
        Load(d, i.File());
        EXPECT_EQ(d.GetPaletteSize(), k.entries) << k.bits;
        EXPECT_EQ(*Pixel(d, 0, 0), 0xFF) << k.bits;
        const Bytes out = Save(d);
        // Offset 10 holds where the pixels start and offset 46 the colour count. Saving writes the
        // count out even where the file read had 0: for 8 bits that is 256, with the pixels at 54
        // + 4 * 256 = 1078.
        EXPECT_EQ(Get32(out, 10), 54u + 4 * k.entries) << k.bits;
        EXPECT_EQ(Get32(out, 46), static_cast<std::uint32_t>(k.entries)) << k.bits;
    }
}

// A 24-bit picture needs no colour table, but one that is present has to be read, or its bytes
// would be taken for pixels. It is also written back: 54 + 16 * 4 = 118.
TEST(BitmapFile, TrueColourPictureKeepsTheColourTableItCarries) {
    Info i;
    i.bitCount = 24;
    i.clrUsed = 16;
    i.table = Table(16);
    i.pixels = {1, 2, 3, 0};
    TLmDIB d;
    Load(d, i.File());
    EXPECT_EQ(d.GetPaletteSize(), 16);
    const Bytes out = Save(d);
    EXPECT_EQ(Get32(out, 10), 118u);
    EXPECT_EQ(out, i.File());
}

// The table held has 256 entries at most. The other 44 entries, 176 bytes, must still be read
// past: without that the first pixel would come from the table and not be 0xAB.
TEST(BitmapFile, MoreThan256ColoursAreCutAndTheRestSkipped) {
    Info i;
    i.clrUsed = 300;
    i.table = Table(300);
    i.pixels = {0xAB, 0, 0, 0};
    TLmDIB d;
    Load(d, i.File());
    EXPECT_EQ(d.GetPaletteSize(), 256);
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[255].rgbBlue, 255);
    EXPECT_EQ(*Pixel(d, 0, 0), 0xAB);
    const Bytes out = Save(d);
    // The cut is permanent: the saved file carries 256 colours, 1024 bytes, and states that count.
    EXPECT_EQ(out.size(), 54u + 1024 + 4);
    EXPECT_EQ(Get32(out, 46), 256u);
}

// A 16- or 32-bit picture, 3 x 2, whose pixel (0, 0) holds v and whose others hold 0.
Info Deep(std::uint16_t bits, std::uint32_t v, std::uint32_t compression = 0,
          std::vector<std::uint32_t> masks = {}) {
    Info i;
    i.width = 3;
    i.height = 2;
    i.bitCount = bits;
    i.compression = compression;
    i.masks = std::move(masks);
    // Rows are padded to 4 bytes: 3 pixels of 16 bits take 6 and become 8, while 3 of 32 bits take
    // 12 and need no padding.
    const int stride = bits == 16 ? 8 : 12;
    i.pixels.assign(2 * static_cast<size_t>(stride), 0);
    // The value is stored low byte first, so 0x7FFF becomes FF 7F.
    for (int b = 0; b < bits / 8; ++b) i.pixels[static_cast<size_t>(b)] = (v >> (8 * b)) & 0xFF;
    i.pixels[static_cast<size_t>(stride) + 1] = 0xFF; // row 1, pixel 0: a marker in the 2nd byte
    return i;
}

TEST(BitmapFile, SixteenAndThirtyTwoBitPicturesBecomeTrueColour) {
    // Masks are given in the order red, green, blue, while the expected bytes are blue, green,
    // red. Channels narrower than 8 bits are moved up and filled with zeros, not stretched: a full
    // 5-bit channel gives 31 * 8 = 248, a full 6-bit one 63 * 4 = 252. With masks F00, F0 and F,
    // the value ABC gives red A0, green B0 and blue C0. Without masks, 16 bits are read as 5-5-5.
    struct Case {
        Info file;
        std::uint8_t blue, green, red;
    } cases[] = {
        {Deep(16, 0x7FFF), 248, 248, 248},
        {Deep(16, 0x001F), 248, 0, 0},
        {Deep(16, 0x7C00), 0, 0, 248},
        {Deep(16, 0xFFFF, 3, {0xF800, 0x07E0, 0x001F}), 248, 252, 248},
        {Deep(16, 0x07E0, 3, {0xF800, 0x07E0, 0x001F}), 0, 252, 0},
        {Deep(32, 0x00123456), 0x56, 0x34, 0x12},
        {Deep(32, 0xFF123456, 3, {0xFF000000, 0xFF0000, 0xFF00}), 0x34, 0x12, 0xFF},
        {Deep(32, 0x00000ABC, 3, {0xF00, 0xF0, 0xF}), 0xC0, 0xB0, 0xA0},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        Load(d, k.file.File());
        const TDIBInfos& i = d.InternalDIB->Infos;
        // The source depth is gone after loading: the picture is held as plain 24-bit rows of 3 *
        // 3 = 9 bytes padded to 12, so two rows make 24 bytes.
        EXPECT_EQ(d.GetBitCount(), 24);
        EXPECT_EQ(i.Header.biCompression, biRGB);
        EXPECT_EQ(i.Header.biSizeImage, 0u);
        EXPECT_EQ(i.ImageSize, 24);
        EXPECT_EQ(Pixel(d, 0, 0)[0], k.blue);
        EXPECT_EQ(Pixel(d, 0, 0)[1], k.green);
        EXPECT_EQ(Pixel(d, 0, 0)[2], k.red);
        EXPECT_EQ(Pixel(d, 0, 3)[0] | Pixel(d, 0, 9)[0] | Pixel(d, 0, 11)[0], 0); // padding clear
        // Row 1's marker stays in row 1.
        const bool rowOneMarked = Pixel(d, 1, 0)[0] | Pixel(d, 1, 0)[1] | Pixel(d, 1, 0)[2];
        // Which channel the marker lands in depends on the masks, for instance green for plain 32
        // bits but blue with the shifted masks. Hence the test asks only that one of the three is
        // set.
        EXPECT_TRUE(rowOneMarked);
    }
}

// In the file the three masks lie between the header and the colour table. If they were taken for
// colours, entry 1 would hold mask bytes and not the 77 put into the blue of the second entry.
TEST(BitmapFile, BitFieldPictureMovesItsColourTableToTheFront) {
    Info i = Deep(16, 0, 3, {0xF800, 0x07E0, 0x001F});
    i.clrUsed = 2;
    i.table = Table(2);
    i.table[4] = 77;
    i.height = -2; // top-down
    TLmDIB d;
    Load(d, i.File());
    EXPECT_EQ(d.GetPaletteSize(), 2);
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[1].rgbBlue, 77);
    // The sign of the height survives the conversion to 24 bits, while GetHeight gives the number
    // of rows without it.
    EXPECT_EQ(d.InternalDIB->Infos.Header.biHeight, -2);
    EXPECT_EQ(d.GetHeight(), 2);
}

TEST(BitmapFile, RefusesMalformedHeadersWithTheirTexts) {
    struct Case {
        Bytes file;
        const char* message;
    };
    Info bits2 = Small8();
    bits2.bitCount = 2;
    Info v4 = Small8();
    v4.headerSize = 108;
    Info v5 = Small8();
    v5.headerSize = 124;
    Info zeroGreen = Deep(16, 0, 3, {0xF800, 0, 0x1F});
    Info zeroWidth = Small8();
    zeroWidth.width = 0;
    Info zeroHeight = Small8();
    zeroHeight.height = 0;
    Info negWidth = Small8();
    negWidth.width = -3;
    Bytes core16 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The Put calls append, so this completes a 12-byte core header after the 14-byte file header:
    // 1 x 1, one plane, 16 bits. That depth is accepted with an info header but refused with this
    // one.
    Put32(core16, 12), Put16(core16, 1), Put16(core16, 1), Put16(core16, 1), Put16(core16, 16);
    const Case cases[] = {
        {bits2.File(), "TLmInternalDIB.LoadFromStream: Invalid BitCout"},
        {v4.File(), "TLmInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {v5.File(), "TLmInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {zeroGreen.File(), "TLmInternalDIB.LoadFromStream: Invalid Masks"},
        {zeroWidth.File(), WidthOrHeight},
        {zeroHeight.File(), WidthOrHeight},
        {negWidth.File(), WidthOrHeight},
        {core16, "TLmInternalDIB.LoadFromStream: Invalid BitCount"},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        // The picture starts out changed, so that the default state found afterwards proves that a
        // failed load resets it and does not merely leave it alone. The handler is attached after
        // this call, so the change made here is not counted.
        d.SetWidth(5);
        int changes = 0;
        d.OnChange = [&](TObject*) { ++changes; };
        const int maps = sys::LiveFileMapCount();
        ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, k.file); }, k.message);
        dibtest::ExpectDefault(d);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
    }
    // A wrong signature is refused with an exception class of its own, not the one used for bad
    // headers.
    Bytes notBM = Small8().File();
    notBM[0] = 'P';
    TLmDIB d;
    ExpectRaises<ELmDIBInvalidDIBFile>([&] { Load(d, notBM); },
                                       "TLmInternalDIB.LoadFromFile: File type is invalid");
}

// Three mismatches of depth and compression: bit fields with 8 bits, run-length coding with 16
// bits, and value 4 (JPEG) with 32 bits.
TEST(BitmapFile, BitFieldsOnlyWithSixteenAndThirtyTwoBitsAndNoOtherCompressionThere) {
    Info indexed = Small8();
    indexed.compression = 3;
    indexed.masks = {0xE0, 0x1C, 0x03};
    Info rle16 = Deep(16, 0x7FFF, 1);
    Info jpeg32 = Deep(32, 0, 4);
    for (const Info& i : {indexed, rle16, jpeg32}) {
        TLmDIB d;
        ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, i.File()); },
                                       "TLmInternalDIB.LoadFromStream: Invalid Compression");
        dibtest::ExpectDefault(d);
    }
}

TEST(BitmapFile, CoreHeaderPictureBecomesAnInfoHeaderPicture) {
    Bytes f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put32(f, 12), Put16(f, 2), Put16(f, 1), Put16(f, 1), Put16(f, 8);
    // Core header colours have 3 bytes each, where the info header's have 4. Each entry gets
    // different blue and red values, so swapped channels or a wrong step through the table would
    // show.
    for (int k = 0; k < 256; ++k) {
        f.push_back(static_cast<std::uint8_t>(k));
        f.push_back(0x11);
        f.push_back(static_cast<std::uint8_t>(255 - k));
    }
    f.insert(f.end(), {5, 6, 0, 0});
    const std::uint32_t size = static_cast<std::uint32_t>(f.size());
    // The file size is known only now, so it is put into the header at offset 2.
    std::memcpy(&f[2], &size, 4);
    TLmDIB d;
    Load(d, f);
    EXPECT_EQ(d.GetPaletteSize(), 256);
    EXPECT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(*Pixel(d, 0, 1), 6);
    // The core form is not kept: the 768 table bytes grow to 1024 and the header becomes 40 bytes
    // long. Entry 200 had blue 200 and red 255 - 200 = 55, and its fourth byte must be 0.
    const Bytes out = Save(d);
    ASSERT_EQ(out.size(), 54u + 1024 + 4);
    EXPECT_EQ(Get32(out, 14), 40u);
    EXPECT_EQ(Get32(out, 10), 54u + 1024);
    EXPECT_EQ(out[54 + 4 * 200], 200);      // blue
    EXPECT_EQ(out[54 + 4 * 200 + 1], 0x11); // green
    EXPECT_EQ(out[54 + 4 * 200 + 2], 55);   // red
    EXPECT_EQ(out[54 + 4 * 200 + 3], 0);    // reserved
}

TEST(BitmapFile, RunLengthDataIsHeldAndWrittenCompressed) {
    Info i;
    i.width = 4;
    i.height = 1;
    i.compression = 1;
    i.sizeImage = 6;
    i.clrUsed = 2;
    i.table = Table(2);
    i.pixels = {4, 1, 0, 0, 0, 1}; // four of colour 1, end of line, end of bitmap
    TLmDIB d;
    Load(d, i.File());
    // The held size is the length of the compressed data, 6, and not the 4 bytes the unpacked row
    // would take. Loading therefore does not unpack.
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 6);
    EXPECT_EQ(d.InternalDIB->Infos.Header.biCompression, 1u);
    const Bytes out = Save(d);
    EXPECT_EQ(out, i.File());
    EXPECT_EQ(Get32(out, 34), 6u);
}

TEST(BitmapFile, TopDownPictureKeepsItsRowOrder) {
    Info i;
    i.width = 1;
    i.height = -2;
    i.bitCount = 24;
    i.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    TLmDIB d;
    // The negative height is kept together with the rows as they came. Turning the rows over
    // without changing the sign, or the other way round, would show the picture upside down.
    Load(d, i.File());
    EXPECT_EQ(d.GetHeight(), 2);
    EXPECT_EQ(d.InternalDIB->Infos.Header.biHeight, -2);
    EXPECT_EQ(Save(d), i.File());
}

// Here the stream ends before the data that the headers call for, which gives the stream's error
// and not the one for an invalid picture. The claims of 0xF0000000 bytes and 0xFFFFFFFF colours
// also exceed a signed 32-bit number.
TEST(BitmapFile, DataThatTheStreamLacksFailsWithTheStreamErrorBeforeAllocating) {
    const int maps = sys::LiveFileMapCount();
    Info small = Small8();
    Bytes cut = small.File();
    cut.resize(cut.size() - 3); // bfSize claims more than is there
    Bytes huge = small.File(0xF0000000ll);
    Info manyColours = Small8();
    manyColours.clrUsed = 0xFFFFFFFF;
    Info deepShort = Deep(32, 1);
    // Two rows of 12 bytes are needed and one is left.
    deepShort.pixels.resize(12);
    for (const Bytes& f : {cut, huge, manyColours.File(), deepShort.File()}) {
        TLmDIB d;
        ExpectRaises<EReadError>([&] { Load(d, f); }, "Stream read error");
        dibtest::ExpectDefault(d);
    }
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

TEST(BitmapFile, PictureTooLargeForAnyBufferIsRefused) {
    // Each case passes the signed 32-bit limit of 2147483647 in its own way. One row of 0x7FFFFFFF
    // bytes does so only when padded to 4, which gives 2147483648. INT32_MIN has no positive
    // counterpart in 32 bits. 30000 x 30000 with 32 bits needs 3.6 billion bytes, and still 2.7
    // billion as 24 bits.
    struct Case {
        std::int32_t w, h;
        std::uint16_t bits;
    } cases[] = {{0x7FFFFFFF, 0x7FFFFFFF, 24}, {0x7FFFFFFF, 1, 8}, {1, INT32_MIN, 8},
                 {40000, -40000, 16},          {30000, 30000, 32}, {0x7FFFFFFF, 1, 32}};
    for (const Case& k : cases) {
        Info i;
        i.width = k.w;
        i.height = k.h;
        i.bitCount = k.bits;
        i.table = Table(DefaultColorCount(k.bits));
        i.pixels = {0, 0, 0, 0};
        TLmDIB d;
        ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, i.File()); }, WidthOrHeight);
    }
}

TEST(BitmapFile, PixelDataShorterThanTheRowsIsRefused) {
    const int maps = sys::LiveFileMapCount();
    Info oneRowOfTwo = Small8();
    // One row of 4 bytes where the height calls for two, 8 bytes.
    oneRowOfTwo.pixels = {1, 2, 3, 0};
    // A few bytes must not claim a buffer of gigabytes.
    Info tiny = Small8();
    // 40000 * 40000 is 1.6 billion bytes, which still fits a signed 32-bit size. So the limit on
    // dimensions lets it through, and only the comparison with the data present can refuse it.
    tiny.width = 40000;
    tiny.height = 40000;
    for (const Info& i : {oneRowOfTwo, tiny}) {
        TLmDIB d;
        ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, i.File()); },
                                       "TLmInternalDIB.LoadFromStream: Invalid Image Size");
        dibtest::ExpectDefault(d);
    }
    EXPECT_EQ(sys::LiveFileMapCount(), maps);

    // A declared size longer than the rows is kept whole; compressed data has no row size.
    Info longer = Small8();
    // Two bytes beyond the 8 that the rows need: they count in the size held, 10, and are written
    // again.
    longer.pixels.insert(longer.pixels.end(), {9, 9});
    TLmDIB d;
    Load(d, longer.File());
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 10);
    EXPECT_EQ(Save(d), longer.File());
}

TEST(BitmapFile, DeclaredSizeTooSmallLoadsWhenTheRowsAreThere) {
    Info i = Small8();
    // The size field says 30, which leaves 4 bytes after the 26 header bytes, though two rows of 3
    // * 3 bytes padded to 12 need 24.
    Bytes core = {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put32(core, 12), Put16(core, 3), Put16(core, 2), Put16(core, 1), Put16(core, 24);
    core.insert(core.end(),
                {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0});
    // The argument of File is the file size to declare. The pixels start at 70, so 70 + 7 promises
    // one byte less than the 8 of the rows, and 70 + 1 a single byte.
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t imageSize;
        std::uint8_t secondRow; // its first byte: the last one read
    } cases[] = {
        {"one byte short", i.File(54 + 16 + 7), 8, 3},
        {"header and one byte", i.File(54 + 16 + 1), 8, 3},
        {"core header, 24 bits", core, 24, 9},
    };
    for (const Case& c : cases) {
        TLmDIB d;
        ASSERT_NO_THROW(Load(d, c.file)) << c.name;
        EXPECT_EQ(d.InternalDIB->Infos.ImageSize, c.imageSize) << c.name;
        EXPECT_EQ(*Pixel(d, 1, 0), c.secondRow) << c.name;
    }
    TLmDIB d;
    Load(d, cases[0].file);
    EXPECT_EQ(Save(d), i.File()); // written back with its true size

    // The rows decide: missing ones are still refused, before a buffer is made.
    const int maps = sys::LiveFileMapCount();
    // Declared are 4 pixel bytes, present are 7, needed are 8. As the declared size does not reach
    // past the end of the stream, the answer is an invalid image size and not a read error.
    Bytes cut = i.File(54 + 16 + 4);
    cut.pop_back();
    ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, cut); },
                                   "TLmInternalDIB.LoadFromStream: Invalid Image Size");
    dibtest::ExpectDefault(d);
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

TEST(BitmapFile, RunLengthDataTooSmallForItsPictureIsRefusedAndHonestDataLoads) {
    const int maps = sys::LiveFileMapCount();
    Info tiny;
    // 300 million pixels from four bytes, an end of line and an end of bitmap. The codes are well
    // formed, but so little data must not obtain a buffer for a picture of that size.
    tiny.width = 20000, tiny.height = 15000, tiny.compression = 1, tiny.clrUsed = 2;
    tiny.table = Table(2);
    tiny.pixels = {0, 0, 0, 1};
    Info tiny4 = tiny;
    tiny4.bitCount = 4, tiny4.compression = 2;
    for (const Info& i : {tiny, tiny4}) {
        TLmDIB d;
        ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, i.File()); },
                                       "TLmInternalDIB.LoadFromStream: Invalid Image Size");
        dibtest::ExpectDefault(d);
    }
    EXPECT_EQ(sys::LiveFileMapCount(), maps);

    // 12000 x 8334 of one colour, as any encoder writes it: runs of 255 and an end of line.
    Info honest = tiny;
    honest.width = 12000, honest.height = 8334;
    honest.pixels.clear();
    // A row takes 47 runs of 255 and one of 15, so 96 bytes, plus 2 for the end of line. With the
    // final 2 bytes that makes 98 * 8334 + 2 = 816734 bytes for about 100 million pixels, some 122
    // pixels a byte. A stricter check on the data size must still let this ratio pass.
    for (int y = 0; y < honest.height; ++y) {
        for (int left = honest.width; left > 0; left -= 255)
            honest.pixels.insert(honest.pixels.end(),
                                 {static_cast<std::uint8_t>(std::min(left, 255)), 1});
        honest.pixels.insert(honest.pixels.end(), {0, 0});
    }
    honest.pixels.insert(honest.pixels.end(), {0, 1});
    TLmDIB d;
    ASSERT_NO_THROW(Load(d, honest.File()));
    EXPECT_EQ(d.GetWidth(), 12000);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, static_cast<std::int32_t>(honest.pixels.size()));
}

TEST(BitmapFile, DeclaredSizeOfNothingLoadsTheRowsThatFollow) {
    // A file size field of 0 or one that leaves no pixel data: the rows in the stream decide.
    Info i = Small8();
    // 54 + 16 is exactly where the pixels start, so it declares no pixel data at all.
    for (std::uint32_t declared : {0u, 54u + 16u}) {
        TLmDIB d;
        Load(d, i.File(declared));
        EXPECT_EQ(d.InternalDIB->Infos.ImageSize, static_cast<std::int32_t>(i.pixels.size()));
        EXPECT_EQ(std::memcmp(d.InternalDIB->Infos.Bits, i.pixels.data(), i.pixels.size()), 0);
    }
    // Without the rows it is still refused, and nothing is kept.
    Bytes cut = i.File(0);
    cut.resize(cut.size() - 1);
    TLmDIB d;
    ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, cut); },
                                   "TLmInternalDIB.LoadFromStream: Invalid Image Size");
    dibtest::ExpectDefault(d);
}

// 5 x 2, four of colour 1 and one of 2, end of line, then 1 2 1 2 1 literally, end of bitmap.
Info Rle8() {
    Info rle8;
    rle8.width = 5, rle8.height = 2, rle8.compression = 1, rle8.clrUsed = 3;
    rle8.table = Table(3);
    // The literal run has an odd length of 5, so a 0 follows it to reach an even number of bytes
    // before the end mark 0, 1. Unpacked, the rows are 1 1 1 1 2 and 1 2 1 2 1.
    rle8.pixels = {4, 1, 1, 2, 0, 0, 0, 5, 1, 2, 1, 2, 1, 0, 0, 1};
    rle8.sizeImage = static_cast<std::uint32_t>(rle8.pixels.size());
    return rle8;
}

TEST(BitmapFile, RunLengthDataWithADeclaredSizeTooSmallLoadWhenTheyAreThere) {
    const Info rle8 = Rle8();
    Info rle4 = rle8;
    rle4.bitCount = 4, rle4.compression = 2;
    // The same picture with two pixels to a byte: the five literal pixels take 3 bytes, 0x12 0x12
    // 0x10, and one more as padding.
    rle4.pixels = {4, 0x11, 1, 0x22, 0, 0, 0, 5, 0x12, 0x12, 0x10, 0, 0, 1}; // padded to a word
    rle4.sizeImage = static_cast<std::uint32_t>(rle4.pixels.size());
    Info unstated = rle8; // no size of its own either: the data run to the end of the file
    unstated.sizeImage = 0;
    Info unstated4 = rle4;
    unstated4.sizeImage = 0;
    // Where the data start: the headers and three colours of 4 bytes. Adding 5 ends the declared
    // file in the middle of the codes, after 4, 1, 1, 2, 0.
    const std::int64_t head = 54 + 12;
    struct Case {
        const char* name;
        const Info& info;
        std::int64_t declared;
    } cases[] = {
        {"RLE8, file size 0", rle8, 0},
        {"RLE8, no data", rle8, head},
        {"RLE8, cut inside the data", rle8, head + 5},
        {"RLE4, file size 0", rle4, 0},
        {"RLE4, no data", rle4, head},
        {"RLE8 without biSizeImage", unstated, 0},
        {"RLE8 without biSizeImage, cut inside the data", unstated, head + 5},
        {"RLE4 without biSizeImage, cut inside the data", unstated4, head + 5},
    };
    for (const Case& c : cases) {
        TLmDIB d;
        ASSERT_NO_THROW(Load(d, c.info.File(c.declared))) << c.name;
        const TDIBInfos& i = d.InternalDIB->Infos;
        ASSERT_EQ(i.ImageSize, static_cast<std::int64_t>(c.info.pixels.size())) << c.name;
        EXPECT_EQ(std::memcmp(i.Bits, c.info.pixels.data(), c.info.pixels.size()), 0) << c.name;
        EXPECT_EQ(Save(d), c.info.File()) << c.name; // written back with its true size
        // Changing the format unpacks the codes, so that single pixels can be checked: the last of
        // the first row and the fourth of the second are both 2, with 4-bit sources too.
        d.SetPixelFormat(lmpf8Bit);
        EXPECT_EQ(*Pixel(d, 0, 4), 2) << c.name;
        EXPECT_EQ(*Pixel(d, 1, 3), 2) << c.name;
    }

    // Data the file does not hold are still refused, before a buffer is made.
    const int maps = sys::LiveFileMapCount();
    // The first file states 16 bytes of data and has 13. The second states no size and has none,
    // so running to the end of the file yields nothing.
    Bytes cut = rle8.File(0);
    cut.resize(cut.size() - 3);
    Bytes none = unstated.File(0);
    none.resize(none.size() - unstated.pixels.size());
    for (const Bytes& f : {cut, none}) {
        TLmDIB d;
        ExpectRaises<ELmDIBInvalidDIB>([&] { Load(d, f); },
                                       "TLmInternalDIB.LoadFromStream: Invalid Image Size");
        dibtest::ExpectDefault(d);
    }
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

TEST(BitmapFile, SavedBlankPictureReadsBackTheSame) {
    TLmDIB d;
    d.SetBitCount(4);
    d.SetWidth(5);
    d.SetHeight(-3);
    // Five pixels of 4 bits fill 3 bytes, padded to 4, so byte 4 opens the second row and three
    // rows make the 12 bytes checked below. Entry 15 is the last of the 16 colours, which the 64
    // compared bytes just cover.
    d.InternalDIB->Infos.Bits[4] = 0x12;
    d.InternalDIB->Infos.ColorTable[15] = {1, 2, 3, 0};
    const Bytes file = Save(d);
    TLmDIB e;
    Load(e, file);
    EXPECT_EQ(std::memcmp(&e.InternalDIB->Infos.Header, &d.InternalDIB->Infos.Header, 40), 0);
    EXPECT_EQ(std::memcmp(e.InternalDIB->Infos.ColorTable, d.InternalDIB->Infos.ColorTable, 64), 0);
    EXPECT_EQ(e.InternalDIB->Infos.ImageSize, 12);
    EXPECT_EQ(e.InternalDIB->Infos.Bits[4], 0x12);
    EXPECT_EQ(Save(e), file);
}

TEST(BitmapFile, FilesAreReadAndReplacedWhole) {
    const std::string name =
        (std::filesystem::temp_directory_path() / "lorvandel-file-test.bmp").string();
    TLmDIB d;
    dibtest::Load(d, Small8().File());
    d.SaveToFile(name);
    TLmDIB e;
    e.LoadFromFile(name);
    EXPECT_EQ(Save(e), Small8().File());
    std::remove(name.c_str());
    // With the file gone, loading must fail as an open error, distinct from the errors for bad
    // contents.
    EXPECT_THROW(e.LoadFromFile(name), EFOpenError);
}

TEST(BitmapFile, RunLengthFileWithoutSizesLoadsFromDiskToTheEndOfTheFile) {
    // As the wallpaper takes a .BMP file: from its file, then unpacked for the reduction. Neither
    // biSizeImage nor bfSize (5 of 16 bytes) gives the data's length: the file's end does.
    Info rle8 = Rle8();
    rle8.sizeImage = 0;
    const std::string name =
        (std::filesystem::temp_directory_path() / "lorvandel-rle-sizes.bmp").string();
    {
        // The block closes the file before it is loaded, so that the buffered bytes are on disk by
        // then.
        const Bytes file = rle8.File(54 + 12 + 5);
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    TLmDIB d;
    ASSERT_NO_THROW(d.LoadFromFile(name));
    std::remove(name.c_str());
    // 16 is the whole data: the declared size would have given only 5 bytes, which end before the
    // second row.
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 16);
    ASSERT_NO_THROW(d.SetPixelFormat(lmpf8Bit));
    EXPECT_EQ(*Pixel(d, 0, 4), 2);
    EXPECT_EQ(*Pixel(d, 1, 3), 2);
}

} // namespace
