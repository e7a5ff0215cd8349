#include "plugins/SusiePlugIn.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "dib/LmDIB.h"
#include "sys/AnsiText.h"
#include "sys/FindFile.h"
#include "sys/GlobalMem.h"
#include "toolkit/BmpFormat.h"
#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"

namespace {

// Libraries that share the extension but break when loaded as image plug-ins.
constexpr std::array<const char*, 7> SkipPlugIns = {"axnsc.spi", "ifbmprda.spi", "ifgcmpsh.spi",
                                                    "ifipf.spi", "sayaka.spi",   "ifgpc.spi",
                                                    "ifgp8.spi"};

// Plug-in search: plain, read-only, system and archive files; never hidden files or folders.
constexpr int PlugInAttr = sys::faReadOnly | sys::faSysFile | sys::faArchive;

// No plug-in reports this many pattern pairs; the bound keeps one that never says "no more"
// from holding the program forever.
constexpr int MaxPatternPairs = 4096;

// Plug-ins read the first 2 KB of a picture in IsSupported whatever its size.
constexpr std::size_t MinPictureBlock = 2048;

using sys::AsciiLower;
using sys::AsciiUpper;

bool IsSkipped(const std::string& Name) {
    const std::string lower = AsciiLower(Name);
    bool skipped = false;
    for (const char* skip : SkipPlugIns)
        if (lower == skip) skipped = true;
    return skipped;
}

// Everything up to and including the last folder delimiter of the UTF-8 mask. "/" counts as
// well: the system's file search takes it as a separator, and leaving it out would load a
// library of the same name from somewhere else.
std::string FolderOf(const std::string& Mask) {
    const std::size_t last = Mask.find_last_of("\\:/");
    return last == std::string::npos ? std::string() : Mask.substr(0, last + 1);
}

// The text of one GetPluginInfo index. The buffer is cleared first and read no further than
// its end, so a plug-in that fills it without a terminating zero cannot make us overrun it.
int PluginInfo(TSpiGetPluginInfo Proc, int InfoNo, std::string& Text) {
    std::array<char, 256> buf{};
    const int result = Proc(InfoNo, buf.data(), static_cast<int>(buf.size() - 1));
    Text.assign(buf.data(), strnlen(buf.data(), buf.size()));
    return result;
}

// The two blocks a successful GetPicture hands over: locked header first, then rows; at the end
// unlocked and freed in the same order.
class TPictureBlocks {
public:
    TPictureBlocks(sys::TGlobalHandle Info, sys::TGlobalHandle Bits) : FInfo(Info), FBits(Bits) {
        if (FInfo) FInfoData = sys::GlobalLockBlock(FInfo);
        if (FBits) FBitsData = sys::GlobalLockBlock(FBits);
    }
    ~TPictureBlocks() {
        if (FInfoData) sys::GlobalUnlockBlock(FInfo);
        if (FBitsData) sys::GlobalUnlockBlock(FBits);
        if (FInfo) sys::GlobalFreeBlock(FInfo);
        if (FBits) sys::GlobalFreeBlock(FBits);
    }
    TPictureBlocks(const TPictureBlocks&) = delete;
    TPictureBlocks& operator=(const TPictureBlocks&) = delete;

