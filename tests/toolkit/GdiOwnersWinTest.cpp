// Scoped GDI owners: objects are deleted once, and a device context gets its old state back when
// the scope ends, also when it ends by an exception.
#include <gtest/gtest.h>

#include <stdexcept>

#include "toolkit/GdiOwners_win.h"

namespace {

// GetObjectType gives 0 for a handle that is no longer valid. Handle values can be reused, so ask
// before creating further objects.
bool IsLive(HGDIOBJ Object) {
    return GetObjectType(Object) != 0;
}

TEST(GdiOwners, ObjectIsDeletedOnceByItsLastOwner) {
    HBRUSH raw = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(raw);
    {
        TGdiBrush first(raw);
        TGdiBrush second(std::move(first));
        // The moved-from owner must hold null, or both destructors would delete the same brush at
        // the end of the scope.
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_TRUE(IsLive(raw));
        second.Reset(second.Get()); // the same handle stays
        EXPECT_TRUE(IsLive(raw));
    }
    EXPECT_FALSE(IsLive(raw));

    TGdiBrush kept(CreateSolidBrush(RGB(4, 5, 6)));
    // Release gives up ownership without deleting, so the test has to delete the brush itself.
    HBRUSH released = kept.Release();
    EXPECT_TRUE(IsLive(released));
    DeleteObject(released);
}

TEST(GdiOwners, SelectionsAndStretchModeAreRestoredOnEveryExit) {
    TMemoryDC dc(nullptr);
    ASSERT_TRUE(dc.Get());
    // Declared after the DC and so destroyed before it: the bitmap must be out of the DC again by
    // then, which the selection's restore sees to.
    TGdiBitmap bitmap(CreateCompatibleBitmap(dc.Get(), 4, 4));
    TGdiPalette palette;
    {
        LOGPALETTE lp{0x300, 1, {{10, 20, 30, 0}}};
        palette.Reset(CreatePalette(&lp));
    }
    ASSERT_TRUE(bitmap && palette);
    const HGDIOBJ oldBitmap = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    const HGDIOBJ oldPalette = GetCurrentObject(dc.Get(), OBJ_PAL);
    const int oldMode = GetStretchBltMode(dc.Get());
    // Picks a mode that surely differs from the current one; otherwise the check after the scope
    // would pass even if nothing were restored.
    const int otherMode = oldMode == HALFTONE ? COLORONCOLOR : HALFTONE;

    // The checks inside prove that all three changes took effect. The exception then unwinds the
    // guards in reverse order, and the old state is compared outside.
    EXPECT_THROW(
        {
            TSelectObject selectedBitmap(dc.Get(), bitmap);
            TSelectPalette selectedPalette(dc.Get(), palette);
            TStretchMode mode(dc.Get(), otherMode);
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PAL), palette.Get());
            EXPECT_EQ(GetStretchBltMode(dc.Get()), otherMode);
            throw std::runtime_error("leave the scope");
        },
        std::runtime_error);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), oldBitmap);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PAL), oldPalette);
    EXPECT_EQ(GetStretchBltMode(dc.Get()), oldMode);

    { // null objects select nothing and restore nothing
        TSelectObject none(dc.Get(), nullptr);
        TSelectPalette noPalette(dc.Get(), nullptr);
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), oldBitmap);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PAL), oldPalette);
}

TEST(GdiOwners, MemoryDCIsDeletedByItsLastOwner) {
    TMemoryDC first(nullptr);
    HDC raw = first.Get();
    ASSERT_TRUE(raw);
    TMemoryDC second(std::move(first));
    EXPECT_EQ(first.Get(), nullptr);
    // The move must leave the DC alive; only the explicit Reset below deletes it, well before
    // either owner goes out of scope.
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_MEMDC));
    second.Reset();
    EXPECT_EQ(GetObjectType(raw), 0u);
}

} // namespace
