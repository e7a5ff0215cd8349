#pragma once
// The DIB library: a device-independent bitmap held in a reference-counted store whose pixels
// live in a file mapping, shared between TLmDIB objects and copied on write.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dib/LmGraph.h"
#include "sys/FileMap.h"
#include "sys/GlobalMem.h"
#include "sys/Palette.h"
#include "toolkit/BmpFormat.h"
#include "toolkit/SysUtils.h"

// The file format's structures, constants and row stride are the toolkit's.
using tk::biBitFields;
using tk::biRGB;
using tk::biRLE4;
using tk::biRLE8;
using tk::RowStride;

// One DIB: header, colour table and pixel buffer. Header and ColorTable stand back to back so
// that together they form the BITMAPINFO the system's DIB functions and the file format use.
// The record owns its buffer through FileMap, so it moves but is never copied; View() lends the
// same picture to a reader without ownership.
struct TDIBInfos {
    TDIBInfos() = default;
    TDIBInfos(TDIBInfos&& Other) noexcept { *this = std::move(Other); }
    TDIBInfos& operator=(TDIBInfos&& Other) noexcept {
        if (this != &Other) {
            FileMap = std::move(Other.FileMap);
            ImageSize = std::exchange(Other.ImageSize, 0);
            Bits = std::exchange(Other.Bits, nullptr);
            Header = Other.Header;
            std::memcpy(ColorTable, Other.ColorTable, sizeof ColorTable);
        }
        return *this;
    }
    TDIBInfos(const TDIBInfos&) = delete;
    TDIBInfos& operator=(const TDIBInfos&) = delete;

    // The same header, colour table and pixels, owning nothing; valid while this record keeps
    // its buffer.
    TDIBInfos View() const {
        TDIBInfos v;
        v.ImageSize = ImageSize;
        v.Bits = Bits;
        v.Header = Header;
        std::memcpy(v.ColorTable, ColorTable, sizeof ColorTable);
        return v;
    }

    std::int32_t ImageSize = 0;
    // The mapping that holds the pixels; Bits is the start of its view. Empty in a view.
    sys::TFileMapping FileMap;
    std::uint8_t* Bits = nullptr;
    TBitmapInfoHeader Header{};
    // 256 colours; while a bit-field picture is read its three masks stand in front.
    TRGBQuad ColorTable[260]{};
};
static_assert(offsetof(TDIBInfos, ColorTable) ==
              offsetof(TDIBInfos, Header) + sizeof(TBitmapInfoHeader));

// The formats a DIB's pixels can be in; the last two exist only as conversion targets.
enum TLmPixelFormat : std::uint8_t {
    lmpf1Bit = 0,
    lmpf4Bit = 1,
    lmpf4BitRLE = 2,
    lmpf8Bit = 3,
    lmpf8BitRLE = 4,
    lmpf24Bit = 5,
    lmpfHalfTone = 6,
    lmpfHalfToneBW = 7,
};

class TLmLowHistogram;

// The step callback of the long conversions: called with a null argument a fixed number of times.
using TStepEvent = std::function<void(TObject* Sender)>;

LM_DECLARE_EXCEPTION(ELmDIBInvalidDIB, Exception);
LM_DECLARE_EXCEPTION(ELmDIBInvalidDIBFile, Exception);
LM_DECLARE_EXCEPTION(ELmDIBInvalidDIBPara, Exception);
LM_DECLARE_EXCEPTION(ELmDIBBadDIBType, Exception);
LM_DECLARE_EXCEPTION(ELmDIBInvalidPalette, Exception);
LM_DECLARE_EXCEPTION(ELmDIBCompressionFailed, Exception);
LM_DECLARE_EXCEPTION(ELmDIBAssert, Exception);

// Raises ELmDIBAssert with Message when Condition is false.
void DIBAssert(bool Condition, const char* Message);
// A zero-filled pixel buffer of Size bytes in a fresh file mapping; EOutOfResources when the
// mapping or its view cannot be made (also for a size of 0 or less, or one past 2 GiB).
sys::TFileMapping GetFileMap(std::int64_t Size);
// The same, handing the bare handle and view to a caller that releases them with ReleaseFileMap.
void GetFileMap(std::int64_t Size, sys::TMapHandle& FileMap, std::uint8_t*& Bits);
void ReleaseFileMap(sys::TMapHandle FileMap, void* Bits);
// Unmaps and closes an owned buffer, asserting that the system did both.
void ReleaseFileMap(sys::TFileMapping& FileMap);
// 1 -> 2, 4 -> 16, 8 -> 256, anything else -> 0.
int DefaultColorCount(int BitCount);
// Releases the buffer of Infos, if any, and clears its buffer fields.
void ReleaseDIBInfosBits(TDIBInfos& Infos);
// Gives Infos a fresh zero-filled buffer of Size bytes (GetFileMap) in place of the one it had.
void NewDIBInfosBits(TDIBInfos& Infos, std::int64_t Size);
// A palette built from the first biClrUsed colour-table entries; 0 when there are none.
sys::TPaletteHandle GetPaletteFromDIBInfos(const TDIBInfos& Infos);

// The shared store behind one or more TLmDIB objects.
class TLmInternalDIB : public TObject {
public:
    // The default DIB: 1 x 1 pixel, 8 bits, two black colour-table entries.
    TLmInternalDIB();
    ~TLmInternalDIB() override;
    TLmInternalDIB(const TLmInternalDIB&) = delete;
    TLmInternalDIB& operator=(const TLmInternalDIB&) = delete;