    // The picture, when the header fits its own block and the rows fit theirs.
    std::optional<TDecodedPicture> Check() const;

private:
    sys::TGlobalHandle FInfo, FBits;
    void* FInfoData = nullptr;
    void* FBitsData = nullptr;
};

std::optional<TDecodedPicture> TPictureBlocks::Check() const {
    if (!FInfoData || !FBitsData) return std::nullopt;
    const std::size_t infoSize = sys::GlobalBlockSize(FInfo);
    const std::size_t bitsSize = sys::GlobalBlockSize(FBits);
    // Any info header the system takes; no core header. Each compression with its own depth,
    // run-length rows bottom-up only.
    constexpr tk::TBmpRules rules{.CoreHeader = false, .AnyInfoHeader = true};
    tk::TBmpLayout L;
    if (infoSize < sizeof(TBitmapInfoHeader)) return std::nullopt;
    if (tk::ParseBmpHeader(static_cast<const std::uint8_t*>(FInfoData), infoSize, rules, L) !=
        tk::TBmpError::None)
        return std::nullopt;
    // The colour table (or the three masks after a plain info header) must lie in the block.
    const std::uint64_t tableBytes =
        4u * std::min<std::uint32_t>(L.TableEntries, 256) + (L.MasksAfterHeader ? 12u : 0u);
    if (tableBytes > infoSize - L.HeaderSize) return std::nullopt;
    const std::uint64_t width = static_cast<std::uint64_t>(L.Width);
    const std::uint64_t height = static_cast<std::uint64_t>(L.Rows);
    // The device bitmap gets this size: refuse what no bitmap of ours can hold.
    if (!tk::CheckedProduct({width, height, 4})) return std::nullopt;
    if (L.Compression == biRLE8 || L.Compression == biRLE4) {
        // Run-length rows are as long as the header's image size says, and must be able to fill
        // the picture: the bitmap is made before the system unpacks them.
        if (L.SizeImage == 0 || L.SizeImage > bitsSize) return std::nullopt;
        if (!tk::RleCanFill(L.SizeImage, L.Width, L.Rows)) return std::nullopt;
    } else if (static_cast<std::uint64_t>(L.ImageSize) > bitsSize) {
        return std::nullopt;
    }
    TDecodedPicture p;
    p.Info = FInfoData;
    p.InfoSize = infoSize;
    p.Bits = FBitsData;
    p.BitsSize = bitsSize;
    p.Width = L.Width;
    p.Height = static_cast<int>(L.Rows);
    p.TopDown = L.TopDown;
    return p;
}

} // namespace

TSusiePlugIn::TSusiePlugIn(TComponent* AOwner)
    : TComponent(AOwner), FFilter("AllType   [*.*]|*.*|") {}

TSusiePlugIn::~TSusiePlugIn() {
    FreePlugIns();
}

int TSusiePlugIn::LoadPlugIns(const std::string& Mask) {
    std::vector<std::string> candidates;
    {
        const std::string folder = FolderOf(Mask);
        sys::TSearchRec F;
        for (int r = sys::FindFirst(Mask, PlugInAttr, F); r == 0; r = sys::FindNext(F))
            if (!IsSkipped(F.Name)) candidates.push_back(folder + F.Name);
        sys::FindClose(F);
    }

    int count = 0;
    for (const std::string& path : candidates) {
        auto plug = std::make_unique<TPlug>();
        plug->FileName = path;
        // A path already listed is dropped before its library is even loaded.
        if (!IsNewPlugIn(plug->FileName)) continue;
        // A record that is not accepted unloads its library as it goes.
        plug->Handle = sys::TDynLib(plug->FileName);
        if (!plug->Handle) continue;
        plug->GetPluginInfoProc =
            reinterpret_cast<TSpiGetPluginInfo>(plug->Handle.Symbol("GetPluginInfo"));
        if (!plug->GetPluginInfoProc) continue;
        PluginInfo(plug->GetPluginInfoProc, 0, plug->APIVersion);
        PluginInfo(plug->GetPluginInfoProc, 1, plug->PlugInName);
        for (int k = 0; k < MaxPatternPairs; ++k) {
            std::string pattern, type;
            if (PluginInfo(plug->GetPluginInfoProc, 2 * k + 2, pattern) <= 0) break;
            if (PluginInfo(plug->GetPluginInfoProc, 2 * k + 3, type) <= 0) break;
            plug->Extension = AsciiUpper(pattern);
            plug->Extensions.Add(plug->Extension);
            plug->FileType = type;
            plug->FileTypes.Add(type);
        }
        if (plug->APIVersion != "00IN") continue;
        plug->GetPictureInfoProc = plug->Handle.Symbol("GetPictureInfo");
        plug->IsSupportedProc =
            reinterpret_cast<TSpiIsSupported>(plug->Handle.Symbol("IsSupported"));
        plug->GetPictureProc = reinterpret_cast<TSpiGetPicture>(plug->Handle.Symbol("GetPicture"));
        plug->GetPreviewProc = plug->Handle.Symbol("GetPreview");

        std::string entry =
            plug->FileType + "   [" + plug->Extension + "]|" + plug->Extension + "|";
        FList.push_back(std::move(plug));
        FFilter += entry;
        ++count;
    }
    return count;
}

