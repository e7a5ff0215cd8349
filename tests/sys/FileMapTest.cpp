// The file-mapping owner: one owner per mapping, moved but never copied, closes when it goes.
#include <gtest/gtest.h>

#include <cstdint>

#include "sys/FileMap.h"

namespace {

// Passes one mapping from first to second to third and counts the live mappings on the way. The
// counts are compared with the one at the start, so mappings held elsewhere do not matter.
TEST(FileMapping, OwnerClosesOnceAfterMoves) {
    const int live = sys::LiveFileMapCount();
    {
        // Starts as true, so the check below proves that Create clears it.
        bool viewFailed = true;
        sys::TFileMapping first = sys::TFileMapping::Create(5000, viewFailed);
        ASSERT_TRUE(first);
        EXPECT_FALSE(viewFailed);
        EXPECT_EQ(first.Size(), 5000u);
        auto* bytes = static_cast<std::uint8_t*>(first.View());
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[4999], 0);
        // A mark in the last of the 5000 bytes; finding it through third shows that the moves kept
        // the same memory.
        bytes[4999] = 7;

        sys::TFileMapping second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.View(), nullptr);
        EXPECT_EQ(first.Size(), 0u);
        EXPECT_TRUE(first.Close()); // an empty owner has nothing to close
        EXPECT_EQ(sys::LiveFileMapCount(), live + 1);

        sys::TFileMapping third;
        third = std::move(second);
        EXPECT_EQ(static_cast<std::uint8_t*>(third.View())[4999], 7);
        EXPECT_EQ(sys::LiveFileMapCount(), live + 1);
    }
    // Three owners have been destroyed, but only third still held the mapping, so the count falls
    // by exactly one.
    EXPECT_EQ(sys::LiveFileMapCount(), live);
}

TEST(FileMapping, MoveAssignmentClosesWhatTheTargetHeld) {
    const int live = sys::LiveFileMapCount();
    bool viewFailed = false;
    sys::TFileMapping a = sys::TFileMapping::Create(16, viewFailed);
    sys::TFileMapping b = sys::TFileMapping::Create(32, viewFailed);
    ASSERT_EQ(sys::LiveFileMapCount(), live + 2);
    // The 16-byte mapping must close at this assignment, not when a is destroyed: the count drops
    // from live + 2 to live + 1, and size 32 shows that a now holds what b had.
    a = std::move(b);
    EXPECT_EQ(sys::LiveFileMapCount(), live + 1);
    EXPECT_EQ(a.Size(), 32u);
    EXPECT_TRUE(a.Close());
    EXPECT_FALSE(a);
    EXPECT_EQ(sys::LiveFileMapCount(), live);
}

// A size of zero is not a failed view: the flag starts as true and must come back false, with no
// mapping counted.
TEST(FileMapping, SizeZeroGivesAnEmptyOwner) {
    const int live = sys::LiveFileMapCount();
    bool viewFailed = true;
    sys::TFileMapping none = sys::TFileMapping::Create(0, viewFailed);
    EXPECT_FALSE(none);
    EXPECT_FALSE(viewFailed);
    EXPECT_EQ(none.View(), nullptr);
    EXPECT_EQ(sys::LiveFileMapCount(), live);
}

#ifndef _WIN32
// A handle already closed, or one never made, is refused and changes nothing.
TEST(FileMap, ClosedOrUnknownHandlesAreRefused) {
    const int before = sys::LiveFileMapCount();
    sys::TMapHandle map = 0, other = 0;
    void *view = nullptr, *otherView = nullptr;
    bool viewFailed = false;
    // Two mappings are live at once, so a handle can be tried with the other one's view.
    ASSERT_TRUE(sys::CreateFileMap(4096, map, view, viewFailed));
    ASSERT_TRUE(sys::CreateFileMap(4096, other, otherView, viewFailed));
    EXPECT_NE(map, other);
    EXPECT_FALSE(sys::UnmapFileView(map, otherView)) << "a view of another object";
    // This succeeds only if the refused call before it left the view mapped.
    EXPECT_TRUE(sys::UnmapFileView(map, view));
    EXPECT_FALSE(sys::UnmapFileView(map, view)) << "unmapped twice";
    EXPECT_TRUE(sys::CloseFileMap(map));
    EXPECT_FALSE(sys::CloseFileMap(map)) << "closed twice";
    EXPECT_FALSE(sys::UnmapFileView(map, view));
    EXPECT_FALSE(sys::CloseFileMap(other + 1000)) << "never made";
    static_cast<std::uint8_t*>(otherView)[4095] = 1; // the other object is untouched
    // Only other is left, so the refused calls must not have lowered the count a second time.
    EXPECT_EQ(sys::LiveFileMapCount(), before + 1);
    EXPECT_TRUE(sys::UnmapFileView(other, otherView));
    EXPECT_TRUE(sys::CloseFileMap(other));
    EXPECT_EQ(sys::LiveFileMapCount(), before);
}
#endif

} // namespace
