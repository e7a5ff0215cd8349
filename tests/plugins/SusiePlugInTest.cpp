// The image plug-in host against real test plug-ins (TestPlugIn.cpp): which plug-ins are
// accepted and what is read from them, and decoding through them, also through plug-ins that
// fail or lie about their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include "TestFolder.h"
#include "plugins/SusiePlugIn.h"
#include "sys/DynLib.h"
#include "toolkit/SysUtils.h"

#ifdef _WIN32
#include "toolkit/Bitmap.h"
#endif

using testfolder::TTempDir;
using Bytes = std::vector<unsigned char>;

namespace {

// What Filter() returns before a plug-in is accepted. An accepted plug-in appends "type
// [pattern]|pattern|", so the tests build the expected text by adding to this constant.
const std::string StartFilter = "AllType   [*.*]|*.*|";

// A 3 x 2 "LVPX" picture: red, green, blue over white, black, #123456.
Bytes Lvpx(int W = 3, int H = 2) {
    // Only the low bytes of width and height are filled, so W and H must stay below 256. The
    // default picture is 8 + 3 * 2 * 3 = 26 bytes long, a count the length checks below rely on.
    Bytes b = {'L', 'V', 'P', 'X', static_cast<unsigned char>(W), 0, static_cast<unsigned char>(H),
               0};
    const unsigned char px[] = {255, 0,   0,   0, 255, 0, 0,    0,    255,
                                255, 255, 255, 0, 0,   0, 0x12, 0x34, 0x56};
    // The 18 pixel bytes repeat for larger pictures, so pixel 6 is red again.
    for (int i = 0; i < W * H * 3; ++i) b.push_back(px[i % sizeof px]);
    return b;
}

// Stores v little-endian whatever the byte order of the machine: 60 becomes 3C 00 00 00. The
// vector must already hold at + 4 bytes, since nothing is appended.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A BITMAPINFOHEADER with the given fields, followed by Extra zero bytes.
Bytes Header(std::int32_t W, std::int32_t H, std::uint16_t Bits, std::uint32_t Compression = 0,
             std::uint32_t SizeImage = 0, std::uint32_t ClrUsed = 0, std::size_t Extra = 0) {
    // The fields not written below stay zero. Extra makes room for what follows the header in the
    // same block: 8 bytes are two colour table entries of 4 bytes, 12 are the three colour masks.
    Bytes h(40 + Extra);
    Put32(h, 0, 40);
    Put32(h, 4, static_cast<std::uint32_t>(W));
    // A negative H goes in as its two's complement, which marks the rows as top-down.
    Put32(h, 8, static_cast<std::uint32_t>(H));
    h[12] = 1;
    h[14] = static_cast<unsigned char>(Bits);
    h[15] = static_cast<unsigned char>(Bits >> 8);
    Put32(h, 16, Compression);
    Put32(h, 20, SizeImage);
    Put32(h, 32, ClrUsed);
    return h;
}

// Input of the "raw" plug-in: it returns Info and Rows as its two blocks (none when empty).
Bytes Raw(const Bytes& Info, std::size_t RowBytes, unsigned char Fill = 0x5A) {
    // The whole buffer starts as Fill and the first parts are then overwritten, so what is left at
    // the end are the rows. A 40-byte header with 24 row bytes gives 72 bytes: tag at 0, info size
    // at 4, header at 8, rows from 48.
    Bytes b(8 + Info.size() + RowBytes, Fill);
    std::memcpy(b.data(), "LVRW", 4);
    Put32(b, 4, static_cast<std::uint32_t>(Info.size()));
    std::copy(Info.begin(), Info.end(), b.begin() + 8);
    return b;
}

// Keeps what the host delivered, reading every byte of both blocks.
struct TCapture : TPictureTarget {
    int Calls = 0;
    int Width = 0, Height = 0;
    bool TopDown = false;
    Bytes Info, Bits;
    // Copies both blocks because the host frees them after the decode. Copying the full InfoSize
    // and BitsSize also means that a size larger than its block would be read here, not just
    // reported.
    void Assign(const TDecodedPicture& P) override {
        ++Calls;
        Width = P.Width;
        Height = P.Height;
        TopDown = P.TopDown;
        Info.assign(static_cast<const unsigned char*>(P.Info),
                    static_cast<const unsigned char*>(P.Info) + P.InfoSize);
        Bits.assign(static_cast<const unsigned char*>(P.Bits),
                    static_cast<const unsigned char*>(P.Bits) + P.BitsSize);
    }
    // 0xRRGGBB of a 24-bit picture, (0, 0) top left.
    std::uint32_t Pixel(int X, int Y) const {
        // Rows are padded to a multiple of 4 bytes: width 3 needs 9 and takes 12.
        const int stride = (Width * 3 + 3) / 4 * 4;
        // The bottom row is stored first, so Pixel(2, 1) of a 3 x 2 picture lies at (2 - 1 - 1) *
        // 12 + 2 * 3 = 6. TopDown is not consulted, so this suits bottom-up pictures only.
        const unsigned char* p = &Bits[static_cast<size_t>((Height - 1 - Y) * stride + X * 3)];
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }
};

// GoogleTest builds a new fixture for each test, so plug-in list, filter and folders start afresh.
// Plug-in indexes follow the order of the names given to Load.
class SusiePlugInHost : public testing::Test {
protected:
    // Each variant from a folder of its own, loaded in the given order.
    void Load(std::initializer_list<const char*> Variants) {
        // With one folder per plug-in the list order does not depend on the order in which a
        // directory is read. The folder stays in FDirs under the same index, so a test can load
        // that plug-in again after FreePlugIns.
        for (const char* v : Variants) {
            auto& dir = FDirs.emplace_back(std::make_unique<TTempDir>());
            dir->AddPlugIn(v);
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_EQ(Host->LoadPlugIns(dir->Mask()), 1) << v;
        }
    }
    // How often the plug-in at Index was called in IsSupported and GetPicture.
    int Calls(int Index) {
        // The counter is a global inside the plug-in library, so it is fetched through the handle
        // the host itself loaded. Index must be valid, as GetPlugIn returns null otherwise.
        auto f = reinterpret_cast<int (*)()>(
            sys::DynLibSymbol(Host->GetPlugIn(Index)->Handle, "TestCalls"));
        return f();
    }
    // Gives the Len of the latest GetPicture call, or -1 before the first one. The plug-in stores
    // it ahead of its own checks, so a refused picture is recorded too.
    std::intptr_t LastLen(int Index) {
        auto f = reinterpret_cast<std::intptr_t (*)()>(
            sys::DynLibSymbol(Host->GetPlugIn(Index)->Handle, "TestLastLen"));
        return f();
    }
    std::int32_t Decode(const Bytes& B, TPictureTarget* T) {
        return Host->LoadFromMemory(B.data(), static_cast<int>(B.size()), T);
    }

