/*
 * Checks how a TLmDIB behaves as a value: its defaults, what the setters accept, when OnChange
 * fires, and who owns the pixels and the palette. A TLmDIB reaches its picture through
 * InternalDIB, a store with a reference count that Assign shares and that UniqueDIB, or a change
 * through a setter, splits off again. The tests follow this by comparing store pointers, RefCount
 * and sys::LiveFileMapCount(), a global count, so it is read before a step and compared with its
 * value after it. Later tests cover the assertions on a released DIB, the movable TDIBInfos
 * record, registration with TPicture and progress events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DibTestSupport.h"

namespace {

using dibtest::ExpectRaises;

// Counts OnChange calls, so that a test can tell a real change from a call that did nothing. The
// handler holds a pointer to this object, so the Counter must not be moved or destroyed while the
// DIB may still fire.
struct Counter {
    int changes = 0;
    void Watch(TLmDIB& d) {
        d.OnChange = [this](TObject*) { ++changes; };
    }
};

// Goes through InternalDIB on each call, so the result follows a setter that puts another store
// there. A reference kept from before such a setter would not.
const TBitmapInfoHeader& Header(TLmDIB& d) {
    return d.InternalDIB->Infos.Header;
}

TEST(LmDIBModel, NewDIBIsTheDefaultOnePixelPicture) {
    TLmDIB d;
    EXPECT_EQ(d.GetWidth(), 1);
    EXPECT_EQ(d.GetHeight(), 1);
    EXPECT_EQ(d.GetBitCount(), 8);
    EXPECT_EQ(d.GetPaletteSize(), 2);
    EXPECT_FALSE(d.GetEmpty());
    EXPECT_EQ(d.GetClipboardFormat(), 8);
    EXPECT_EQ(d.ConvertMethod, 0);
    EXPECT_EQ(d.BWColor, 0xFFFFFF);
    EXPECT_EQ(d.HalftoneMode, 0);
    const TDIBInfos& i = d.InternalDIB->Infos;
    // One 8-bit pixel needs 1 byte, but rows are padded to a multiple of 4 bytes.
    EXPECT_EQ(i.ImageSize, 4);
    EXPECT_EQ(i.Bits[0], 0);
    EXPECT_EQ(i.Header.biSize, 40u);
    EXPECT_EQ(i.Header.biPlanes, 1);
    EXPECT_EQ(i.Header.biCompression, biRGB);
    // The OR is 0 only if the three sampled colours are 0; entry 255 lies beyond the two colours
    // in use.
    EXPECT_EQ(i.ColorTable[0].rgbRed | i.ColorTable[1].rgbGreen | i.ColorTable[255].rgbBlue, 0);
    EXPECT_EQ(d.InternalDIB->RefCount, 1);
}

TEST(LmDIBModel, DefaultColorCount) {
    // Depths without a default colour table give 0, and so do values that are no depth here, such
    // as 2.
    const int cases[][2] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}, {16, 0}, {0, 0}, {2, 0}};
    for (auto [bits, n] : cases) EXPECT_EQ(DefaultColorCount(bits), n) << bits;
}

TEST(LmDIBModel, InvalidSetterValuesRaiseAndLeaveTheDIBAsItWas) {
    TLmDIB d;
    // A width other than the default 1 shows that a refused value does not reset the picture
    // either.
    d.SetWidth(7);
    Counter c;
    c.Watch(d);
    // The same pointer afterwards means that the setters refuse a value before they replace the
    // store.
    TLmInternalDIB* store = d.InternalDIB;
    const char* width = "TLmDIB.SetWidth: Invalid Width";
    const char* depth = "TLmDIB.SetBitCount: Invalid BitCount";
    ExpectRaises<ELmDIBInvalidDIBPara>([&] { d.SetWidth(0); }, width);
    ExpectRaises<ELmDIBInvalidDIBPara>([&] { d.SetWidth(-3); }, width);
    ExpectRaises<ELmDIBInvalidDIBPara>([&] { d.SetHeight(0); }, "TLmDIB.SetWidth: Invalid Height");
    for (int bits : {16, 32, 0, 2})
        ExpectRaises<ELmDIBInvalidDIBPara>([&] { d.SetBitCount(bits); }, depth);
    EXPECT_EQ(d.InternalDIB, store);
    EXPECT_EQ(d.GetWidth(), 7);
    EXPECT_EQ(c.changes, 0);
}

TEST(LmDIBModel, CreateDIBRefusesBadAndOversizedShapes) {
    // Besides zero and negative values, these cases lie just outside a limit or overflow. Colours
    // may run from 0 to 256, so -1 and 257 fail. INT32_MIN has no positive counterpart in 32 bits.
    // 65536 x 65536 bytes is 2^32, which would wrap to 0 in 32-bit arithmetic and look like a
    // small picture, so the size has to be worked out in a wider type.
    struct Case {
        std::int32_t w, h, bits, colors;
    } cases[] = {
        {0, 1, 8, 0},
        {1, 0, 8, 0},
        {1, 1, 16, 0},
        {1, 1, 8, 257},
        {1, 1, 8, -1},
        {-1, 1, 8, 0},
        {0x7FFFFFFF, 0x7FFFFFFF, 24, 0},
        {1, INT32_MIN, 8, 0},
        {0x7FFFFFFF, 1, 24, 0},
        {65536, 65536, 8, 0},
    };
    for (const Case& k : cases) {
        TLmInternalDIB store;
        // CreateDIB starts from an emptied store, and the count is taken after that, so a mapping
        // left behind by the refused call would show as a difference.
        store.FreeDIB();
        const int maps = sys::LiveFileMapCount();
        ExpectRaises<ELmDIBInvalidDIBPara>([&] { store.CreateDIB(k.w, k.h, k.bits, k.colors); },
                                           "TLmInternalDIB.CreateDIB: Invalid Parameters");
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
    }
}

TEST(LmDIBModel, NegativeHeightMakesATopDownDIBAndTheSameHeightIsNoChange) {
    TLmDIB d;
    Counter c;
    c.Watch(d);
    // The sign gives the row order and the magnitude gives the number of rows: 5 rows of 4 bytes
    // make 20.
    d.SetHeight(-5);
    EXPECT_EQ(d.GetHeight(), 5);
    EXPECT_EQ(Header(d).biHeight, -5);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 20);
    EXPECT_EQ(c.changes, 1);
    TLmInternalDIB* store = d.InternalDIB;
    // GetHeight reports 5 for a stored -5, and 5 is no change against that, so the DIB stays
    // top-down and no event fires.
    d.SetHeight(5);
    EXPECT_EQ(d.InternalDIB, store);
    EXPECT_EQ(Header(d).biHeight, -5);
    EXPECT_EQ(c.changes, 1);
    d.SetWidth(3); // passes the positive height: bottom-up again
    EXPECT_EQ(Header(d).biHeight, 5);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 20);
}

TEST(LmDIBModel, SettersKeepTheShapeButClearPixelsAndColours) {
    TLmDIB d;
    d.SetWidth(5);
    d.SetHeight(3);
    TLmInternalDIB& s = *d.InternalDIB;
    // The table is widened to 256 colours so that the resize below can show two things apart: the
    // colour count survives while the colours themselves go back to 0.
    s.Infos.Header.biClrUsed = 256;
    s.Infos.ColorTable[200] = {1, 2, 3, 0};
    s.Infos.Bits[0] = 9;
    s.Infos.Header.biXPelsPerMeter = 2835;
    d.SetWidth(6);
    // The store is looked up again here, because the setter may have replaced the one that s
    // refers to.
    const TDIBInfos& i = d.InternalDIB->Infos;
    EXPECT_EQ(d.GetPaletteSize(), 256);
    EXPECT_EQ(i.ColorTable[200].rgbGreen, 0);
    EXPECT_EQ(i.Bits[0], 0);
    EXPECT_EQ(i.Header.biXPelsPerMeter, 0);
    EXPECT_EQ(i.ImageSize, 8 * 3);

    // Six pixels take 3 bytes at 4 bits, padded to 4, and 18 bytes at 24 bits, padded to 20. The
    // palette size follows the depth: 16 colours, then none.
    d.SetBitCount(4);
    EXPECT_EQ(d.GetBitCount(), 4);
    EXPECT_EQ(d.GetPaletteSize(), 16);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 4 * 3);
    d.SetBitCount(24);
    EXPECT_EQ(d.GetPaletteSize(), 0);
    EXPECT_EQ(d.InternalDIB->Infos.ImageSize, 20 * 3);
    EXPECT_EQ(d.GetWidth(), 6);
    EXPECT_EQ(d.GetHeight(), 3);
}

TEST(LmDIBModel, SetterWithTheCurrentValueChangesNothing) {
    TLmDIB d;
    Counter c;
    c.Watch(d);
    TLmInternalDIB* store = d.InternalDIB;
    // These are the values a new DIB has, so neither the store nor Modified may be touched. The
    // change to 1 bit below is the first real one.
    d.SetWidth(1);
    d.SetHeight(1);
    d.SetBitCount(8);
    EXPECT_EQ(d.InternalDIB, store);
    EXPECT_EQ(c.changes, 0);
    EXPECT_FALSE(d.Modified);
    d.SetBitCount(1);
    EXPECT_EQ(c.changes, 1);
    EXPECT_TRUE(d.Modified);
}

TEST(LmDIBModel, AssignSharesTheStoreAndCopiesOnWrite) {
    TLmDIB a;
    a.SetWidth(3);
    // Writing straight into the buffer bypasses the setters and fires no event; the value marks
    // the pixels so that the copy can be recognised later.
    a.InternalDIB->Infos.Bits[1] = 42;
    a.BWColor = 0x123456;
    a.ConvertMethod = 1;
    a.HalftoneMode = 2;
    TLmDIB b;
    Counter c;
    c.Watch(b);
    b.Assign(&a);
    EXPECT_EQ(b.InternalDIB, a.InternalDIB);
    EXPECT_EQ(a.InternalDIB->RefCount, 2);
    EXPECT_EQ(b.BWColor, 0x123456);
    EXPECT_EQ(b.ConvertMethod, 1);
    EXPECT_EQ(b.HalftoneMode, 2);
    // Assign brings over the display settings along with the store, but does not report a change
    // to the target's listener.
    EXPECT_EQ(c.changes, 0);

    // A sharer must not change the store in place.
    ExpectRaises<ELmDIBAssert>([&] { b.UpdatePaletteModified(); },
                               "TLmDIB.UpdatePaletteModified RefCount Must be 1");

    // Sharing needed no mapping of its own; the split makes exactly one, and both counts drop back
    // to 1.
    const int maps = sys::LiveFileMapCount();
    b.UniqueDIB();
    EXPECT_EQ(sys::LiveFileMapCount(), maps + 1);
    EXPECT_NE(b.InternalDIB, a.InternalDIB);
    EXPECT_EQ(a.InternalDIB->RefCount, 1);
    EXPECT_EQ(b.InternalDIB->RefCount, 1);
    EXPECT_EQ(b.InternalDIB->Infos.Bits[1], 42);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(c.changes, 0);
    // A write through b that stays invisible in a proves that the buffers are separate, not just
    // the store objects.
    b.InternalDIB->Infos.Bits[1] = 7;
    EXPECT_EQ(a.InternalDIB->Infos.Bits[1], 42);
}

TEST(LmDIBModel, ChangingOneSharerLeavesTheOtherAndEitherMayGoFirst) {
    // On the heap, so that it can be destroyed while c still shares its store.
    auto* a = new TLmDIB;
    // Colour table entries start with blue, so red is the third value, 30. Palette entries start
    // with red, as in the one below.
    a->InternalDIB->Infos.ColorTable[0] = {10, 20, 30, 0};
    TLmDIB b;
    b.Assign(a);
    const sys::TPaletteEntry red = {255, 0, 0, 0};
    // b shares the store with a at this point, so SetPalette has to leave it before it writes
    // colours; otherwise a would turn red too.
    b.SetPalette(sys::CreatePaletteOf(&red, 1));
    EXPECT_EQ(b.GetPaletteSize(), 1);
    EXPECT_EQ(b.InternalDIB->Infos.ColorTable[0].rgbRed, 255);
    EXPECT_EQ(a->GetPaletteSize(), 2);
    EXPECT_EQ(a->InternalDIB->Infos.ColorTable[0].rgbRed, 30);

    TLmDIB c;
    c.Assign(a);
    delete a;
    EXPECT_EQ(c.InternalDIB->RefCount, 1);
    EXPECT_EQ(c.InternalDIB->Infos.ColorTable[0].rgbRed, 30);
    // With a gone, c is the last user and must still be able to change its shape.
    c.SetWidth(4);
    EXPECT_EQ(c.GetWidth(), 4);
}

TEST(LmDIBModel, AssignFromNothingOrItselfAndToAnotherDIB) {
    TLmDIB a;
    a.SetWidth(9);
    Counter c;
    c.Watch(a);
    // Releasing the old store before taking the new one would destroy the picture here, as both
    // are the same store with one user.
    a.Assign(&a);
    EXPECT_EQ(a.GetWidth(), 9);
    EXPECT_EQ(a.InternalDIB->RefCount, 1);
    // Assigning null gives the default picture again, 1 pixel wide with 2 colours, and again
    // without an event.
    a.Assign(nullptr);
    EXPECT_EQ(a.GetWidth(), 1);
    EXPECT_EQ(a.GetPaletteSize(), 2);
    EXPECT_EQ(c.changes, 0);

    TLmDIB target;
    a.SetHeight(4);
    // AssignTo another DIB is that DIB's assignment: sharing.
    target.Assign(&a);
    EXPECT_EQ(target.InternalDIB, a.InternalDIB);
}

TEST(LmDIBModel, DestroyingTheLastUserClosesTheMappingAndDeletesThePalette) {
    const int maps = sys::LiveFileMapCount();
    // Declared outside the block, so that the handle can be tested after both DIBs are gone.
    sys::TPaletteHandle palette;
    {
        TLmDIB a;
        a.SetWidth(2);
        TLmDIB b;
        b.Assign(&a);
        palette = a.GetPalette();
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(b.GetPalette(), palette);           // the shared store's cache serves both
        EXPECT_EQ(sys::LiveFileMapCount(), maps + 1); // one store for both
    }
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
    EXPECT_FALSE(sys::IsLivePalette(palette));
}

TEST(LmDIBModel, PaletteIsCachedAndRebuiltAfterTheTableChanges) {
    TLmDIB d;
    d.InternalDIB->Infos.ColorTable[1] = {3, 2, 1, 0};
    sys::TPaletteHandle p = d.GetPalette();
    EXPECT_EQ(d.GetPalette(), p);
    sys::TPaletteEntry e[256];
    // Up to 256 entries are asked for, and the return value is how many the palette really has,
    // here the 2 colours of the default table.
    ASSERT_EQ(sys::GetPaletteEntriesOf(p, 0, 256, e), 2u);
    EXPECT_EQ(e[1].peRed, 1);
    EXPECT_EQ(e[1].peBlue, 3);
    // The cached palette belongs to the old table, so a change of depth deletes it and p must not
    // be used any more. At 24 bits there are no colours and the result is null.
    d.SetBitCount(4);
    EXPECT_FALSE(sys::IsLivePalette(p));
    sys::TPaletteHandle q = d.GetPalette();
    EXPECT_EQ(sys::GetPaletteEntriesOf(q, 0, 256, e), 16u);
    d.SetBitCount(24);
    EXPECT_EQ(d.GetPalette(), nullptr);
}

TEST(LmDIBModel, HalftoneModesReportTheSharedFixedPalettes) {
    TLmDIB a, b;
    a.HalftoneMode = 1;
    b.HalftoneMode = 1;
    sys::TPaletteHandle p = a.GetPalette();
    EXPECT_EQ(b.GetPalette(), p);
    sys::TPaletteEntry e[256];
    ASSERT_EQ(sys::GetPaletteEntriesOf(p, 0, 256, e), 215u);
    // Red moves the index by 35, green by 5 and blue by 1, so these levels are found at 105 + 25 +
    // 2 = 132.
    const int r = 3, g = 5, bl = 2;
    EXPECT_EQ(e[r * 35 + g * 5 + bl].peRed, 153);
    EXPECT_EQ(e[r * 35 + g * 5 + bl].peGreen, 214);
    EXPECT_EQ(e[r * 35 + g * 5 + bl].peBlue, 128);
    EXPECT_EQ(e[213].peRed, 192);
    b.HalftoneMode = 2;
    ASSERT_EQ(sys::GetPaletteEntriesOf(b.GetPalette(), 0, 256, e), 2u);
    EXPECT_EQ(e[1].peGreen, 255);
    b.HalftoneMode = 3;
    EXPECT_EQ(sys::GetPaletteEntriesOf(b.GetPalette(), 0, 256, e), 2u); // its own again
}

TEST(LmDIBModel, SetPaletteTakesTheColoursAndTheHandleButNotThePixels) {
    TLmDIB d;
    d.SetWidth(4);
    d.InternalDIB->Infos.Bits[2] = 5;
    // Asking for the palette first fills the cache, so that there is an old handle for SetPalette
    // to delete.
    sys::TPaletteHandle old = d.GetPalette();
    sys::TPaletteEntry e[16];
    for (int i = 0; i < 16; ++i) e[i] = {static_cast<std::uint8_t>(i * 10), 1, 2, 0};
    sys::TPaletteHandle p = sys::CreatePaletteOf(e, 16);
    Counter c;
    c.Watch(d);
    d.SetPalette(p);
    EXPECT_EQ(d.GetPaletteSize(), 16);
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[15].rgbRed, 150);
    EXPECT_EQ(d.InternalDIB->Infos.ColorTable[15].rgbBlue, 2);
    EXPECT_EQ(d.InternalDIB->Infos.Bits[2], 5);
    // The DIB takes over the handle itself instead of copying it. It also deletes it when the next
    // palette is set, so a caller must not delete p after this.
    EXPECT_EQ(d.GetPalette(), p);
    EXPECT_FALSE(sys::IsLivePalette(old));
    EXPECT_EQ(c.changes, 1);

    d.SetPalette(nullptr);
    EXPECT_EQ(d.GetPaletteSize(), 0);
    EXPECT_FALSE(sys::IsLivePalette(p));
    EXPECT_EQ(d.GetPalette(), nullptr);
}

TEST(LmDIBModel, SetPaletteRefusesAHandleWithoutEntries) {
    TLmDIB d;
    const sys::TPaletteEntry e = {1, 1, 1, 0};
    sys::TPaletteHandle p = sys::CreatePaletteOf(&e, 1);
    // A deleted handle has no entries to read. The refusal must come before the table is changed,
    // so the DIB keeps its 2 colours.
    sys::DeletePaletteOf(p);
    ExpectRaises<ELmDIBInvalidPalette>([&] { d.SetPalette(p); },
                                       "TLmDIB.SetPalette: Invalid Palette");
    EXPECT_EQ(d.GetPaletteSize(), 2);
}

TEST(LmDIBModel, OperationsOnAReleasedDIBAssertWithTheirOwnTexts) {
    TLmDIB d;
    // Leaves InternalDIB null. The DIB also goes out of scope in this state, so its destructor has
    // to cope with a null store.
    d.ReleaseInternalDIB();
    std::uint16_t f;
    sys::TGlobalHandle h;
    sys::TPaletteHandle p;
    TMemoryStream s;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { d.GetWidth(); }, "TLmDIB.GetWidth: InternalDIB Should not be Nil"},
        {[&] { d.GetHeight(); }, "TLmDIB.GetHeight: InternalDIB Should not be Nil"},
        {[&] { d.SetWidth(2); }, "TLmDIB.SetWidth: InternalDIB Should not be Nil"},
        {[&] { d.SetHeight(2); }, "TLmDIB.SetWidth: InternalDIB Should not be Nil"},
        {[&] { d.GetBitCount(); }, "TLmDIB.GetBitCount: InternalDIB Should not be Nil"},
        {[&] { d.SetBitCount(4); }, "TLmDIB.SetBitCount: InternalDIB Should not be Nil"},
        {[&] { d.GetPaletteSize(); }, "TLmDIB.GetPalette: InternalDIB Should not be Nil"},
        {[&] { d.GetPalette(); }, "TLmDIB.GetPalette: InternalDIB Should not be Nil"},
        {[&] { d.SetPalette(nullptr); }, "TLmDIB.SetPalette: InternalDIB Should not be Nil"},
        {[&] { d.GetEmpty(); }, "TLmDIB.GetEmpty: InternalDIB Should not be Nil"},
        {[&] { d.UniqueDIB(); }, "TLmDIB.UniqueDIB: InternalDIB Should not be Nil"},
        {[&] { d.Assign(nullptr); }, "TLmDIB.Assign: InternalDIB Should not be Nil"},
        {[&] { d.SaveToStream(s); }, "TLmDIB.SaveToStream: InternalDIB Should not be Nil"},
        {[&] { d.SaveToClipboardFormat(f, h, p); },
         "TLmDIB.SaveToClipboardFormat: InternalDIB Should not be Nil"},
        {[&] { d.LoadFromStream(s); }, "TLMDIB.ReleaseInternalDIB: InternalDIB should not be Nil"},
        {[&] { d.ReleaseInternalDIB(); },
         "TLMDIB.ReleaseInternalDIB: InternalDIB should not be Nil"},
    };
    for (const auto& [op, message] : cases) ExpectRaises<ELmDIBAssert>(op, message);
    // The clipboard format does not depend on a store, so this call works even now.
    EXPECT_EQ(d.GetClipboardFormat(), 8);
}

TEST(LmDIBModel, FileMapRefusesSizesItCannotMake) {
    sys::TMapHandle m = 0;
    std::uint8_t* b = nullptr;
    // 2^32 is passed as a 64-bit value; cut to 32 bits it would become 0 and hide the real
    // request.
    for (std::int64_t size : {std::int64_t{0}, std::int64_t{-4}, std::int64_t{1} << 32})
        ExpectRaises<EOutOfResources>([&] { GetFileMap(size, m, b); },
                                      "GetFileMap: Cannot Make File Mapping Object");
    EXPECT_EQ(b, nullptr);
}

TEST(LmDIBModel, RecordsMoveTheirBufferAndViewsOwnNothing) {
    const int maps = sys::LiveFileMapCount();
    {
        TDIBInfos a;
        NewDIBInfosBits(a, 12);
        a.Header.biWidth = 3;
        a.Bits[11] = 9;
        {
            // The view has no FileMap, which is what keeps its destructor from releasing the
            // buffer it points to. It must not outlive the record that owns the buffer.
            const TDIBInfos view = a.View();
            EXPECT_EQ(view.Bits, a.Bits);
            EXPECT_EQ(view.Header.biWidth, 3);
            EXPECT_FALSE(view.FileMap);
        }
        EXPECT_EQ(a.Bits[11], 9); // the view went, the buffer stayed

        // Moving hands over the mapping and empties the source, so the number of mappings stays
        // the same and the buffer is released once.
        TDIBInfos b(std::move(a));
        EXPECT_EQ(a.Bits, nullptr);
        EXPECT_EQ(a.ImageSize, 0);
        EXPECT_EQ(b.ImageSize, 12);
        EXPECT_EQ(b.Bits[11], 9);
        EXPECT_EQ(sys::LiveFileMapCount(), maps + 1);

        // A record given a new buffer lets its old one go.
        NewDIBInfosBits(b, 4);
        EXPECT_EQ(b.Bits[0], 0);
        EXPECT_EQ(sys::LiveFileMapCount(), maps + 1);
        ReleaseDIBInfosBits(b);
        EXPECT_EQ(b.Bits, nullptr);
        EXPECT_EQ(sys::LiveFileMapCount(), maps);
        // This buffer is left in place on purpose: the count after the block shows that the
        // destructor releases it.
        NewDIBInfosBits(b, 8);
    }
    EXPECT_EQ(sys::LiveFileMapCount(), maps);
}

TEST(LmDIBModel, RegisteredForDIBFilesAndClipboardDIBs) {
    // The extension is looked up here in upper case and below in lower case, so case must not
    // matter.
    const TGraphicClass* byExt = TPicture::FileFormatClass("DIB");
    ASSERT_NE(byExt, nullptr);
    EXPECT_EQ(TPicture::FileFormatDescription("dib"), "Device Independent Bitmap");
    EXPECT_EQ(TPicture::FileFormatClass("bmp"), nullptr);
    const TGraphicClass* byFormat = TPicture::ClipboardFormatClass(8);
    ASSERT_NE(byFormat, nullptr);
    auto g = byFormat->Create();
    EXPECT_NE(dynamic_cast<TLmDIB*>(g.get()), nullptr);
}

TEST(LmGraphic, ProgressForwardsToOnProgressOnly) {
    TLmDIB d;
    d.Progress(&d, psRunning, 50, false, TRect{}, "x"); // unassigned: nothing happens
    int calls = 0;
    d.OnProgress = [&](TObject* s, TProgressStage st, std::uint8_t pct, bool redraw, const TRect& r,
                       const std::string& m) {
        // The checks below would pass unnoticed if the handler did not run, so the number of calls
        // is tested as well.
        ++calls;
        EXPECT_EQ(s, &d);
        EXPECT_EQ(st, psEnding);
        EXPECT_EQ(pct, 100);
        EXPECT_TRUE(redraw);
        EXPECT_EQ(r.Right, 3);
        EXPECT_EQ(m, "msg");
    };
    d.Progress(&d, psEnding, 100, true, TRect{0, 0, 3, 4}, "msg");
    EXPECT_EQ(calls, 1);
}

} // namespace