void TSusiePlugIn::FreePlugIns() {
    for (auto& plug : FList) {
        // Values below 32 are never valid module handles: give those up without unloading.
        if (reinterpret_cast<std::uintptr_t>(plug->Handle.Handle()) < 32) plug->Handle.Release();
        plug.reset();
    }
    FList.clear();
}

TPlug* TSusiePlugIn::GetPlugIn(int Index) {
    if (Index < 0 || Index >= PlugInCount()) return nullptr;
    return FList[static_cast<std::size_t>(Index)].get();
}

bool TSusiePlugIn::IsNewPlugIn(const std::string& Path) const {
    bool isNew = true;
    for (const auto& plug : FList)
        if (plug->FileName == Path) isNew = false;
    return isNew;
}

void TSusiePlugIn::Loaded() {
    TComponent::Loaded();
    if (AutoSusie) {
        const std::string folder = OutsidePlugInFolder();
        if (!folder.empty()) LoadPlugIns(folder + "*.SPI");
    }
}

std::int32_t TSusiePlugIn::LoadFromFile(const std::string& FileName, TPictureTarget* Target) {
    std::vector<std::uint8_t> data;
    std::int64_t size = 0;
    {
        TFileStream file(FileName, TFileMode::OpenRead);
        size = file.Size();
        if (size > INT_MAX) throw EOutOfMemory("Out of memory");
        // Padded with zeros to what a plug-in may read while it looks at the picture's start.
        data.resize(std::max(static_cast<std::size_t>(size), MinPictureBlock));
        file.ReadBuffer(data.data(), size);
    }
    return LoadFromMemory(size ? data.data() : nullptr, static_cast<int>(size), Target);
}

std::int32_t TSusiePlugIn::LoadFromMemoryStream(TMemoryStream* Stream, int Count,
                                                TPictureTarget* Target) {
    if (!Stream || Stream->Size() == 0) return SpiFalse;
    // The plug-in trusts the count: never let it reach past the stream's block.
    const int count = static_cast<int>(std::min<std::int64_t>(Count, Stream->Size()));
    return LoadFromMemory(Stream->Memory(), count, Target);
}

std::int32_t TSusiePlugIn::LoadFromMemory(const void* Buffer, int Count, TPictureTarget* Target) {
    if (!Buffer || !Target || FList.empty()) return SpiFalse;
    // By index: the list must not be changed from OnWorking, but this keeps us inside it if it is.
    for (std::size_t i = 0; i < FList.size(); ++i) {
        TPlug* plug = FList[i].get();
        // Plug-ins without these entries cannot decode; never call a missing entry.
        if (!plug->IsSupportedProc || !plug->GetPictureProc) continue;
        if (plug->IsSupportedProc(nullptr, reinterpret_cast<TSpiLong>(Buffer)) == 0) continue;
        sys::TGlobalHandle info = nullptr, bits = nullptr;
        FWorkingError = nullptr;
        const int result =
            plug->GetPictureProc(static_cast<const char*>(Buffer), Count, 1, &info, &bits,
                                 &TSusiePlugIn::ProgressCallback, reinterpret_cast<TSpiLong>(this));
        if (result != 0) {
            // A failing plug-in keeps its handles; we touch neither.
            if (FWorkingError) std::rethrow_exception(std::exchange(FWorkingError, nullptr));
            continue;
        }
        TPictureBlocks blocks(info, bits);
        if (FWorkingError) std::rethrow_exception(std::exchange(FWorkingError, nullptr));
        // A header that does not fit its blocks counts as this plug-in's failure.
        const auto picture = blocks.Check();
        if (!picture) continue;
        Target->Assign(*picture);
        return SpiTrue;
    }
    return SpiFalse;
}

int SPI_CALL TSusiePlugIn::ProgressCallback(int nNum, int nDenom, TSpiLong lData) {
    auto* host = reinterpret_cast<TSusiePlugIn*>(lData);
    // An error must not unwind through the plug-in's frames: keep it for the host to raise.
    if (host && host->OnWorking && !host->FWorkingError) {
        try {
            host->OnWorking(host, nNum, nDenom);
        } catch (...) {
            host->FWorkingError = std::current_exception();
        }
    }
    return 0;
}