    std::vector<std::unique_ptr<TTempDir>> FDirs;
    // Declared after FDirs and therefore destroyed before it: the host goes first, then the
    // folders its libraries came from.
    std::unique_ptr<TSusiePlugIn> Host = std::make_unique<TSusiePlugIn>(nullptr);
};

// ---- finding and accepting plug-ins ----

TEST_F(SusiePlugInHost, StartsEmpty) {
    EXPECT_EQ(Host->PlugInCount(), 0);
    EXPECT_EQ(Host->GetPlugIn(0), nullptr);
    EXPECT_EQ(Host->Filter(), StartFilter);
    EXPECT_EQ(Host->AutoSusie, SpiFalse);
    EXPECT_EQ(Host->CustomCode, 0);
}

// "badver" reports "00AM" and "lower" reports "00in", so the version must match "00IN" including
// its case. "none" is accepted, as a plug-in need not name a pattern.
TEST_F(SusiePlugInHost, AcceptsOnlyPlugInsOfTheRightVersionWithInfo) {
    struct Case {
        const char* variant;
        int accepted;
    } cases[] = {{"decode", 1}, {"badver", 0}, {"lower", 0}, {"noinfo", 0}, {"none", 1}};
    for (const Case& c : cases) {
        TTempDir dir;
        dir.AddPlugIn(c.variant);
        // A host of its own for each case keeps the counts and the filter free of earlier
        // variants.
        TSusiePlugIn host(nullptr);
        EXPECT_EQ(host.LoadPlugIns(dir.Mask()), c.accepted) << c.variant;
        EXPECT_EQ(host.PlugInCount(), c.accepted) << c.variant;
        if (!c.accepted) {
            EXPECT_EQ(host.Filter(), StartFilter) << c.variant;
        }
    }
}

TEST_F(SusiePlugInHost, RecordHoldsWhatThePlugInReported) {
    TTempDir dir;
    dir.AddPlugIn("decode");
    ASSERT_EQ(Host->LoadPlugIns(dir.Mask()), 1);
    const TPlug* p = Host->GetPlugIn(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FileName, dir.Path() + "lvdecode.spi");
    EXPECT_EQ(p->APIVersion, "00IN");
    EXPECT_EQ(p->PlugInName, "Lorvandel test plug-in");
    // The plug-in reports "*.lvp"; the host stores patterns in upper case.
    EXPECT_EQ(p->Extension, "*.LVP");
    EXPECT_EQ(p->FileType, "Lorvandel test picture");
    EXPECT_NE(p->GetPluginInfoProc, nullptr);
    EXPECT_NE(p->GetPictureInfoProc, nullptr);
    EXPECT_NE(p->IsSupportedProc, nullptr);
    EXPECT_NE(p->GetPictureProc, nullptr);
    // The test plug-in exports no such function. A missing entry is kept as null and does not
    // prevent loading.
    EXPECT_EQ(p->GetPreviewProc, nullptr);
    EXPECT_EQ(Host->Filter(), StartFilter + "Lorvandel test picture   [*.LVP]|*.LVP|");
    EXPECT_EQ(Host->GetPlugIn(1), nullptr);
    EXPECT_EQ(Host->GetPlugIn(-1), nullptr);
}

// The plug-in reports "*.aaa", "*.bB" and "*.ccc". Extensions and FileTypes run in parallel, while
// the single Extension and FileType keep the pair read last.
TEST_F(SusiePlugInHost, AllPairsListedButOnlyTheLastInFilterAndExtension) {
    Load({"three", "none"});
    const TPlug* three = Host->GetPlugIn(0);
    ASSERT_EQ(three->Extensions.Count(), 3);
    ASSERT_EQ(three->FileTypes.Count(), 3);
    EXPECT_EQ(three->Extensions[0], "*.AAA");
    EXPECT_EQ(three->Extensions[1], "*.BB");
    EXPECT_EQ(three->FileTypes[1], "Type B");
    EXPECT_EQ(three->Extension, "*.CCC");
    EXPECT_EQ(three->FileType, "Type C");
    const TPlug* none = Host->GetPlugIn(1);
    EXPECT_EQ(none->Extensions.Count(), 0);
    EXPECT_EQ(none->Extension, "");
    EXPECT_EQ(none->FileType, "");
    // A plug-in without patterns still adds an entry, made of empty texts: "   []||".
    EXPECT_EQ(Host->Filter(), StartFilter + "Type C   [*.CCC]|*.CCC|" + "   []||");
}

TEST_F(SusiePlugInHost, UnterminatedInfoTextIsReadNoFurtherThanTheBuffer) {
    Load({"noterm"});
    const TPlug* p = Host->GetPlugIn(0);
    // The plug-in fills its buffer with one letter, one byte past the count it was given and
    // without a zero. Exactly 256 characters show that the length comes from the buffer size and
    // not from a search for a terminator.
    EXPECT_EQ(p->PlugInName, std::string(256, 'N'));
    // The plug-in wrote a small "p"; even this text goes through the upper-casing of patterns.
    EXPECT_EQ(p->Extension, std::string(256, 'P'));
    EXPECT_EQ(p->FileType, std::string(256, 'T'));
}

TEST_F(SusiePlugInHost, SkipsListedNamesHiddenFilesFoldersAndNonLibraries) {
    TTempDir dir;
    // These are all copies of the working "decode" plug-in, so only their names can keep them out.
    // The mixed spellings show that the comparison ignores case.
    for (const char* name : {"AXNSC.SPI", "ifbmprda.spi", "IfGcmpsh.Spi", "ifipf.spi", "SAYAKA.spi",
                             "ifgpc.spi", "IFGP8.SPI"})
        dir.AddPlugIn("decode", name);
    const std::string hidden = dir.HiddenName("hidden.spi");
    dir.AddPlugIn("decode", hidden);
    dir.Hide(hidden);
    ASSERT_TRUE(testfolder::MakeDir(dir.Path() + "folder.spi"));
    // Sixty-four bytes of text under a plug-in name: found by the mask, but not loadable.
    dir.Write("junk.spi", Bytes(64, 'x'));
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask()), 0);
    EXPECT_EQ(Host->PlugInCount(), 0);
    EXPECT_EQ(Host->Filter(), StartFilter);
    // The same folder with one acceptable plug-in more.
    dir.AddPlugIn("decode", "ifgp8x.spi");
    // "ifgp8x" begins like the listed "ifgp8" and still loads, so the whole name is compared and
    // not its beginning.
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask()), 1);
    EXPECT_EQ(Host->GetPlugIn(0)->FileName, dir.Path() + "ifgp8x.spi");
}

