#pragma once
// The image plug-in host: finds, loads, questions and unloads image plug-ins that follow the
// Susie plug-in interface (*.SPI libraries), and decodes pictures through them.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sys/DynLib.h"
#include "toolkit/Classes.h"
#include "toolkit/SysUtils.h"

class TBitmap; // toolkit/Bitmap.h, Windows only

// The plug-ins' calling convention: stdcall on 32-bit Windows, the one convention elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define SPI_CALL __stdcall
#else
#define SPI_CALL
#endif

// 32-bit arguments of the interface that carry addresses; pointer-sized on 64-bit builds.
using TSpiLong = std::intptr_t;

using TSpiGetPluginInfo = int(SPI_CALL*)(int InfoNo, char* Buf, int BufLen);
using TSpiIsSupported = int(SPI_CALL*)(const char* FileName, TSpiLong Data);
using TSpiProgressCallback = int(SPI_CALL*)(int nNum, int nDenom, TSpiLong lData);
using TSpiGetPicture = int(SPI_CALL*)(const char* Buf, TSpiLong Len, unsigned Flag, void** pHBInfo,
                                      void** pHBm, TSpiProgressCallback ProgressCallback,
                                      TSpiLong lData);

// The host's truth values are 32 bits wide.
inline constexpr std::int32_t SpiTrue = -1;
inline constexpr std::int32_t SpiFalse = 0;

namespace plugins {
class TSpiHelper;
}

// One loaded plug-in. The host owns it; callers only read it.
struct TPlug {
    sys::TDynLib Handle; // unloaded with the record; empty for a plug-in of the 32-bit helper
    int Bits = 0;        // the library's: 32 or 64
    int HelperId = -1;   // the helper's handle of a 32-bit plug-in in a 64-bit program
    bool HelperDecodes = false; // that plug-in has both "IsSupported" and "GetPicture"
    std::string FileName;
    std::string APIVersion;
    std::string PlugInName;
    std::string Extension; // the last pattern reported, ASCII upper-cased
    std::string FileType;  // the last description reported
    TSpiGetPluginInfo GetPluginInfoProc = nullptr;
    void* GetPictureInfoProc = nullptr; // never called
    TSpiIsSupported IsSupportedProc = nullptr;
    TSpiGetPicture GetPictureProc = nullptr;
    void* GetPreviewProc = nullptr; // never called
    TStringList Extensions;         // every pattern, upper-cased, in the plug-in's order
    TStringList FileTypes;          // the matching descriptions
};

// A picture as a plug-in returned it, checked: InfoSize bytes of BITMAPINFO (header and colour
// table) and BitsSize bytes of rows, enough for Width x Height.
struct TDecodedPicture {
    const void* Info = nullptr;
    std::size_t InfoSize = 0;
    const void* Bits = nullptr;
    std::size_t BitsSize = 0;
    int Width = 0;
    int Height = 0;       // number of rows, always positive
    bool TopDown = false; // the header's height was negative
};

namespace plugins {
using TPatternPairs = std::vector<std::pair<std::string, std::string>>;
// A plug-in's texts: index 0 and 1, then the pattern pairs up to the first that fails.
void ReadPluginInfo(TSpiGetPluginInfo Proc, std::string& Version, std::string& Name,
                    TPatternPairs& Pairs);
// The picture in a plug-in's two blocks when the header fits its own block and the rows fit
// theirs; Needed (when given) gets the bytes of rows the header describes.
std::optional<TDecodedPicture> CheckPicture(const void* Info, std::size_t InfoSize,
                                            const void* Bits, std::uint64_t BitsSize,
                                            std::size_t* Needed = nullptr);
} // namespace plugins

// Why a plug-in file found was not loaded (Loaded when it was).
enum class TPlugInReason {
    Loaded,
    NotLibrary,    // not a library this program can load
    NoPluginInfo,  // no "GetPluginInfo"
    BadVersion,    // an API version other than "00IN"
    Skipped,       // on the list of libraries never loaded
    OtherBits,     // a 64-bit library in the 32-bit program
    NoHelper,      // a 32-bit library, and no 32-bit helper beside the program
    HelperFailed,  // a 32-bit library the helper could not load (it failed to start or crashed)
    AlreadyLoaded, // the same path was loaded before
};

