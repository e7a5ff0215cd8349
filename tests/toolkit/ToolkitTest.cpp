/*
 * Exercises the toolkit's base layer and the system wrappers under it: checked sizes, streams,
 * saving of graphics, component ownership, file mappings, global memory and palettes. The tests
 * share no objects, but the file tests work on real files in the temporary folder and remove them
 * afterwards. Small local subclasses stand in for real graphics and components, so that a failing
 * save, a destructor or a notification can be observed from outside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sys/FileMap.h"
#include "sys/GlobalMem.h"
#include "sys/Palette.h"
#include "toolkit/Classes.h"
#include "toolkit/Graphics.h"
#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"

namespace {

TEST(SafeSize, RefusesProductsAndSumsPastTheLimit) {
    // Without a second argument the limit is 0x7FFFFFFF, itself still accepted; one more gives an
    // empty result.
    EXPECT_EQ(tk::CheckedProduct({4, 1000, 1000}), 4000000u);
    // A zero factor makes the product 0, even though the other factor alone is past the limit.
    EXPECT_EQ(tk::CheckedProduct({0, 0xFFFFFFFFFFull}), 0u);
    EXPECT_EQ(tk::CheckedProduct({0x7FFFFFFF, 1}), 0x7FFFFFFFu);
    EXPECT_FALSE(tk::CheckedProduct({0x80000000ull, 1}));
    EXPECT_FALSE(tk::CheckedProduct({0x10000, 0x10000}));
    // Would wrap 64 bits if multiplied blindly.
    EXPECT_FALSE(tk::CheckedProduct({0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFull}, UINT64_MAX));
    EXPECT_EQ(tk::CheckedSum({54, 1024, 100}), 1178u);
    EXPECT_FALSE(tk::CheckedSum({0x7FFFFFFF, 1}));
    // Unchecked, this sum would wrap to 1 and pass for a small size, even with the widest limit.
    EXPECT_FALSE(tk::CheckedSum({UINT64_MAX, 2}, UINT64_MAX));
}

TEST(MemoryStream, ReadBufferFailsWithTheStreamReadErrorAtTheEnd) {
    TMemoryStream s({1, 2, 3});
    std::uint8_t b[4] = {};
    s.ReadBuffer(b, 2);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(s.Remaining(), 1);
    try {
        // Two bytes are asked for and one is left: ReadBuffer is all or nothing, whereas Read
        // further down reports a short count.
        s.ReadBuffer(b, 2);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    // Seeking past the end is allowed; reading there gives nothing and remaining is zero.
    EXPECT_EQ(s.Seek(10, soBeginning), 10);
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(s.Read(b, 1), 0);
    // Writing at position 10 of a 3-byte stream extends it to 10 + 1 = 11 bytes and fills the gap,
    // bytes 3 to 9, with zeros.
    s.Write("x", 1);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Bytes()[5], 0);
    EXPECT_EQ(s.Bytes()[10], 'x');
}

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

TEST(FileStream, WritesReadsAndNamesTheFileItCannotOpen) {
    const std::string name = TempPath("lorvandel-stream.bin");
    {
        // The inner scope closes the writer before the same file is opened for reading.
        TFileStream w(name, TFileMode::Create);
        w.WriteBuffer("hello", 5);
    }
    {
        TFileStream r(name, TFileMode::OpenRead);
        EXPECT_EQ(r.Size(), 5);
        char b[5];
        r.ReadBuffer(b, 5);
        EXPECT_EQ(std::string(b, 5), "hello");
        EXPECT_THROW(r.ReadBuffer(b, 1), EReadError);
    }
    std::remove(name.c_str());
    try {
        TFileStream r(name, TFileMode::OpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        // Only this part of the message is compared, so more text may stand around it.
        EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + name + "\""),
                  std::string::npos);
    }
}

// A graphic that writes some bytes and then fails, as a full disk would.
class FailingGraphic : public TGraphic {
public:
    bool fail = true;
    bool GetEmpty() override { return false; }
    int GetHeight() override { return 1; }
    int GetWidth() override { return 1; }
    void SetHeight(int) override {}
    void SetWidth(int) override {}
    void LoadFromStream(TStream&) override {}
    // The bytes go out before the throw, so a failing save has already produced partial output
    // when the error arrives.
    void SaveToStream(TStream& s) override {
        s.WriteBuffer("new", 3);
        if (fail) throw EWriteError("Stream write error");
    }
    void LoadFromClipboardFormat(std::uint16_t, sys::TGlobalHandle, sys::TPaletteHandle) override {}
    void SaveToClipboardFormat(std::uint16_t&, sys::TGlobalHandle&, sys::TPaletteHandle&) override {
    }
};

std::string ReadAll(const std::string& name) {
    TFileStream r(name, TFileMode::OpenRead);
    std::string s(static_cast<size_t>(r.Size()), '\0');
    // ReadBuffer throws if fewer bytes arrive than Size promised, so a short read cannot pass as
    // the file's content.
    r.ReadBuffer(s.data(), r.Size());
    return s;
}

TEST(Graphic, AFailedSaveLeavesTheOldFileWhole) {
    const std::string name = TempPath("lorvandel-save.bin");
    {
        TFileStream w(name, TFileMode::Create);
        w.WriteBuffer("old file", 8);
    }
    FailingGraphic g;
    // SaveToFile must pass the stream's error on to its caller, keep the old content and leave no
    // temporary file with the .lvtmp suffix behind.
    EXPECT_THROW(g.SaveToFile(name), EWriteError);
    EXPECT_EQ(ReadAll(name), "old file");
    EXPECT_FALSE(std::filesystem::exists(name + ".lvtmp"));
    g.fail = false;
    g.SaveToFile(name);
    // The new content is shorter than the old on purpose: writing over the old bytes in place
    // would leave "new file".
    EXPECT_EQ(ReadAll(name), "new");
    std::remove(name.c_str());
}

TEST(Graphic, ChangedMarksModifiedAndFiresOnChange) {
    FailingGraphic g;
    TObject* seen = nullptr;
    g.OnChange = [&](TObject* s) { seen = s; };
    g.Changed(&g);
    EXPECT_TRUE(g.Modified);
    EXPECT_EQ(seen, &g);
}

TEST(Persistent, UnknownAssignmentRaisesTheConversionError) {
    FailingGraphic a, b;
    try {
        a.Assign(&b);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The message says TGraphic for both sides, although the objects are of the derived class
        // FailingGraphic.
        EXPECT_STREQ(e.what(), "Cannot assign a TGraphic to a TGraphic");
    }
}

TEST(Component, OwnerFreesWhatItOwnsAndForgetsWhatIsFreedBefore) {
    struct Probe : TComponent {
        int* freed;
        Probe(TComponent* owner, int* f) : TComponent(owner), freed(f) {}
        // The count lives outside the probe, so it can still be read once the probes are gone.
        ~Probe() override { ++*freed; }
    };
    int freed = 0;
    auto* owner = new TComponent(nullptr);
    auto* early = new Probe(owner, &freed);
    new Probe(owner, &freed);
    auto* nested = new Probe(owner, &freed);
    new Probe(nested, &freed);
    // Only direct children count: the probe owned by nested is not among the three.
    EXPECT_EQ(owner->ComponentCount(), 3);
    // Freeing a child first must take it off the owner's list, or deleting the owner would free it
    // a second time.
    delete early;
    EXPECT_EQ(owner->ComponentCount(), 2);
    delete owner;
    // One freed early, two directly by the owner, and one through nested: 1 + 2 + 1 = 4.
    EXPECT_EQ(freed, 4);
}

TEST(Component, FreeNotificationReachesAListenerOfAnotherOwnerOnce) {
    // Counts what it hears of Watched going.
    struct Listener : TComponent {
        using TComponent::TComponent;
        TComponent* Watched = nullptr;
        int Heard = 0;
        void Notification(TComponent* C, TOperation Op) override {
            TComponent::Notification(C, Op);
            // The comparison with Watched keeps removals of other components out of the count.
            if (Op == opRemove && C == Watched) ++Heard;
        }
    };
    TComponent a(nullptr), b(nullptr);
    auto* listener = new Listener(&a);
    struct Case {
        TComponent* Owner; // of the watched component
        bool Withdrawn;    // RemoveFreeNotification before the free
        // In the third case the watched component shares the listener's owner, so word could come
        // both through that owner and through the request; one call is still expected. In the
        // last, a single withdrawal cancels both requests.
        int Heard;
    } cases[] = {{&b, false, 1}, {nullptr, false, 1}, {&a, false, 1}, {&b, true, 0}};
    for (const Case& c : cases) {
        auto* watched = new TComponent(c.Owner);
        watched->FreeNotification(listener);
        watched->FreeNotification(listener); // asked twice, told once
        if (c.Withdrawn) watched->RemoveFreeNotification(listener);
        listener->Watched = watched;
        listener->Heard = 0;
        delete watched;
        EXPECT_EQ(listener->Heard, c.Heard) << (c.Owner == &a ? "sibling" : "other");
    }
    // The listener going first unlinks itself: the watched one's free tells nobody.
    auto* watched = new TComponent(&b);
    watched->FreeNotification(listener);
    // This must also unlink the listener from its owner a, which is destroyed at the end of the
    // test and would otherwise free it again.
    delete listener;
    delete watched;
}

TEST(FileMap, FreshMappingsAreZeroWritableAndCounted) {
    // Counts are compared with this starting value, so mappings already live elsewhere in the
    // process do not matter.
    const int before = sys::LiveFileMapCount();
    sys::TMapHandle map = 0;
    void* view = nullptr;
    bool viewFailed = false;
    ASSERT_TRUE(sys::CreateFileMap(100000, map, view, viewFailed));
    EXPECT_NE(map, 0u);
    auto* p = static_cast<std::uint8_t*>(view);
    // Steps of 997 sample the whole range, up to byte 99700; the write below then reaches the very
    // last byte.
    for (int i = 0; i < 100000; i += 997) EXPECT_EQ(p[i], 0);
    p[99999] = 7;
    EXPECT_EQ(sys::LiveFileMapCount(), before + 1);
    // The view is released before its mapping is closed, and the live count is checked after both.
    EXPECT_TRUE(sys::UnmapFileView(map, view));
    EXPECT_TRUE(sys::CloseFileMap(map));
    EXPECT_EQ(sys::LiveFileMapCount(), before);
    EXPECT_FALSE(sys::CreateFileMap(0, map, view, viewFailed));
}

TEST(GlobalMem, BlocksAreZeroedSizedAndLockable) {
    sys::TGlobalHandle h = sys::GlobalAllocZeroed(300);
    ASSERT_NE(h, nullptr);
    // The system may round a block up, so its size is only bounded from below.
    EXPECT_GE(sys::GlobalBlockSize(h), 300u);
    {
        sys::TGlobalLock lock(h);
        auto* p = static_cast<std::uint8_t*>(lock.Data());
        ASSERT_NE(p, nullptr);
        // The OR is zero only if the first, middle and last bytes all are.
        EXPECT_EQ(p[0] | p[150] | p[299], 0);
        p[299] = 1;
    }
    {
        // A second lock must find the byte written under the first: the content outlasts
        // unlocking. This lock too ends before the block is freed.
        sys::TGlobalLock lock(h);
        EXPECT_EQ(static_cast<std::uint8_t*>(lock.Data())[299], 1);
    }
    sys::GlobalFreeBlock(h);
}

TEST(Palette, CreateQueryDelete) {
    const sys::TPaletteEntry e[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    sys::TPaletteHandle p = sys::CreatePaletteOf(e, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(sys::IsLivePalette(p));
    sys::TPaletteEntry out[256];
    // Asking for more entries than exist returns the real number, 3; the buffer still has room for
    // all 256 requested.
    ASSERT_EQ(sys::GetPaletteEntriesOf(p, 0, 256, out), 3u);
    EXPECT_EQ(out[2].peRed, 7);
    EXPECT_EQ(out[2].peBlue, 9);
    EXPECT_TRUE(sys::DeletePaletteOf(p));
    // A palette without entries is refused with a null handle, so there is nothing to delete.
    EXPECT_EQ(sys::CreatePaletteOf(e, 0), nullptr);
}

} // namespace