TEST_F(SusiePlugInHost, ListsEveryFileFoundWithWhyItWasNotLoaded) {
    TTempDir dir;
    dir.AddPlugIn("decode", "a.spi");
    dir.AddPlugIn("badver", "b.spi");
    dir.AddPlugIn("noinfo", "c.spi");
    dir.Write("d.spi", Bytes(64, 'x'));
    // The headers of a 32-bit library: natively there is no helper to serve it.
    Bytes pe32(0x100);
    // The value at 0x3C is the offset of the "PE" signature, 0x80. The later fields count from
    // there: the machine type follows the 4 signature bytes at 0x84, and the optional header
    // starts 20 bytes further on, at 0x98.
    pe32[0] = 'M', pe32[1] = 'Z', pe32[0x3C] = 0x80, pe32[0x80] = 'P', pe32[0x81] = 'E';
    pe32[0x84] = 0x4C, pe32[0x85] = 0x01, pe32[0x98] = 0x0B, pe32[0x99] = 0x01;
    dir.Write("e.spi", pe32);
    dir.AddPlugIn("decode", "SAYAKA.SPI");
    // The 64-bit build of a library on the skip list is skipped too.
    dir.AddPlugIn("decode", "ifipf.sph");
    // Found() gathers the results of all three calls, so the calls must run in this order: the
    // third one reports "a.spi" as already loaded because the first loaded it.
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask()), 1);
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask("*.sph")), 0);
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask("a.spi")), 0);
    std::map<std::string, std::pair<TPlugInReason, std::string>> got;
    for (const TPlugInFound& f : Host->Found()) {
        const std::string name = f.FileName.substr(dir.Path().size());
        // The count is taken before the entry is inserted, so the first "a.spi" keeps its plain
        // name and the second becomes "a.spi#2". A map is used so that the order of the files in
        // the folder plays no part.
        got[name + (got.count(name) ? "#2" : "")] = {f.Reason, f.Name};
    }
    using R = TPlugInReason;
    // "b.spi" has a name because its plug-in could be asked before its version was refused;
    // "c.spi" has no function to ask. The reason for "e.spi" depends on whether this test is
    // itself a 64-bit program.
    const std::map<std::string, std::pair<TPlugInReason, std::string>> want = {
        {"a.spi", {R::Loaded, "Lorvandel test plug-in"}},
        {"a.spi#2", {R::AlreadyLoaded, ""}},
        {"b.spi", {R::BadVersion, "Lorvandel test plug-in"}},
        {"c.spi", {R::NoPluginInfo, ""}},
        {"d.spi", {R::NotLibrary, ""}},
        {"e.spi", {sizeof(void*) == 8 ? R::NoHelper : R::NotLibrary, ""}},
        {"SAYAKA.SPI", {R::Skipped, ""}},
        {"ifipf.sph", {R::Skipped, ""}}};
    EXPECT_EQ(got, want);
    const auto loaded = std::find_if(Host->Found().begin(), Host->Found().end(),
                                     [](const TPlugInFound& f) { return f.Loaded(); });
    // Must hold before the iterator is dereferenced below.
    ASSERT_NE(loaded, Host->Found().end());
    EXPECT_EQ(loaded->Bits, static_cast<int>(sizeof(void*) * 8));
    EXPECT_EQ(loaded->Patterns, std::vector<std::string>{"*.LVP"});
}

