/*
 * Tests the four converters between plain and run-length encoded pixels, at 8 and 4 bits. A test
 * builds a source record over a byte vector, runs one converter into an empty TOut and compares
 * the bytes, the header and the colours, or the exact error. After a failure the destination must
 * still be empty and the count of live file mappings unchanged. Decoding comes first, then
 * encoding, and the round trips at the end join both, the last one through TLmDIB::SetPixelFormat.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibTestSupport.h"
#include "dib/LmDIBConvert.h"

namespace {

using namespace fixture;
using dibtest::ExpectRaises;

using TConverter = void (*)(const TDIBInfos&, TDIBInfos&);

// A source record over a heap block of exactly its data's size, so that the address sanitizer
// sees any read past ImageSize.
struct TSource {
    // Owns the bytes that Infos.Bits points to. Infos gets no mapping of its own, so nothing is
    // released through it, and Data must not be resized while the record is in use.
    Bytes Data;
    TDIBInfos Infos;

    TSource(int bits, std::uint32_t compression, int width, int height, Bytes data)
        : Data(std::move(data)) {
        TBitmapInfoHeader& h = Infos.Header;
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<std::uint16_t>(bits);
        h.biCompression = compression;
        // Uncompressed pictures may leave this field 0, while for RLE data it gives the length of
        // the stream.
        h.biSizeImage = compression == biRGB ? 0 : static_cast<std::uint32_t>(Data.size());
        // This value and the resolution below are markers: the tests look for them in the result
        // to see that the header was carried over.
        h.biClrUsed = 3;
        h.biXPelsPerMeter = 2835;
        // Blue equals the index, so that one sampled entry proves that the table was copied and
        // not shifted.
        for (int k = 0; k < 256; ++k) Infos.ColorTable[k] = {static_cast<std::uint8_t>(k), 1, 2, 0};
        Infos.Bits = Data.data();
        Infos.ImageSize = static_cast<std::int32_t>(Data.size());
    }
};

// A destination record that gives its buffer back.
struct TOut {
    TDIBInfos Infos;
    // Also runs after a refused conversion, when the record has no buffer to give back.
    ~TOut() { ReleaseDIBInfosBits(Infos); }
    // Copies the whole buffer, so row padding takes part in the comparisons.
    Bytes Pixels() const { return Bytes(Infos.Bits, Infos.Bits + Infos.ImageSize); }
};

// Uncompressed rows (memory order, without padding) laid out with their stride; the padding
// bytes are `pad`, so that tests see whether it leaks into the result.
Bytes Padded(int bits, int width, const std::vector<Bytes>& rows, std::uint8_t pad = 0) {
    // At 8 bits a width of 5 gives a stride of 8, at 4 bits a width of 7 gives 4. A row passed in
    // must not be longer than this.
    const auto stride = static_cast<size_t>(RowStride(width, bits));
    Bytes out;
    for (const Bytes& r : rows) {
        // The row starts out full of pad and its pixels are copied over the front, so an empty row
        // in the list comes out as a whole stride of pad.
        Bytes row(stride, pad);
        std::copy(r.begin(), r.end(), row.begin());
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

TSource Rle8(int width, int height, Bytes stream) {
    return TSource(8, biRLE8, width, height, std::move(stream));
}
TSource Rle4(int width, int height, Bytes stream) {
    return TSource(4, biRLE4, width, height, std::move(stream));
}

TEST(RLECodecs, WrongSourcesAreRefusedBeforeAnythingIsMade) {
    // Each case has a wrong depth or a wrong compression for its converter, including RLE data of
    // the other depth and data that is already in the target form.
    struct Case {
        TConverter convert;
        int bits;
        std::uint32_t compression;
        const char* name;
    } cases[] = {
        {Convert8BitRLETo8BitRGB, 8, biRGB, "Convert8BitRLETo8BitRGB"},
        {Convert8BitRLETo8BitRGB, 4, biRLE8, "Convert8BitRLETo8BitRGB"},
        {Convert4BitRLETo4BitRGB, 4, biRGB, "Convert4BitRLETo4BitRGB"},
        {Convert4BitRLETo4BitRGB, 4, biRLE8, "Convert4BitRLETo4BitRGB"},
        {Convert4BitRLETo4BitRGB, 8, biRLE4, "Convert4BitRLETo4BitRGB"},
        {Convert8BitRGBTo8BitRLE, 8, biRLE8, "Convert8BitRGBTo8BitRLE"},
        {Convert8BitRGBTo8BitRLE, 24, biRGB, "Convert8BitRGBTo8BitRLE"},
        {Convert4BitRGBTo4BitRLE, 4, biRLE4, "Convert4BitRGBTo4BitRLE"},
        {Convert4BitRGBTo4BitRLE, 1, biRGB, "Convert4BitRGBTo4BitRLE"},
    };
    for (const Case& k : cases) {
        TSource src(k.bits, k.compression, 8, 2, Bytes(32, 0));
        const int maps = sys::LiveFileMapCount();
        // A fresh record per case: a null Bits afterwards then proves that the refusal came before
        // a buffer was attached.
        TOut out;
        ExpectRaises<ELmDIBBadDIBType>([&] { k.convert(src.Infos, out.Infos); },
                                       std::string(k.name) +
                                           ": Invalid Bitcount & Compression Combination");
        EXPECT_EQ(out.Infos.Bits, nullptr) << k.name;
        EXPECT_EQ(sys::LiveFileMapCount(), maps) << k.name;
    }
}

// ---- decoding -----------------------------------------------------------------------------------

TEST(RLEDecode, EightBitRunsLiteralsDeltasAndHeader) {
    // 5 x 3, top-down: the decoder keeps memory order and the sign of biHeight.
    TSource src = Rle8(5, -3,
                       {2, 9,             // row 0: 9 9
                        0, 3, 4, 5, 6, 0, // literal of 3 plus pad
                        0, 0,             // end of line
                        0, 2, 3, 1,       // move to column 3 of row 2
                        2, 8,             // 8 8
                        0, 1});
    TOut out;
    Convert8BitRLETo8BitRGB(src.Infos, out.Infos);
    // The literal fills columns 2 to 4 of row 0. The move counts from column 0 of row 1 and lands
    // at column 3 of row 2, so row 1 and the first three columns of row 2 are skipped and must
    // read 0. With a stride of 8 the three rows take 24 bytes.
    EXPECT_EQ(out.Pixels(), Padded(8, 5, {{9, 9, 4, 5, 6}, {}, {0, 0, 0, 8, 8}}));
    const TBitmapInfoHeader& h = out.Infos.Header;
    EXPECT_EQ(out.Infos.ImageSize, 24);
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, biRGB);
    // The source had the length of its stream here; decoded pixels are uncompressed, so the field
    // goes back to 0.
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biClrUsed, 3u);
    EXPECT_EQ(h.biXPelsPerMeter, 2835);
    EXPECT_EQ(out.Infos.ColorTable[200].rgbBlue, 200);
}

TEST(RLEDecode, FourBitNibblesAtEvenAndOddColumns) {
    // Width 7: a run may fill the padding nibble at column 7.
    TSource src = Rle4(7, 2, {3, 0xAB,             // A B A
                              0, 3,    0xCD, 0xE0, // C D E at an odd column (2 data bytes, no pad)
                              1, 0xF5,             // F
                              0, 0,                // next row
                              0, 2,    1,    0,    // skip column 0
                              4, 0x12,             // 1 2 1 2 from an odd column
                              0, 3,    0x34, 0x50, // 3 4 5, the last in the padding nibble
                              0, 1});
    TOut out;
    Convert4BitRLETo4BitRGB(src.Infos, out.Infos);
    // Row 0 holds A B A C D E F and a zero nibble, since C starts in the low half of the second
    // byte. Row 1 holds 0, then 1 2 1 2 in columns 1 to 4 and 3 4 5 in columns 5 to 7. From an odd
    // column the source nibbles have to be shifted by half a byte, and the neighbour in the shared
    // byte must survive.
    EXPECT_EQ(out.Pixels(), (Bytes{0xAB, 0xAC, 0xDE, 0xF0, 0x01, 0x21, 0x23, 0x45}));
    EXPECT_EQ(out.Infos.Header.biCompression, biRGB);
    EXPECT_EQ(out.Infos.Header.biBitCount, 4);
}

TEST(RLEDecode, FourBitOddLiteralsReadOnlyTheirNibbles) {
    // A 5-pixel literal has 3 data bytes and a pad byte; only the high nibble of the third
    // byte is a pixel, at an even and at an odd start.
    TSource src = Rle4(12, 2, {0, 5, 0x12, 0x34, 0x5F, 0, 0,    0, //
                               0, 2, 1,    0,    0,    5, 0x67, 0x89, 0xAF, 0, 0, 1});
    TOut out;
    Convert4BitRLETo4BitRGB(src.Infos, out.Infos);
    // The low nibbles F of the two third bytes must not show up. In row 0 the 5 is followed by 0,
    // and in row 1 the pixels 6 7 8 9 A start at column 1 and end in a low nibble. A width of 12
    // takes 6 bytes, padded to 8.
    EXPECT_EQ(out.Pixels(), (Bytes{0x12, 0x34, 0x50, 0, 0, 0, 0, 0, //
                                   0x06, 0x78, 0x9A, 0, 0, 0, 0, 0}));
}

TEST(RLEDecode, MalformedDataIsRefusedAndReleasesTheBuffer) {
    const std::string d8 = "Convert8BitRLETo8BitRGB: ", d4 = "Convert4BitRLETo4BitRGB: ";
    const std::string end8 = d8 + "Unexpected End of RLE Data",
                      end4 = d4 + "Unexpected End of RLE Data";
    // Messages 1 to 4 belong to 8 bits and 5 to 8 repeat them for 4 bits: an end of line too many,
    // a move outside the picture, a literal that does not fit, a run that does not fit. For
    // example, a move to column 2 followed by a literal of 3 would end at 5, past the width of 4.
    // Runs and literals are also refused in row 2, because the picture has rows 0 and 1.
    struct Case {
        int bits; // 8: 4 x 2, 4: 3 x 2 (W' = 4)
        Bytes stream;
        std::string message;
    } cases[] = {
        {8, {0, 0, 0, 0, 0, 0}, d8 + "Bad RLE Data 1"},
        {8, {0, 2, 5, 0}, d8 + "Bad RLE Data 2"},
        {8, {0, 2, 0, 3}, d8 + "Bad RLE Data 2"},
        {8, {0, 2, 255, 255}, d8 + "Bad RLE Data 2"},
        {8, {0, 2, 2, 0, 0, 3, 1, 2, 3, 0}, d8 + "Bad RLE Data 3"},
        {8, {0, 2, 4, 0, 0, 3, 1, 2, 3, 0}, d8 + "Bad RLE Data 3"},
        {8, {0, 0, 0, 0, 0, 3, 1, 2, 3, 0}, d8 + "Bad RLE Data 3"},
        {8, {5, 1}, d8 + "Bad RLE Data 4"},
        {8, {0, 2, 4, 0, 1, 7}, d8 + "Bad RLE Data 4"},
        {8, {0, 2, 0, 2, 1, 7}, d8 + "Bad RLE Data 4"},
        {4, {0, 0, 0, 0, 0, 0}, d4 + "Bad RLE Data 5"},
        {4, {0, 2, 5, 0}, d4 + "Bad RLE Data 6"},
        {4, {0, 2, 0, 3}, d4 + "Bad RLE Data 6"},
        {4, {0, 2, 2, 0, 0, 3, 0x12, 0x30}, d4 + "Bad RLE Data 7"},
        {4, {0, 2, 4, 0, 0, 3, 0x12, 0x30}, d4 + "Bad RLE Data 7"},
        {4, {5, 0x11}, d4 + "Bad RLE Data 8"},
        {4, {0, 2, 4, 0, 1, 0x11}, d4 + "Bad RLE Data 8"},
        {4, {0, 0, 0, 0, 1, 0x11}, d4 + "Bad RLE Data 8"},
        // Data that stops inside a code.
        {8, {1}, end8},
        {8, {2, 7, 0}, end8},
        {8, {0, 2}, end8},
        {8, {0, 2, 1}, end8},
        {8, {0, 4, 1, 2, 3}, end8},
        {4, {0}, end4},
        {4, {0, 2, 1}, end4},
        {4, {0, 4, 0x12}, end4},
        {4, {0, 3, 0x12}, end4},
    };
    for (const Case& k : cases) {
        TSource src = k.bits == 8 ? Rle8(4, 2, k.stream) : Rle4(3, 2, k.stream);
        const int maps = sys::LiveFileMapCount();
        TOut out;
        ExpectRaises<ELmDIBInvalidDIB>(
            [&] {
                (k.bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB)(src.Infos,
                                                                                  out.Infos);
            },
            k.message);
        // An error in the middle of the stream must leave neither a pointer in the record nor a
        // live mapping.
        EXPECT_EQ(out.Infos.Bits, nullptr) << k.message;
        EXPECT_EQ(sys::LiveFileMapCount(), maps) << k.message;
    }
}

TEST(RLEDecode, LimitsThatAreStillInside) {
    // The counterpart to the malformed cases: column W and row H are valid positions as long as no
    // pixel is drawn there. At 4 bits a width of 3 is rounded up to 4, because the fourth nibble
    // exists in the row's last byte. The literal 3 4 5 from column 1 therefore fits and gives
    // 0x03, 0x45.
    struct Case {
        int bits; // as above: 8 bits 4 x 2, 4 bits 3 x 2
        Bytes stream;
        Bytes pixels;
    } cases[] = {
        // End of line after the last row, then end of bitmap.
        {8, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, {1, 1, 1, 1, 2, 2, 2, 2}},
        // A move to exactly column W, then on to the next row.
        {8, {0, 2, 4, 0, 0, 0, 1, 3, 0, 1}, {0, 0, 0, 0, 3, 0, 0, 0}},
        // A move to row H ends the picture; pixels skipped keep index 0.
        {8, {1, 5, 0, 2, 2, 2, 0, 1}, {5, 0, 0, 0, 0, 0, 0, 0}},
        // 4 bits: a run and a literal may reach W' = 4.
        {4,
         {4, 0x12, 0, 0, 0, 2, 1, 0, 0, 3, 0x34, 0x50, 0, 1},
         {0x12, 0x12, 0, 0, 0x03, 0x45, 0, 0}},
        {4, {0, 2, 4, 0, 0, 0, 1, 0x70, 0, 0, 0, 1}, {0, 0, 0, 0, 0x70, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        TSource src = k.bits == 8 ? Rle8(4, 2, k.stream) : Rle4(3, 2, k.stream);
        TOut out;
        (k.bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB)(src.Infos, out.Infos);
        EXPECT_EQ(out.Pixels(), k.pixels);
    }
}

TEST(RLEDecode, DataEndingBetweenCodesEndsThePicture) {
    // A stream that stops after a complete code counts as finished, just as if an end of bitmap
    // followed, and pixels not reached stay 0. This is what separates it from data that stops
    // inside a code, which raises an error. A missing pad byte after a literal does not count as
    // stopping inside.
    struct Case {
        int bits;
        Bytes stream;
        Bytes pixels; // 8 bits 4 x 2, 4 bits 3 x 2
    } cases[] = {
        {8, {}, Bytes(8, 0)},
        {8, {2, 7}, {7, 7, 0, 0, 0, 0, 0, 0}},
        {8, {1, 7, 0, 0}, {7, 0, 0, 0, 0, 0, 0, 0}},
        // A literal whose pad byte would be the last byte of the data.
        {8, {0, 3, 4, 5, 6}, {4, 5, 6, 0, 0, 0, 0, 0}},
        {4, {0, 3, 0x12, 0x30}, {0x12, 0x30, 0, 0, 0, 0, 0, 0}},
        {4, {0, 2, 1, 1, 2, 0x89}, {0, 0, 0, 0, 0x08, 0x90, 0, 0}},
    };
    for (const Case& k : cases) {
        TSource src = k.bits == 8 ? Rle8(4, 2, k.stream) : Rle4(3, 2, k.stream);
        TOut out;
        (k.bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB)(src.Infos, out.Infos);
        EXPECT_EQ(out.Pixels(), k.pixels);
    }
    // A 5-pixel 4-bit literal: 3 data bytes and a pad byte that may be missing at the end.
    TSource five = Rle4(5, 1, {0, 5, 0x12, 0x34, 0x50});
    TOut out;
    Convert4BitRLETo4BitRGB(five.Infos, out.Infos);
    EXPECT_EQ(out.Pixels(), (Bytes{0x12, 0x34, 0x50, 0}));
}

TEST(RLEDecode, BytesPastImageSizeAreNotData) {
    // The buffer is larger than ImageSize (as a page-rounded mapping would be).
    TSource src = Rle8(4, 1, {2, 7, 3, 9, 0, 1});
    // Just the run {2, 7} is left as data. The bytes behind it form a valid run of 9s, so reading
    // on would show up in the pixels.
    src.Infos.ImageSize = 2;
    TOut out;
    Convert8BitRLETo8BitRGB(src.Infos, out.Infos);
    EXPECT_EQ(out.Pixels(), (Bytes{7, 7, 0, 0}));

    // Now the count 3 is inside the data but its colour is not, so the decoder must stop with an
    // error although the byte exists in memory.
    src.Infos.ImageSize = 3;
    TOut cut;
    ExpectRaises<ELmDIBInvalidDIB>([&] { Convert8BitRLETo8BitRGB(src.Infos, cut.Infos); },
                                   "Convert8BitRLETo8BitRGB: Unexpected End of RLE Data");
}

TEST(RLEDecode, PictureTooLargeToHoldIsRefusedByTheAllocation) {
    // Rows of about 2^31 bytes times as many rows is close to 2^62, so the size must be computed
    // in 64 bits for the allocation to see it and refuse.
    TSource src = Rle8(0x7FFFFFFF, 0x7FFFFFFF, {0, 1});
    const int maps = sys::LiveFileMapCount();
    TOut out;
    EXPECT_THROW(Convert8BitRLETo8BitRGB(src.Infos, out.Infos), EOutOfResources);
    // A row of this width takes 2^30 bytes at 4 bits, and two rows make 2^31, one more than a
    // signed 32-bit size can hold. The negative height must be counted by its magnitude.
    TSource four = Rle4(0x7FFFFFFF, -2, {0, 1});
    EXPECT_THROW(Convert4BitRLETo4BitRGB(four.Infos, out.Infos), EOutOfResources);
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

// ---- encoding -----------------------------------------------------------------------------------

struct TEncodeCase {
    const char* what;
    int bits, width, height; // height < 0: top-down
    std::vector<Bytes> rows; // memory order, unpadded
    Bytes stream;
};

// The parentheses matter: with braces this would be a list of two bytes, not n copies of v.
Bytes Repeat(int n, std::uint8_t v) {
    return Bytes(static_cast<size_t>(n), v);
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}
// Values wrap after 255, so Count(0, 260) ends in 255, 0, 1, 2, 3. Neighbours still differ, so no
// run appears at the wrap.
Bytes Count(int from, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(from + i));
    return b;
}

TEST(RLEEncode, RowsComeOutAsTheirRunsAndLiterals) {
    // A row is closed by an end of line, the last one too, and the end of bitmap comes after that.
    const Bytes eol = {0, 0}, eob = {0, 1};
    // The output may be as large as the source pixels but no larger: the case A B B C has 2 rows
    // of 8 bytes and a stream of 16. Single pixels and pairs come out as short runs, because a
    // literal count of 1 or 2 would be read as end of bitmap or a move. A run holds at most 255
    // pixels, so 300 becomes 255 + 45. At 4 bits whole bytes are counted, so the limit is 127
    // bytes or 254 pixels, and 150 bytes become 254 + 46. Literals with an odd number of bytes get
    // a pad byte.
    const TEncodeCase cases[] = {
        {"300 equal", 8, 300, 1, {Repeat(300, 7)}, {255, 7, 45, 7, 0, 0, 0, 1}},
        // Each of these fills the room exactly: the second row is what makes room for the first.
        {"A B B C",
         8,
         8,
         2,
         {{1, 2, 2, 3, 5, 5, 5, 5}, Repeat(8, 5)},
         {1, 1, 2, 2, 1, 3, 4, 5, 0, 0, 8, 5, 0, 0, 0, 1}},
        {"six different",
         8,
         6,
         2,
         {{1, 2, 3, 4, 5, 6}, Repeat(6, 9)},
         {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 6, 9, 0, 0, 0, 1}},
        {"five different",
         8,
         5,
         2,
         {{1, 2, 3, 4, 5}, Repeat(5, 9)},
         {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 5, 9, 0, 0, 0, 1}},
        {"top-down: bottom row first",
         8,
         5,
         -2,
         {Repeat(5, 1), Repeat(5, 2)},
         {5, 2, 0, 0, 5, 1, 0, 0, 0, 1}},
        {"literal of 255, then the rest",
         8,
         260,
         2,
         {Count(0, 260), Repeat(260, 4)},
         Join({{0, 255},
               Count(0, 255),
               {0},
               {0, 5, 255, 0, 1, 2, 3, 0},
               eol,
               {255, 4, 5, 4},
               eol,
               eob})},
        {"a literal ends where a run begins",
         8,
         8,
         2,
         {{1, 2, 3, 3, 3, 3, 3, 3}, Repeat(8, 3)},
         {1, 1, 1, 2, 6, 3, 0, 0, 8, 3, 0, 0, 0, 1}},
        // 4 bits: pairs of pixels; counts are pixels, clipped to the row.
        {"4-bit: 5 equal pixels end an odd row",
         4,
         13,
         2,
         {{0xBB, 0xBB, 0xBB, 0xBB, 0xAA, 0xAA, 0xA0}, {0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xB0}},
         {8, 0xBB, 4, 0xAA, 1, 0xA0, 0, 0, 12, 0xBB, 1, 0xB0, 0, 0, 0, 1}},
        {"4-bit: 6 equal pixels end an even row",
         4,
         14,
         1,
         {{0xBB, 0xBB, 0xBB, 0xBB, 0xAA, 0xAA, 0xAA}},
         {8, 0xBB, 6, 0xAA, 0, 0, 0, 1}},
        {"4-bit: 9 equal pixels",
         4,
         9,
         1,
         {{0x77, 0x77, 0x77, 0x77, 0x70}},
         {8, 0x77, 1, 0x70, 0, 0, 0, 1}},
        {"4-bit: literal clipped to an odd row",
         4,
         11,
         3,
         {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xB0},
          {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xC0},
          {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xC0}},
         {0, 11,   0x12, 0x34, 0x56, 0x78, 0x9A, 0xB0, 0, 0, 10, 0xCC,
          1, 0xC0, 0,    0,    10,   0xCC, 1,    0xC0, 0, 0, 0,  1}},
        {"4-bit: runs of 127 bytes",
         4,
         300,
         1,
         {Repeat(150, 0x33)},
         {254, 0x33, 46, 0x33, 0, 0, 0, 1}},
        {"4-bit: literals of 127 bytes",
         4,
         300,
         2,
         {Count(0, 150), Repeat(150, 0x44)},
         Join({{0, 254},
               Count(0, 127),
               {0},
               {0, 46},
               Count(127, 23),
               {0},
               eol,
               {254, 0x44, 46, 0x44},
               eol,
               eob})},
    };
    for (const TEncodeCase& k : cases) {
        // Non-zero padding: it must not take part (beyond a 4-bit row's last nibble).
        TSource src(k.bits, biRGB, k.width, k.height, Padded(k.bits, k.width, k.rows, 0xEE));
        TOut out;
        (k.bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE)(src.Infos, out.Infos);
        EXPECT_EQ(out.Pixels(), k.stream) << k.what;
        const TBitmapInfoHeader& h = out.Infos.Header;
        // The stream is written from the bottom row up, so the height is positive in the result,
        // even for a top-down source.
        EXPECT_EQ(h.biHeight, k.height < 0 ? -k.height : k.height) << k.what;
        EXPECT_EQ(h.biCompression, k.bits == 8 ? biRLE8 : biRLE4) << k.what;
        EXPECT_EQ(h.biBitCount, k.bits) << k.what;
        // Both sizes must give the bytes really used and not the room that was set aside.
        EXPECT_EQ(h.biSizeImage, k.stream.size()) << k.what;
        EXPECT_EQ(out.Infos.ImageSize, static_cast<std::int32_t>(k.stream.size())) << k.what;
        EXPECT_EQ(h.biClrUsed, 3u) << k.what;
        EXPECT_EQ(out.Infos.ColorTable[77].rgbBlue, 77) << k.what;
    }
}

TEST(RLEEncode, WhatDoesNotFitFailsAndLeavesNothingBehind) {
    Bytes noise;
    // Neighbouring bytes differ by 37 or 38 modulo 256, so no two are equal and there is nothing
    // to pack. Literals then cost more than the pixels: a row of 64 bytes needs 2 bytes in front
    // and 2 for the end of line.
    for (int i = 0; i < 64 * 4; ++i) noise.push_back(static_cast<std::uint8_t>(i * 37 + (i >> 3)));
    // Small pictures fail although they have one colour, since the codes outweigh the pixels. At 4
    // x 3 a row takes a run and an end of line, 4 bytes, so three rows fill the 12 bytes and leave
    // no room for the end of bitmap. The 1 x 1 picture needs 6 bytes and has 4.
    struct Case {
        const char* what;
        int bits, width, height;
        Bytes pixels; // padded
    } cases[] = {
        {"8-bit 1 x 1", 8, 1, 1, {5, 0, 0, 0}},
        {"8-bit 4 x 3 of one colour", 8, 4, 3, Bytes(12, 5)},
        {"4-bit 8 x 2 of one colour", 4, 8, 2, Bytes(8, 0x55)},
        {"8-bit noise", 8, 64, 4, noise},
        {"4-bit noise", 4, 128, 4, noise},
        // One row that needs its room for a literal: 2 + 5 + pad + 6 > 8.
        {"8-bit five different in one row", 8, 5, 1, {1, 2, 3, 4, 5, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        TSource src(k.bits, biRGB, k.width, k.height, k.pixels);
        const int maps = sys::LiveFileMapCount();
        TOut out;
        const std::string name =
            k.bits == 8 ? "Convert8BitRGBTo8BitRLE" : "Convert4BitRGBTo4BitRLE";
        ExpectRaises<ELmDIBCompressionFailed>(
            [&] {
                (k.bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE)(src.Infos,
                                                                                  out.Infos);
            },
            name + ": Compression Failed");
        EXPECT_EQ(out.Infos.Bits, nullptr) << k.what;
        EXPECT_EQ(sys::LiveFileMapCount(), maps) << k.what;
    }
}

TEST(RLEEncode, SourceShorterThanItsRowsIsAMisuse) {
    // Two rows of 8 bytes need 16, and the buffer has 15. The encoder checks this against
    // ImageSize before it trusts the width and height.
    TSource src(8, biRGB, 8, 2, Bytes(15, 1));
    TOut out;
    ExpectRaises<ELmDIBAssert>([&] { Convert8BitRGBTo8BitRLE(src.Infos, out.Infos); },
                               "Convert8BitRGBTo8BitRLE: Pixel Buffer Too Small");
}

// ---- both ways --------------------------------------------------------------------------------

// Pixels with runs of many lengths and stretches of noise, mostly compressible.
std::vector<Bytes> MixedRows(int bits, int width, int height, unsigned seed) {
    // An odd 4-bit width needs one more byte, of which the high nibble alone is a pixel.
    const int bytes = bits == 8 ? width : (width + 1) / 2;
    std::vector<Bytes> rows;
    unsigned s = seed;
    // A linear congruential generator with a fixed seed, so a failure can be repeated. The comma
    // steps the state first and then returns its upper bits, as the low bits of such a generator
    // repeat after a short period. Unsigned overflow wraps and is intended.
    auto next = [&s] { return s = s * 1103515245u + 12345u, s >> 16; };
    for (int y = 0; y < height; ++y) {
        Bytes r;
        while (static_cast<int>(r.size()) < bytes) {
            // One kind in four is a stretch of 1 to 6 random bytes, the others are runs of 1 to
            // 300 equal bytes. Runs above the limit of one code make the encoder split them, and
            // the row end cuts off whatever is too long.
            const unsigned kind = next() % 4;
            const int n = static_cast<int>(kind == 0 ? next() % 6 + 1 : next() % 300 + 1);
            const auto v = static_cast<std::uint8_t>(next());
            for (int i = 0; i < n && static_cast<int>(r.size()) < bytes; ++i)
                r.push_back(kind == 0 ? static_cast<std::uint8_t>(next()) : v);
        }
        // With the padding nibble set, a converter that let it through would be caught when the
        // decoded pixels are compared.
        if (bits == 4 && width % 2) r.back() |= 0x0F; // a set padding nibble
        rows.push_back(r);
    }
    return rows;
}

TEST(RLERoundTrip, DecodingWhatWasEncodedGivesThePixelsBack) {
    // Both depths appear with odd and even widths and with a top-down height. The widths of 1001
    // are long enough for runs and literals that need more than one code.
    struct Case {
        int bits, width, height;
    } cases[] = {{8, 640, 40},  {8, 333, -37}, {8, 5, 9},    {4, 640, 40},
                 {4, 333, -37}, {4, 25, 7},    {4, 1001, 3}, {8, 1001, 3}};
    unsigned seed = 1;
    for (const Case& k : cases) {
        const int rows = k.height < 0 ? -k.height : k.height;
        // A new seed per case gives each picture its own pattern while the whole test stays
        // repeatable.
        const std::vector<Bytes> pixels = MixedRows(k.bits, k.width, rows, seed++);
        TSource src(k.bits, biRGB, k.width, k.height, Padded(k.bits, k.width, pixels, 0xEE));
        SCOPED_TRACE(std::to_string(k.bits) + " bits, " + std::to_string(k.width) + " x " +
                     std::to_string(k.height));
        TOut packed, unpacked;
        // An ASSERT and not an EXPECT: if the encoder failed, packed would be empty and decoding
        // it would tell nothing.
        ASSERT_NO_THROW((k.bits == 8 ? Convert8BitRGBTo8BitRLE
                                     : Convert4BitRGBTo4BitRLE)(src.Infos, packed.Infos));
        EXPECT_LT(packed.Infos.ImageSize, src.Infos.ImageSize);
        (k.bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB)(packed.Infos,
                                                                          unpacked.Infos);
        // The result is bottom-up, so a top-down source comes back upside down; the padding,
        // also an odd 4-bit row's last nibble, comes back as 0.
        std::vector<Bytes> expected = pixels;
        if (k.height < 0) std::reverse(expected.begin(), expected.end());
        if (k.bits == 4 && k.width % 2)
            for (Bytes& r : expected) r.back() &= 0xF0;
        // Padded fills with 0 here although the source was padded with 0xEE, so the source's
        // padding must be lost on the way.
        EXPECT_EQ(unpacked.Pixels(), Padded(k.bits, k.width, expected));
        EXPECT_EQ(unpacked.Infos.Header.biHeight, rows);
    }
}

TEST(RLERoundTrip, ThroughThePixelFormatOfADIB) {
    TLmDIB d;
    d.SetWidth(64);
    d.SetHeight(16);
    // Valid up to the first SetPixelFormat, which may put another store behind the DIB; that is
    // why the result is read through a new reference below.
    TDIBInfos& i = d.InternalDIB->Infos;
    const std::vector<Bytes> rows = MixedRows(8, 64, 16, 99);
    // A width of 64 is a multiple of 4, so there is no padding and the 1024 bytes fill the buffer
    // exactly. The height is positive, so the rows come back in the same order.
    const Bytes pixels = Padded(8, 64, rows);
    std::copy(pixels.begin(), pixels.end(), i.Bits);
    const int maps = sys::LiveFileMapCount();
    d.SetPixelFormat(lmpf8BitRLE);
    EXPECT_EQ(d.GetPixelFormat(), lmpf8BitRLE);
    d.SetPixelFormat(lmpf8Bit);
    const TDIBInfos& back = d.InternalDIB->Infos;
    EXPECT_EQ(Bytes(back.Bits, back.Bits + back.ImageSize), pixels);
    // Each conversion has to let go of the store it replaces, or the count would have grown.
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

} // namespace