    // Builds a blank DIB in place; the store must hold no buffer.
    void CreateDIB(std::int32_t AWidth, std::int32_t AHeight, std::int32_t BitCount,
                   std::int32_t ColorCount);
    void FreeDIB();
    void UpdatePalette();

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream);
    void LoadFromClipboardFormat(sys::TGlobalHandle Data);
    sys::TGlobalHandle SaveToClipboardFormat();

    // The format of the header's bit count and compression; ELmDIBInvalidDIB for any other.
    TLmPixelFormat GetPixelFormat() const;
    // Converts the picture in place through a chain of single-step converters; the store must be
    // unshared. On failure the store keeps its old picture.
    // Counted, when given, is the picture's histogram for a Low reduction from 24 to 8 bits.
    void SetPixelFormat(TLmPixelFormat Target, std::uint8_t ConvertMethod, std::uint32_t KeyColor,
                        const TStepEvent& Step, TLmLowHistogram* Counted = nullptr);

    std::string ClassName() const override { return "TLmInternalDIB"; }

    std::int32_t RefCount = 1;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    sys::TPaletteHandle PaletteHandle = nullptr;
    TDIBInfos Infos;

private:
    friend class TLmDIB;
    struct TEmpty {};
    // A store without a buffer, for callers that fill it at once.
    explicit TLmInternalDIB(TEmpty) {}
    // Puts a completely read record in place of what the store held.
    void Install(TDIBInfos&& R);
};

// The reference a TLmDIB holds on its store. Counting in and out of the store's RefCount happens
// here only; the store goes with its last reference.
class TInternalDIBRef {
public:
    TInternalDIBRef() = default;
    ~TInternalDIBRef() { Release(); }
    TInternalDIBRef(const TInternalDIBRef&) = delete;
    TInternalDIBRef& operator=(const TInternalDIBRef&) = delete;

    // Takes a store nobody references yet, in place of the one referenced before.
    void Adopt(std::unique_ptr<TLmInternalDIB> Fresh) {
        Release();
        FStore = Fresh.release();
    }
    // References Other's store as well, in place of the one referenced before.
    void Share(const TInternalDIBRef& Other) {
        Release();
        FStore = Other.FStore;
        ++FStore->RefCount;
    }
    void Release() {
        if (FStore && --FStore->RefCount == 0) delete FStore;
        FStore = nullptr;
    }

    operator TLmInternalDIB*() const { return FStore; }
    TLmInternalDIB* operator->() const { return FStore; }
    TLmInternalDIB& operator*() const { return *FStore; }

private:
    TLmInternalDIB* FStore = nullptr;
};

class TLmDIB : public TLmGraphic {
public:
    TLmDIB();
    ~TLmDIB() override;

    void ReleaseInternalDIB();
    // Makes the store private to this object before it changes the picture in place.
    void UniqueDIB();
    void UpdatePaletteModified();

    int GetWidth() override;
    void SetWidth(int Value) override;
    int GetHeight() override;
    void SetHeight(int Value) override;
    std::uint16_t GetBitCount();
    void SetBitCount(std::int32_t Value);
    std::int32_t GetPaletteSize();
    bool GetEmpty() override;
    std::uint16_t GetClipboardFormat() override;

    void Assign(TPersistent* Source) override;
    // A blank picture of this shape in place of the current one: pixels zero, and 1, 4 and 8
    // bits get their full table of black entries. Invalid parameters raise
    // ELmDIBInvalidDIBPara and leave the picture as it was.
    void CreateBlank(int AWidth, int AHeight, int BitCount);
    sys::TPaletteHandle GetPalette() override;
    void SetPalette(sys::TPaletteHandle Value) override;

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    void LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                 sys::TPaletteHandle APalette) override;
    void SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                               sys::TPaletteHandle& APalette) override;

#ifdef _WIN32
    // Stretches the picture into Rect, as the halftone mode asks.
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
#endif

    TLmPixelFormat GetPixelFormat();
    // Converts the picture; setting the current format does nothing.
    void SetPixelFormat(TLmPixelFormat Value);
    // Reduces or unpacks the picture to 8 bits per pixel, always with the Low reduction.
    void ConvertTo8Bit();
    // The same with the picture's pixels counted beforehand, as they were decoded: the result is
    // that of ConvertTo8Bit(). A histogram that does not hold exactly this picture's pixels is
    // passed over and the picture counted afresh. The histogram is spent afterwards.
    void ConvertTo8Bit(TLmLowHistogram& Counted);

    void InitProgress(std::int32_t Total, const std::string& Message);
    void BeginProgress();
    void StepProgress(TObject* Sender);
    void EndProgress();

    std::string ClassName() const override {
        return "TLmDIB";
    }

    TInternalDIBRef InternalDIB;
    // 0: the Low colour reductions from 24 bits, 1: the High ones.
    std::uint8_t ConvertMethod = 0;
    // The colour that becomes white in conversions to 1 bit per pixel.
    TColor BWColor = clWhite;
    // 0 draw as is, 1 colour halftone, 2 black and white.
    std::uint8_t HalftoneMode = 0;
    std::int32_t ProgressCount = 0;
    std::int32_t ProgressTotal = 0;
    std::string ProgressMessage;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void ChangePixelFormat(TLmPixelFormat Value, TLmLowHistogram* Counted);
    // Installs a store built by the caller in place of the current one.
    void ReplaceInternalDIB(std::unique_ptr<TLmInternalDIB> Store);
    // A new blank store of the given shape; the object is unchanged when it raises.
    void ReplaceWithBlank(std::int32_t AWidth, std::int32_t AHeight, std::int32_t BitCount,
                          std::int32_t ColorCount);
#ifdef _WIN32
    // The exchange with toolkit bitmaps; false when the other side is no TBitmap.
    bool AssignFromBitmap(TPersistent* Source);
    bool AssignToBitmap(TPersistent* Dest);
#endif
};
