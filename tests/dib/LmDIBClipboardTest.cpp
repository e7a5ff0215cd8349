/*
 * Passes packed DIB blocks in global memory through the clipboard entry points and checks what is
 * accepted, refused and written. A block is a header, optional bit masks, a colour table and
 * pixels in one piece, built here from an Info or byte by byte. Loading does not take the block
 * over, so the helpers free it themselves, while blocks handed to the clipboard object are not
 * freed here. A refused block must leave the DIB as it was and no file map behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DibTestSupport.h"
#include "toolkit/Clipboard.h"

namespace {

using namespace fixture;
using dibtest::ExpectRaises;
using dibtest::Pixel;

const char* const InvalidData = "TLmDIB.LoadFromClipboardFormat: Invalid Clipboard Data";

// A global block holding `bytes` followed by `slack` zero bytes.
sys::TGlobalHandle BlockOf(const Bytes& bytes, size_t slack = 0) {
    // The block belongs to the caller, who frees it or passes it on to the clipboard. The zeroed
    // allocation is what makes the slack bytes zero.
    sys::TGlobalHandle h = sys::GlobalAllocZeroed(bytes.size() + slack);
    sys::TGlobalLock lock(h);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(lock.Data(), bytes.data(), bytes.size());
    return h;
}

// Copies the whole block by the size the system reports, which can exceed the size asked for;
// callers that compare contents must trim the result first.
Bytes BytesOf(sys::TGlobalHandle h) {
    sys::TGlobalLock lock(h);
    auto* p = static_cast<const std::uint8_t*>(lock.Data());
    return Bytes(p, p + sys::GlobalBlockSize(h));
}

void LoadBlock(TLmDIB& d, const Bytes& bytes, size_t slack = 0) {
    sys::TGlobalHandle h = BlockOf(bytes, slack);
    try {
        // Format 8 is the system's CF_DIB. The block stays ours whether the load succeeds or
        // raises, hence the release on both paths and the rethrow that lets the test see the
        // original exception.
        d.LoadFromClipboardFormat(8, h, nullptr);
    } catch (...) {
        sys::GlobalFreeBlock(h);
        throw;
    }
    sys::GlobalFreeBlock(h);
}

// Five 4-bit pixels need 20 bits, so a row takes 3 bytes padded to 4, and two rows make 8. With 3
// colours used the table is 12 bytes, not 64, and the block is 40 + 12 + 8 = 60.
Info Small4() {
    Info i;
    i.width = 5;
    i.height = 2;
    i.bitCount = 4;
    i.clrUsed = 3;
    i.table = Table(3);
    i.pixels = {0x12, 0x30, 0x20, 0, 0x01, 0x23, 0x10, 0};
    return i;
}

TEST(ClipboardBlock, WrittenBlockIsHeaderTableAndPixels) {
    TLmDIB d;
    LoadBlock(d, Small4().Block());
    std::uint16_t format = 0;
    sys::TGlobalHandle data = nullptr;
    // Starts as a non-null value, so that the null found afterwards proves that the call wrote it.
    sys::TPaletteHandle palette = reinterpret_cast<sys::TPaletteHandle>(1);
    d.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, 8);
    EXPECT_EQ(palette, nullptr);
    ASSERT_NE(data, nullptr);
    Bytes out = BytesOf(data);
    out.resize(40 + 12 + 8); // the system may round the block up
    EXPECT_EQ(out, Small4().Block());
    sys::GlobalFreeBlock(data);
}

TEST(ClipboardBlock, SlackAtTheEndOfTheBlockJoinsThePixelBuffer) {
    TLmDIB d;
    LoadBlock(d, Small4().Block(), 3);
    EXPECT_EQ(d.GetWidth(), 5);
    EXPECT_EQ(d.GetPaletteSize(), 3);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 8 + 3);
    // Byte 1 of the second stored row, 0x23, shows that the extra bytes did not shift the pixels.
    EXPECT_EQ(*Pixel(d, 1, 1), 0x23);
}

TEST(ClipboardBlock, RefusesAnotherFormatOrNoData) {
    TLmDIB d;
    sys::TGlobalHandle h = BlockOf(Small4().Block());
    const char* text = "TLmDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data";
    ExpectRaises<EInvalidGraphic>([&] { d.LoadFromClipboardFormat(2, h, nullptr); }, text);
    ExpectRaises<EInvalidGraphic>([&] { d.LoadFromClipboardFormat(8, nullptr, nullptr); }, text);
    sys::GlobalFreeBlock(h);
}

TEST(ClipboardBlock, RefusesBlocksShorterThanTheirHeaderRunOrOfUnknownShape) {
    // Rows are 4 * 2 = 8 bytes, so three of them need 24 and only 16 are there.
    Info deep;
    deep.width = 4;
    deep.height = 3;
    deep.bitCount = 16;
    deep.pixels.assign(8 * 2, 0); // a row short
    Info depth2 = Small4();
    depth2.bitCount = 2;
    Info v5 = Small4();
    v5.headerSize = 124;
    // Header and table need 40 + 12 = 52 bytes, and the block ends after 48, inside the last
    // colour.
    Bytes cutTable = Small4().Block();
    cutTable.resize(40 + 8);
    Bytes cutHeader = Small4().Block();
    cutHeader.resize(30);
    Bytes core = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3}; // 8 bits: 768 table bytes due
    // At four bytes a colour, 0x40000000 colours come to exactly 2^32 bytes, which is 0 in 32-bit
    // arithmetic. The count must be refused and not pass as an empty table.
    Info manyColours = Small4();
    manyColours.clrUsed = 0x40000000;
    struct Case {
        Bytes block;
        const char* message;
    } cases[] = {
        {Bytes{40, 0}, InvalidData},
        {cutHeader, InvalidData},
        {cutTable, InvalidData},
        {core, InvalidData},
        {manyColours.Block(), InvalidData},
        {v5.Block(), InvalidData},
        {deep.Block(), InvalidData},
        {depth2.Block(), "TLmInternalDIB.LoadFromClipboardFormat: Invalid biBitCount"},
    };
    for (const Case& k : cases) {
        TLmDIB d;
        // Taken once d exists, so that its own default store does not count as a leak.
        const int maps = sys::LiveFileMapCount();
        ExpectRaises<ELmDIBInvalidDIB>([&] { LoadBlock(d, k.block); }, k.message);
        dibtest::ExpectDefault(d);
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
    }
}

TEST(ClipboardBlock, CoreHeaderDeepPictureIsConvertedToo) {
    Bytes b = {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 32, 0};
    // Stored low byte first as EF CD AB 00. Conversion to 24 bits drops the fourth byte, so the
    // second pixel begins at byte 3 of the row.
    Put32(b, 0x00ABCDEF);
    Put32(b, 0x00010203);
    TLmDIB d;
    LoadBlock(d, b);
    EXPECT_EQ(d.GetBitCount(), 24);
    EXPECT_EQ(d.GetPaletteSize(), 0);
    EXPECT_EQ(Pixel(d, 0, 0)[0], 0xEF);
    EXPECT_EQ(Pixel(d, 0, 0)[2], 0xAB);
    EXPECT_EQ(Pixel(d, 0, 3)[1], 0x02);
}

TEST(ClipboardBlock, BitFieldBlockWithColourTable) {
    Info i;
    i.width = 1;
    i.height = 1;
    i.bitCount = 16;
    i.compression = 3;
    i.masks = {0xF800, 0x07E0, 0x001F};
    i.clrUsed = 1;
    i.table = {9, 8, 7, 0};
    i.pixels = {0x1F, 0x00, 0, 0};
    TLmDIB d;
    LoadBlock(d, i.Block());
    // The pixel 0x001F has all five blue bits set, and widening to eight bits shifts them up: 31 *
    // 8 = 248, not 255.
    EXPECT_EQ(Pixel(d, 0, 0)[0], 248);
    // The table follows the three masks. Had the first mask been taken for a colour, red would be
    // 0 here instead of 7.
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[0].rgbRed, 7);
}

TEST(ClipboardBlock, ShortUncompressedPixelsAreRefusedLikeFiles) {
    Info i = Small4();
    // Header and table are whole, but 5 of the 8 pixel bytes are left.
    i.pixels.resize(5);
    TLmDIB d;
    ExpectRaises<ELmDIBInvalidDIB>([&] { LoadBlock(d, i.Block()); },
                                   "TLmInternalDIB.LoadFromStream: Invalid Image Size");
    dibtest::ExpectDefault(d);
}

TEST(ClipboardBlock, AssignFromTheClipboardLoadsItsDIB) {
    TClipboard* cb = Clipboard();
    cb->SetAsHandle(8, BlockOf(Small4().Block()));
    TLmDIB d;
    int changes = 0;
    d.OnChange = [&](TObject*) { ++changes; };
    d.Assign(cb);
    EXPECT_EQ(d.GetWidth(), 5);
    EXPECT_EQ(d.GetBitCount(), 4);
    EXPECT_EQ(changes, 1);
    // The clipboard is closed again: it can be opened and filled anew.
    // Without a DIB on the clipboard the picture stays as it was.
    cb->SetAsHandle(1, BlockOf(Bytes{'x', 0})); // text only
    ExpectRaises<EInvalidGraphic>(
        [&] { d.Assign(cb); },
        "TLmDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data");
    EXPECT_EQ(d.GetWidth(), 5);
    EXPECT_EQ(changes, 1);
    Info other = Small4();
    // Seven 4-bit pixels take 28 bits and still fit a 4-byte row, so the same 8 pixel bytes serve
    // the wider picture.
    other.width = 7;
    cb->SetAsHandle(8, BlockOf(other.Block()));
    d.Assign(cb);
    EXPECT_EQ(d.GetWidth(), 7);
}

} // namespace