TEST_F(SusiePlugInHost, APathIsListedOnceButTwoSpellingsGiveTwoRecords) {
    TTempDir dir;
    dir.AddPlugIn("decode");
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask()), 1);
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask()), 0);
    // The current folder belongs to the whole process. It is put back before the first check that
    // can leave the test, so a failure does not move later tests or keep the temporary folder in
    // use.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(dir.Path()));
    const std::string relative = std::string(".") + testfolder::Sep + "*.SPI";
    const int n = Host->LoadPlugIns(relative);
    std::filesystem::current_path(previous);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(Host->PlugInCount(), 2);
    // Paths are compared as text: the relative spelling of the same file is not recognised and
    // gives a second record.
    EXPECT_EQ(Host->GetPlugIn(1)->FileName, std::string(".") + testfolder::Sep + "lvdecode.spi");
}

TEST_F(SusiePlugInHost, PlugInsLoadUnderNamesInAnyScript) {
    // "表" was 0x95 0x5C in code page 932, its second byte a backslash; the rest it cannot hold.
    TTempDir dir;
    const std::string name = "表_한국어_😀a.spi";
    dir.AddPlugIn("decode", name);
    // The mask mixes a non-ASCII beginning with an upper-case extension, so the pattern must match
    // in both respects before anything is loaded.
    EXPECT_EQ(Host->LoadPlugIns(dir.Mask("表*.SPI")), 1);
    ASSERT_EQ(Host->PlugInCount(), 1);
    EXPECT_EQ(Host->GetPlugIn(0)->FileName, dir.Path() + name);
}

