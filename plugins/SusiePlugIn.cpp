#include "plugins/SusiePlugIn.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "dib/LmDIB.h"
#include "plugins/LibraryBits.h"
#include "plugins/SpiHelper.h"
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

// A 64-bit build of a library on the list carries the 64-bit extension and is skipped as well.
bool IsSkipped(const std::string& Name) {
    std::string lower = AsciiLower(Name);
    if (lower.size() > 4 && lower.ends_with(".sph")) lower.replace(lower.size() - 4, 4, ".spi");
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
    return plugins::CheckPicture(FInfoData, sys::GlobalBlockSize(FInfo), FBitsData,
                                 sys::GlobalBlockSize(FBits));
}

constexpr int OwnBits = sizeof(void*) * 8;

// 32 or 64 as the file's header says; 0 when this program can load it in no way.
int FileBits(const std::string& Path) {
    switch (plugins::LibraryBitsOfFile(Path)) {
    case plugins::TLibraryBits::Bits32:
        return 32;
    case plugins::TLibraryBits::Bits64:
        return 64;
    case plugins::TLibraryBits::Other:
        return 0;
    case plugins::TLibraryBits::NotLibrary:
        break;
    }
#ifdef _WIN32
    return 0;
#else
    // The system's own libraries are no PE images: its loader judges them.
    return OwnBits;
#endif
}

void ApplyInfo(TPlug& Plug, const std::string& Version, const std::string& Name,
               const plugins::TPatternPairs& Pairs) {
    Plug.APIVersion = Version;
    Plug.PlugInName = Name;
    for (const auto& [pattern, type] : Pairs) {
        Plug.Extension = AsciiUpper(pattern);
        Plug.Extensions.Add(Plug.Extension);
        Plug.FileType = type;
        Plug.FileTypes.Add(type);
    }
}

// Loads the library into this process and reads its texts.
TPlugInReason LoadInProcess(TPlug& Plug) {
    Plug.Handle = sys::TDynLib(Plug.FileName);
    if (!Plug.Handle) return TPlugInReason::NotLibrary;
    Plug.GetPluginInfoProc =
        reinterpret_cast<TSpiGetPluginInfo>(Plug.Handle.Symbol("GetPluginInfo"));
    if (!Plug.GetPluginInfoProc) return TPlugInReason::NoPluginInfo;
    std::string version, name;
    plugins::TPatternPairs pairs;
    plugins::ReadPluginInfo(Plug.GetPluginInfoProc, version, name, pairs);
    ApplyInfo(Plug, version, name, pairs);
    return TPlugInReason::Loaded;
}

std::string BaseName(const std::string& Path) {
    const std::size_t last = Path.find_last_of("\\:/");
    return last == std::string::npos ? Path : Path.substr(last + 1);
}

} // namespace

void plugins::ReadPluginInfo(TSpiGetPluginInfo Proc, std::string& Version, std::string& Name,
                             TPatternPairs& Pairs) {
    PluginInfo(Proc, 0, Version);
    PluginInfo(Proc, 1, Name);
    for (int k = 0; k < MaxPatternPairs; ++k) {
        std::string pattern, type;
        if (PluginInfo(Proc, 2 * k + 2, pattern) <= 0) break;
        if (PluginInfo(Proc, 2 * k + 3, type) <= 0) break;
        Pairs.emplace_back(std::move(pattern), std::move(type));
    }
}