// One plug-in file the host found, loaded or not.
struct TPlugInFound {
    std::string FileName;
    int Bits = 0; // 32 or 64; 0 when not a library
    std::string Name;
    std::vector<std::string> Patterns;
    TPlugInReason Reason = TPlugInReason::Loaded;
    bool Loaded() const { return Reason == TPlugInReason::Loaded; }
};

// What made a plug-in fail while it read a picture: it crashed, or did not answer in time.
enum class TPlugInFailure { Crashed, Hung };

// A plug-in that failed so that its picture cannot be read; the message names the plug-in.
class EPlugInFailed : public Exception {
public:
    using Exception::Exception;
};

// What the host is given at construction.
struct TPlugInHostSettings {
    // The 32-bit helper of the 64-bit program; empty: "LorvandelSpi32.exe" beside the program.
    std::string HelperPath;
    // How long a 32-bit plug-in may take over one call before it counts as crashed.
    unsigned TimeoutMs = 10000;
};

// Where a decoded picture goes. On Windows the host wraps the caller's TBitmap in one.
class TPictureTarget {
public:
    virtual ~TPictureTarget() = default;
    virtual void Assign(const TDecodedPicture& Picture) = 0;
};

using TWorking = std::function<void(TObject* Sender, int nNum, int nDenom)>;

class TSusiePlugIn : public TComponent {
public:
    explicit TSusiePlugIn(TComponent* AOwner, TPlugInHostSettings Settings = {});
    ~TSusiePlugIn() override;

    // Loads every acceptable plug-in the mask finds; the number accepted by this call.
    virtual int LoadPlugIns(const std::string& Mask);
    virtual void FreePlugIns();
    // The record at Index (on loan), or null outside 0 .. PlugInCount() - 1.
    virtual TPlug* GetPlugIn(int Index);
#ifdef _WIN32
    // SpiTrue when a plug-in decoded the picture into Bitmap; otherwise Bitmap is unchanged.
    virtual std::int32_t LoadFromFile(const std::string& FileName, TBitmap* Bitmap);
    virtual std::int32_t LoadFromMemory(const void* Buffer, int Count, TBitmap* Bitmap);
    virtual std::int32_t LoadFromMemoryStream(TMemoryStream* Stream, int Count, TBitmap* Bitmap);
#endif
    // The same decoding into any target; the bitmap overloads go through these.
    std::int32_t LoadFromFile(const std::string& FileName, TPictureTarget* Target);
    std::int32_t LoadFromMemory(const void* Buffer, int Count, TPictureTarget* Target);
    std::int32_t LoadFromMemoryStream(TMemoryStream* Stream, int Count, TPictureTarget* Target);

    int PlugInCount() const {
        return static_cast<int>(FList.size());
    }
    const std::string& Filter() const {
        return FFilter;
    }
    // Every plug-in file the loads found, in the order found, with why it was not loaded.
    const std::vector<TPlugInFound>& Found() const {
        return FFound;
    }

    void Loaded() override;

    // Handed to GetPicture; lData is the host. Raises OnWorking and always returns 0.
    static int SPI_CALL ProgressCallback(int nNum, int nDenom, TSpiLong lData);

    std::uint16_t CustomCode = 0;
    std::int32_t AutoSusie = SpiFalse;
    TWorking OnWorking;
    // The message of EPlugInFailed for the plug-in's file name, in the user's language; unset:
    // an English one.
    std::function<std::string(const std::string& PlugIn, TPlugInFailure Why)> OnFailureText;

    std::string ClassName() const override {
        return "TSusiePlugIn";
    }

protected:
    // The outside viewer's plug-in folder, ending in a path separator; empty when unknown.
    virtual std::string OutsidePlugInFolder();

private:
    bool IsNewPlugIn(const std::string& Path) const;
    // Fills a record of a 32-bit library through the helper; the reason when it cannot.
    TPlugInReason LoadInHelper(TPlug& Plug);
    // One plug-in's try at a picture: true when it decoded it into Target.
    bool Decode(TPlug& Plug, const void* Buffer, int Count, TPictureTarget* Target);
    bool DecodeInHelper(TPlug& Plug, const void* Buffer, int Count, TPictureTarget* Target);

    TPlugInHostSettings FSettings;
    std::vector<std::unique_ptr<TPlug>> FList;
    std::vector<TPlugInFound> FFound;
    std::unique_ptr<plugins::TSpiHelper> FHelper;
    std::string FFilter;
    // An error raised by OnWorking inside a plug-in, passed on once the plug-in has returned.
    std::exception_ptr FWorkingError;
};
