#pragma once
// The image plug-in host: finds, loads, questions and unloads image plug-ins that follow the
// Susie plug-in interface (*.SPI libraries), and decodes pictures through them.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sys/DynLib.h"
#include "toolkit/Classes.h"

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

// One loaded plug-in. The host owns it; callers only read it.
struct TPlug {
    sys::TDynLib Handle; // unloaded with the record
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

// Where a decoded picture goes. On Windows the host wraps the caller's TBitmap in one.
class TPictureTarget {
public:
    virtual ~TPictureTarget() = default;
    virtual void Assign(const TDecodedPicture& Picture) = 0;
};

using TWorking = std::function<void(TObject* Sender, int nNum, int nDenom)>;

class TSusiePlugIn : public TComponent {
public:
    explicit TSusiePlugIn(TComponent* AOwner);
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

    void Loaded() override;

    // Handed to GetPicture; lData is the host. Raises OnWorking and always returns 0.
    static int SPI_CALL ProgressCallback(int nNum, int nDenom, TSpiLong lData);

    std::uint16_t CustomCode = 0;
    std::int32_t AutoSusie = SpiFalse;
    TWorking OnWorking;

    std::string ClassName() const override {
        return "TSusiePlugIn";
    }

protected:
    // The outside viewer's plug-in folder, ending in a path separator; empty when unknown.
    virtual std::string OutsidePlugInFolder();

private:
    bool IsNewPlugIn(const std::string& Path) const;

    std::vector<std::unique_ptr<TPlug>> FList;
    std::string FFilter;
    // An error raised by OnWorking inside a plug-in, passed on once the plug-in has returned.
    std::exception_ptr FWorkingError;
};