std::optional<TDecodedPicture> plugins::CheckPicture(const void* Info, std::size_t infoSize,
                                                     const void* Bits, std::uint64_t bitsSize,
                                                     std::size_t* Needed) {
    // Any info header the system takes; no core header. Each compression with its own depth,
    // run-length rows bottom-up only.
    constexpr tk::TBmpRules rules{.CoreHeader = false, .AnyInfoHeader = true};
    tk::TBmpLayout L;
    if (!Info || infoSize < sizeof(TBitmapInfoHeader)) return std::nullopt;
    if (tk::ParseBmpHeader(static_cast<const std::uint8_t*>(Info), infoSize, rules, L) !=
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
    std::uint64_t needed = 0;
    if (L.Compression == biRLE8 || L.Compression == biRLE4) {
        // Run-length rows are as long as the header's image size says, and must be able to fill
        // the picture: the bitmap is made before the system unpacks them.
        if (L.SizeImage == 0 || L.SizeImage > bitsSize) return std::nullopt;
        if (!tk::RleCanFill(L.SizeImage, L.Width, L.Rows)) return std::nullopt;
        needed = L.SizeImage;
    } else {
        needed = static_cast<std::uint64_t>(L.ImageSize);
        if (needed > bitsSize) return std::nullopt;
    }
    if (needed > SIZE_MAX) return std::nullopt;
    if (Needed) *Needed = static_cast<std::size_t>(needed);
    TDecodedPicture p;
    p.Info = Info;
    p.InfoSize = infoSize;
    p.Bits = Bits;
    p.BitsSize = static_cast<std::size_t>(std::min<std::uint64_t>(bitsSize, SIZE_MAX));
    p.Width = L.Width;
    p.Height = static_cast<int>(L.Rows);
    p.TopDown = L.TopDown;
    return p;
}

TSusiePlugIn::TSusiePlugIn(TComponent* AOwner, TPlugInHostSettings Settings)
    : TComponent(AOwner), FSettings(std::move(Settings)), FFilter("AllType   [*.*]|*.*|") {}

TSusiePlugIn::~TSusiePlugIn() {
    FreePlugIns();
}

int TSusiePlugIn::LoadPlugIns(const std::string& Mask) {
    std::vector<std::string> candidates;
    {
        const std::string folder = FolderOf(Mask);
        sys::TSearchRec F;
        for (int r = sys::FindFirst(Mask, PlugInAttr, F); r == 0; r = sys::FindNext(F)) {
            if (!IsSkipped(F.Name)) {
                candidates.push_back(folder + F.Name);
            } else {
                TPlugInFound& skipped = FFound.emplace_back();
                skipped.FileName = folder + F.Name;
                skipped.Reason = TPlugInReason::Skipped;
            }
        }
        sys::FindClose(F);
    }

    int count = 0;
    for (const std::string& path : candidates) {
        TPlugInFound& found = FFound.emplace_back();
        found.FileName = path;
        auto plug = std::make_unique<TPlug>();
        plug->FileName = path;
        // A path already listed is dropped before its library is even loaded.
        if (!IsNewPlugIn(plug->FileName)) {
            found.Reason = TPlugInReason::AlreadyLoaded;
            continue;
        }
        // A record that is not accepted unloads its library as it goes.
        found.Bits = plug->Bits = FileBits(path);
        TPlugInReason reason = plug->Bits == 0        ? TPlugInReason::NotLibrary
                               : plug->Bits > OwnBits ? TPlugInReason::OtherBits
                               : plug->Bits < OwnBits ? LoadInHelper(*plug)
                                                      : LoadInProcess(*plug);
        found.Name = plug->PlugInName;
        for (int i = 0; i < plug->Extensions.Count(); ++i)
            found.Patterns.push_back(plug->Extensions[i]);
        if (reason == TPlugInReason::Loaded && plug->APIVersion != "00IN")
            reason = TPlugInReason::BadVersion;
        found.Reason = reason;
        if (reason != TPlugInReason::Loaded) continue;
        if (plug->Handle) {
            plug->GetPictureInfoProc = plug->Handle.Symbol("GetPictureInfo");
            plug->IsSupportedProc =
                reinterpret_cast<TSpiIsSupported>(plug->Handle.Symbol("IsSupported"));
            plug->GetPictureProc =
                reinterpret_cast<TSpiGetPicture>(plug->Handle.Symbol("GetPicture"));
            plug->GetPreviewProc = plug->Handle.Symbol("GetPreview");
        }

        std::string entry =
            plug->FileType + "   [" + plug->Extension + "]|" + plug->Extension + "|";
        FList.push_back(std::move(plug));
        FFilter += entry;
        ++count;
    }
    return count;
}

TPlugInReason TSusiePlugIn::LoadInHelper(TPlug& Plug) {
    if (!FHelper) FHelper = plugins::MakeSpiHelper(FSettings.HelperPath, FSettings.TimeoutMs);
    if (!FHelper) return TPlugInReason::NoHelper;
    const plugins::THelperPlugIn r = FHelper->Load(Plug.FileName);
    switch (r.Status) {
    case plugins::THelperLoad::Loaded:
        break;
    case plugins::THelperLoad::CannotLoad:
        return TPlugInReason::NotLibrary;
    case plugins::THelperLoad::NoPluginInfo:
        return TPlugInReason::NoPluginInfo;
    case plugins::THelperLoad::NoHelper:
        return TPlugInReason::NoHelper;
    case plugins::THelperLoad::HelperFailed:
        return TPlugInReason::HelperFailed;
    }
    Plug.HelperId = r.Id;
    Plug.HelperDecodes = r.Info.HasIsSupported && r.Info.HasGetPicture;
    ApplyInfo(Plug, r.Info.APIVersion, r.Info.PlugInName, r.Info.Pairs);
    return TPlugInReason::Loaded;
}

void TSusiePlugIn::FreePlugIns() {
    // The helper ends with the plug-ins it holds.
    FHelper.reset();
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
    std::uint8_t* at = nullptr;
    std::int64_t size = 0;
    {
        TFileStream file(FileName, TFileMode::OpenRead);
        size = file.Size();
        if (size > INT_MAX) throw EOutOfMemory("Out of memory");
        // Padded with zeros to what a plug-in may read while it looks at the picture's start.
        const std::size_t padded = std::max(static_cast<std::size_t>(size), MinPictureBlock);
        // With 32-bit plug-ins, straight into the block the helper reads it from.
        const bool helper =
            std::any_of(FList.begin(), FList.end(), [](const auto& p) { return p->HelperId >= 0; });
        if (helper && FHelper) at = static_cast<std::uint8_t*>(FHelper->InputBlock(padded));
        if (at) {
            std::memset(at + size, 0, padded - static_cast<std::size_t>(size));
        } else {
            data.resize(padded);
            at = data.data();
        }
        file.ReadBuffer(at, size);
    }
    return LoadFromMemory(size ? at : nullptr, static_cast<int>(size), Target);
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
    if (FHelper) FHelper->BeginPicture();
    // By index: the list must not be changed from OnWorking, but this keeps us inside it if it is.
    for (std::size_t i = 0; i < FList.size(); ++i) {
        TPlug& plug = *FList[i];
        const bool decoded = plug.HelperId >= 0 ? DecodeInHelper(plug, Buffer, Count, Target)
                                                : Decode(plug, Buffer, Count, Target);
        if (decoded) return SpiTrue;
    }
    return SpiFalse;
}

bool TSusiePlugIn::Decode(TPlug& Plug, const void* Buffer, int Count, TPictureTarget* Target) {
    // Plug-ins without these entries cannot decode; never call a missing entry.
    if (!Plug.IsSupportedProc || !Plug.GetPictureProc) return false;
    if (Plug.IsSupportedProc(nullptr, reinterpret_cast<TSpiLong>(Buffer)) == 0) return false;
    sys::TGlobalHandle info = nullptr, bits = nullptr;
    FWorkingError = nullptr;
    const int result =
        Plug.GetPictureProc(static_cast<const char*>(Buffer), Count, 1, &info, &bits,
                            &TSusiePlugIn::ProgressCallback, reinterpret_cast<TSpiLong>(this));
    if (result != 0) {
        // A failing plug-in keeps its handles; we touch neither.
        if (FWorkingError) std::rethrow_exception(std::exchange(FWorkingError, nullptr));
        return false;
    }
    TPictureBlocks blocks(info, bits);
    if (FWorkingError) std::rethrow_exception(std::exchange(FWorkingError, nullptr));
    // A header that does not fit its blocks counts as this plug-in's failure.
    const auto picture = blocks.Check();
    if (!picture) return false;
    Target->Assign(*picture);
    return true;
}

bool TSusiePlugIn::DecodeInHelper(TPlug& Plug, const void* Buffer, int Count,
                                  TPictureTarget* Target) {
    if (!Plug.HelperDecodes || !FHelper) return false;
    const auto size = static_cast<std::size_t>(std::max(Count, 0));
    try {
        if (FHelper->IsSupported(Plug.HelperId, Buffer, size) == 0) return false;
        return FHelper->GetPicture(Plug.HelperId, Buffer, size, *Target);
    } catch (const plugins::THelperFailure& f) {
        // Only this picture is lost: the next question starts a fresh helper.
        const TPlugInFailure why = f.Kind == plugins::THelperFailureKind::Hung
                                       ? TPlugInFailure::Hung
                                       : TPlugInFailure::Crashed;
        const std::string name = BaseName(Plug.FileName);
        if (OnFailureText) throw EPlugInFailed(OnFailureText(name, why));
        throw EPlugInFailed(why == TPlugInFailure::Hung
                                ? "The plug-in " + name + " did not answer in time"
                                : "The plug-in " + name + " stopped working");
    }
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