TEST_F(SusiePlugInHost, FreePlugInsEmptiesTheListButKeepsTheFilter) {
    Load({"decode", "none"});
    const std::string filter = Host->Filter();
    Host->FreePlugIns();
    EXPECT_EQ(Host->PlugInCount(), 0);
    EXPECT_EQ(Host->GetPlugIn(0), nullptr);
    EXPECT_EQ(Host->Filter(), filter);
    // Loading the same path counts as new again, since freeing also forgets which paths are
    // loaded. Its filter entry is appended a second time.
    EXPECT_EQ(Host->LoadPlugIns(FDirs[0]->Mask()), 1);
    EXPECT_EQ(Host->Filter(), filter + "Lorvandel test picture   [*.LVP]|*.LVP|");
}

TEST_F(SusiePlugInHost, LoadedWithoutAutoSusieLoadsNothing) {
    // AutoSusie starts as SpiFalse, so this call has to leave the list empty.
    Host->Loaded();
    EXPECT_EQ(Host->PlugInCount(), 0);
}

// ---- decoding ----

TEST_F(SusiePlugInHost, DecodesThroughThePlugInThatClaimsThePicture) {
    Load({"decode"});
    TCapture t;
    EXPECT_EQ(Decode(Lvpx(), &t), SpiTrue);
    ASSERT_EQ(t.Calls, 1);
    EXPECT_EQ(t.Width, 3);
    EXPECT_EQ(t.Height, 2);
    // The plug-in writes a positive height, which means bottom-up rows.
    EXPECT_FALSE(t.TopDown);
    EXPECT_EQ(t.Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(t.Pixel(2, 0), 0x0000FFu);
    EXPECT_EQ(t.Pixel(2, 1), 0x123456u);
    EXPECT_EQ(LastLen(0), static_cast<std::intptr_t>(Lvpx().size()));
    // Bytes nobody claims.
    TCapture u;
    // No plug-in recognises the tag, so the result is false and the target receives no call.
    EXPECT_EQ(Decode(Bytes(16, 'z'), &u), SpiFalse);
    EXPECT_EQ(u.Calls, 0);
}

TEST_F(SusiePlugInHost, TheEarlierOfTwoClaimingPlugInsDecodes) {
    Load({"decode", "all"});
    TCapture t;
    EXPECT_EQ(Decode(Lvpx(), &t), SpiTrue);
    EXPECT_EQ(t.Width, 3);
    // "all" would have claimed the picture too; a count of 0 shows that the search stops at the
    // first success without asking further plug-ins.
    EXPECT_EQ(Calls(1), 0);
    TCapture u;
    // "decode" declines these bytes, so they reach "all", whose fixed picture is 5 x 1.
    EXPECT_EQ(Decode(Bytes(16, 'z'), &u), SpiTrue);
    EXPECT_EQ(u.Width, 5);
    EXPECT_EQ(u.Height, 1);
}

TEST_F(SusiePlugInHost, AFailingGetPictureHandsOnToTheNextPlugIn) {
    Load({"fail", "decode"});
    TCapture t;
    EXPECT_EQ(Decode(Lvpx(), &t), SpiTrue);
    EXPECT_EQ(t.Width, 3);
    EXPECT_EQ(Calls(0), 2); // IsSupported and GetPicture
    // Alone, the failing plug-in gives false and its rubbish handles are never touched.
    Host->FreePlugIns();
    // The plug-in leaves 0x10 and 0x20 where its handles belong and returns an error. Freeing or
    // locking these would hit invalid memory, so the handles count only after a successful return.
    Host->LoadPlugIns(FDirs[0]->Mask());
    TCapture u;
    EXPECT_EQ(Decode(Lvpx(), &u), SpiFalse);
    EXPECT_EQ(u.Calls, 0);
}

TEST_F(SusiePlugInHost, MissingEntriesAreNeverCalled) {
    Load({"nosupp", "nogetp"});
    TCapture t;
    EXPECT_EQ(Decode(Lvpx(), &t), SpiFalse);
    EXPECT_EQ(t.Calls, 0);
    EXPECT_EQ(Calls(0), 0);
    // This plug-in does export IsSupported and claims everything. That its count is still 0 shows
    // that the host looks for both functions before it calls either.
    EXPECT_EQ(Calls(1), 0);
}

TEST_F(SusiePlugInHost, NullBlockNullTargetOrNoPlugInAskNobody) {
    TCapture t;
    EXPECT_EQ(Decode(Lvpx(), &t), SpiFalse); // no plug-ins
    // "all" claims any input, so a count of 0 afterwards proves that the host itself turned the
    // call down.
    Load({"all"});
    EXPECT_EQ(Host->LoadFromMemory(nullptr, 8, &t), SpiFalse);
    EXPECT_EQ(Decode(Lvpx(), static_cast<TPictureTarget*>(nullptr)), SpiFalse);
    EXPECT_EQ(Calls(0), 0);
    EXPECT_EQ(t.Calls, 0);
}

TEST_F(SusiePlugInHost, ProgressReachesOnWorking) {
    Load({"decode"});
    std::vector<std::pair<int, int>> reports;
    Host->OnWorking = [&](TObject* Sender, int nNum, int nDenom) {
        EXPECT_EQ(Sender, Host.get());
        reports.emplace_back(nNum, nDenom);
    };
    TCapture t;
    EXPECT_EQ(Decode(Lvpx(), &t), SpiTrue);
    // The plug-in reports before each row and once at the end: a picture of two rows gives 0, 1
    // and 2 of 2.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(SusiePlugInHost, AnErrorInOnWorkingPassesToTheCallerAfterThePlugInReturns) {
    Load({"decode"});
    int reports = 0;
    Host->OnWorking = [&](TObject*, int, int) {
        ++reports;
        throw std::runtime_error("stop");
    };
    TCapture t;
    EXPECT_THROW(Decode(Lvpx(), &t), std::runtime_error);
    EXPECT_EQ(reports, 1); // later reports are not passed on
    // The decode was given up, so no partly filled picture reaches the target.
    EXPECT_EQ(t.Calls, 0);
    Host->OnWorking = nullptr;
    // The error is not kept: with the handler gone, the same host and plug-in decode normally.
    EXPECT_EQ(Decode(Lvpx(), &t), SpiTrue);
}

TEST_F(SusiePlugInHost, LoadFromFileReadsTheWholeFileFirst) {
    TTempDir files;
    files.Write("pic.lvp", Lvpx());
    files.Write("empty.lvp", {});
    TCapture t;
    // No plug-ins: the file is still read, so a missing one raises.
    EXPECT_EQ(Host->LoadFromFile(files.Path() + "pic.lvp", &t), SpiFalse);
    EXPECT_THROW(Host->LoadFromFile(files.Path() + "missing.lvp", &t), EFOpenError);
    Load({"decode"});
    EXPECT_THROW(Host->LoadFromFile(files.Path() + "missing.lvp", &t), EFOpenError);
    EXPECT_EQ(Host->LoadFromFile(files.Path() + "empty.lvp", &t), SpiFalse);
    // An empty file ends before any plug-in is asked. That matters because IsSupported compares
    // the first four bytes without knowing the length.
    EXPECT_EQ(Calls(0), 0);
    EXPECT_EQ(Host->LoadFromFile(files.Path() + "pic.lvp", &t), SpiTrue);
    EXPECT_EQ(t.Width, 3);
    EXPECT_EQ(LastLen(0), static_cast<std::intptr_t>(Lvpx().size()));
}

TEST_F(SusiePlugInHost, LoadFromMemoryStreamTakesTheCallersCount) {
    Load({"decode"});
    const Bytes pic = Lvpx();
    TMemoryStream stream(pic);
    stream.Seek(5, soBeginning); // the position plays no part
    TCapture t;
    // Eight bytes hold the tag and the size, so the plug-in claims the block. GetPicture then
    // finds 0 of the 18 pixel bytes and refuses.
    EXPECT_EQ(Host->LoadFromMemoryStream(&stream, 8, &t), SpiFalse); // too short for the plug-in
    EXPECT_EQ(LastLen(0), 8);
    EXPECT_EQ(Host->LoadFromMemoryStream(&stream, static_cast<int>(pic.size()), &t), SpiTrue);
    // A count beyond the stream's block is cut to the block.
    EXPECT_EQ(Host->LoadFromMemoryStream(&stream, 100000, &t), SpiTrue);
    // The count of 100000 became 26, the size of the stream's block.
    EXPECT_EQ(LastLen(0), static_cast<std::intptr_t>(pic.size()));
    TMemoryStream empty;
    EXPECT_EQ(Host->LoadFromMemoryStream(&empty, 0, &t), SpiFalse);
    EXPECT_EQ(Host->LoadFromMemoryStream(nullptr, 0, &t), SpiFalse);
}

// A plug-in whose header does not fit its blocks fails; the next plug-in ("all", 5 x 1) then
// decodes. Headers that fit are delivered as they are.
TEST_F(SusiePlugInHost, HeadersThatDoNotFitTheirBlocksCountAsFailure) {
    // "raw" hands over its blocks unexamined, which leaves the checking to the host. With "all"
    // behind it every case ends in SpiTrue, and the size tells who delivered: 5 x 1 means that the
    // raw picture was refused.
    Load({"raw", "all"});
    // Two table entries of 4 bytes follow the header. A ClrUsed of 0 at 8 bits means the full 256
    // entries, which is why the case without a table is refused.
    Bytes withTable = Header(2, 2, 8, 0, 0, 2, 8);
    // Run-length rows have no fixed length, so the header's SizeImage, here 10, is what must fit
    // the row block.
    Bytes rle = Header(2, 2, 8, 1, 10, 2, 8);
    Bytes rleTopDown = Header(2, -2, 8, 1, 10, 2, 8);
    Bytes bigSize = Header(3, 2, 24);
    // Overwrites the header's own size field: 60 claims more than the 40 bytes present.
    Put32(bigSize, 0, 60);
    Bytes coreSize = Header(3, 2, 24);
    Put32(coreSize, 0, 12);
    struct Case {
        const char* name;
        Bytes info;
        // For uncompressed pictures this is the padded row length times the height: 3 x 2 at 24
        // bits takes 12 * 2 = 24, so 23 is one too few. A run-length pair of 2 bytes covers at
        // most 255 pixels: 10 bytes reach 1275, far from 20000 x 15000, while 1000000 bytes can
        // cover 12000 x 8334.
        std::size_t rows;
        int width, height; // 0: refused
        bool topDown;
    } cases[] = {
        {"24-bit", Header(3, 2, 24), 24, 3, 2, false},
        {"top-down", Header(3, -2, 24), 24, 3, 2, true},
        {"8-bit with its table", withTable, 8, 2, 2, false},
        {"RLE8 within its block", rle, 10, 2, 2, false},
        {"32-bit masks", Header(1, 1, 32, 3, 0, 0, 12), 4, 1, 1, false},
        {"rows one byte short", Header(3, 2, 24), 23, 0, 0, false},
        {"header block too short", Bytes(20, 0), 24, 0, 0, false},
        {"header size beyond its block", bigSize, 24, 0, 0, false},
        {"core header size", coreSize, 24, 0, 0, false},
        {"colour table missing", Header(2, 2, 8), 8, 0, 0, false},
        {"colour table cut short", Header(2, 2, 8, 0, 0, 2, 7), 8, 0, 0, false},
        {"32-bit masks missing", Header(1, 1, 32, 3), 4, 0, 0, false},
        {"zero width", Header(0, 2, 24), 24, 0, 0, false},
        {"negative width", Header(-3, 2, 24), 24, 0, 0, false},
        {"zero height", Header(3, 0, 24), 24, 0, 0, false},
        {"most negative height", Header(3, INT32_MIN, 24), 24, 0, 0, false},
        {"absurd dimensions", Header(0x7FFFFFFF, 0x7FFFFFFF, 1), 64, 0, 0, false},
        {"absurd width", Header(0x7FFFFFFF, 1, 32), 64, 0, 0, false},
        {"bit count 7", Header(3, 2, 7), 24, 0, 0, false},
        {"embedded JPEG", Header(3, 2, 24, 4), 24, 0, 0, false},
        {"RLE8 beyond its block", Header(2, 2, 8, 1, 100, 2, 8), 10, 0, 0, false},
        {"RLE8 top-down", rleTopDown, 10, 0, 0, false},
        {"RLE8 without a size", Header(2, 2, 8, 1, 0, 2, 8), 10, 0, 0, false},
        // Run-length rows too few to fill their picture: the bitmap is never made that large.
        {"RLE8 of 10 bytes for 20000 x 15000", Header(20000, 15000, 8, 1, 10, 2, 8), 10, 0, 0,
         false},
        {"RLE4 of 1 MB for 12000 x 8334", Header(12000, 8334, 4, 2, 1000000, 2, 8), 1000000, 12000,
         8334, false},
        {"no header block", Bytes{}, 24, 0, 0, false},
        {"no row block", Header(3, 2, 24), 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        TCapture t;
        // A refusal is not visible in the result, because the second plug-in then succeeds; the
        // checks below tell the two apart.
        EXPECT_EQ(Decode(Raw(c.info, c.rows), &t), SpiTrue) << c.name;
        EXPECT_EQ(t.Calls, 1) << c.name;
        EXPECT_EQ(t.Width, c.width ? c.width : 5) << c.name;
        EXPECT_EQ(t.Height, c.width ? c.height : 1) << c.name;
        EXPECT_EQ(t.TopDown, c.topDown) << c.name;
        if (c.width) {
            // The row block arrives at its full size, including run-length data, which is passed
            // on still packed.
            EXPECT_EQ(t.Bits.size(), c.rows) << c.name;
        }
    }
}

#ifdef _WIN32
// ---- into a toolkit bitmap ----

COLORREF PixelAt(TBitmap& B, int X, int Y) {
    // Returns a COLORREF, with red in the lowest byte. Compare it with RGB(), not with the
    // 0xRRGGBB values of TCapture::Pixel.
    return GetPixel(B.Canvas()->GetHandle(), X, Y);
}

TEST_F(SusiePlugInHost, DecodesIntoAToolkitBitmap) {
    Load({"decode"});
    TBitmap b;
    // The temporary behind data() lives until the whole statement ends, so the block is valid
    // throughout the call.
    EXPECT_EQ(Host->LoadFromMemory(Lvpx().data(), static_cast<int>(Lvpx().size()), &b), SpiTrue);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(PixelAt(b, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(b, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(b, 0, 1), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(b, 2, 1), RGB(0x12, 0x34, 0x56));
    // Both blocks were freed.
    auto last = reinterpret_cast<void (*)(void**, void**)>(
        sys::DynLibSymbol(Host->GetPlugIn(0)->Handle, "TestLastHandles"));
    void *info = nullptr, *bits = nullptr;
    last(&info, &bits);
    // GlobalSize returns 0 for a handle that is no longer valid, which is how the freeing is
    // observed.
    EXPECT_EQ(GlobalSize(info), 0u);
    EXPECT_EQ(GlobalSize(bits), 0u);
}

TEST_F(SusiePlugInHost, TopDownRowsLandTheRightWayUp) {
    Load({"raw"});
    // Two rows of one 32-bit pixel, top row first: red over blue.
    const unsigned char rows[] = {0, 0, 255, 0, 255, 0, 0, 0};
    // A height of -2 makes the rows top-down. Each row is a single 4-byte pixel, stored as blue,
    // green, red and an unused byte.
    Bytes input = Raw(Header(1, -2, 32), sizeof rows);
    // The rows are the last 8 bytes of the input, so they are placed from the end, over the fill
    // bytes.
    std::copy(std::begin(rows), std::end(rows), input.end() - sizeof rows);
    TBitmap b;
    EXPECT_EQ(Host->LoadFromMemory(input.data(), static_cast<int>(input.size()), &b), SpiTrue);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(PixelAt(b, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(b, 0, 1), RGB(0, 0, 255));
}

TEST_F(SusiePlugInHost, ABitmapIsUntouchedUnlessAPlugInSucceeds) {
    Load({"raw"});
    TBitmap b;
    // 7 x 4 differs from the 3 x 2 of the picture, so any resizing by the refused decode would
    // show.
    b.SetWidth(7);
    b.SetHeight(4);
    // Needs 24 row bytes and has 23. With no second plug-in loaded the refusal becomes the result.
    const Bytes bad = Raw(Header(3, 2, 24), 23);
    EXPECT_EQ(Host->LoadFromMemory(bad.data(), static_cast<int>(bad.size()), &b), SpiFalse);
    EXPECT_EQ(b.GetWidth(), 7);
    EXPECT_EQ(b.GetHeight(), 4);
    auto last = reinterpret_cast<void (*)(void**, void**)>(
        sys::DynLibSymbol(Host->GetPlugIn(0)->Handle, "TestLastHandles"));
    void *info = nullptr, *bits = nullptr;
    last(&info, &bits);
    EXPECT_EQ(GlobalSize(info), 0u); // the refused picture's blocks are freed too
    EXPECT_EQ(GlobalSize(bits), 0u);
    // The cast selects the overload that takes a bitmap; a plain nullptr would fit the one for
    // TPictureTarget as well.
    EXPECT_EQ(Host->LoadFromMemory(bad.data(), 8, static_cast<TBitmap*>(nullptr)), SpiFalse);
    EXPECT_THROW(Host->LoadFromFile("Z:\\no\\such\\file.lvp", &b), EFOpenError);
}
#endif

} // namespace
