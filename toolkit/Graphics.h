#pragma once
// The toolkit's graphic base and the picture-format registry. Only what the program uses: a
// graphic that loads and saves itself through streams, files and clipboard blocks, and tells
// its listeners when it changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sys/GlobalMem.h"
#include "sys/Palette.h"
#include "toolkit/Classes.h"

class TCanvas;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// 0x00BBGGRR, as the system's COLORREF.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// A negative colour names a system colour (0x80000000 or its index).
TColor ColorToRGB(TColor Color);

enum TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TProgressEvent =
    std::function<void(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                       bool RedrawNow, const TRect& R, const std::string& Msg)>;

inline constexpr std::uint16_t CF_DIB_FORMAT = 8;
inline constexpr std::uint16_t CF_PALETTE_FORMAT = 9;

class TGraphic : public TPersistent {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    // Marks the graphic modified and fires OnChange.
    virtual void Changed(TObject* Sender);

    virtual bool GetEmpty() = 0;
    virtual int GetHeight() = 0;
    virtual int GetWidth() = 0;
    virtual void SetHeight(int Value) = 0;
    virtual void SetWidth(int Value) = 0;
    // Draws the picture stretched into Rect of the canvas (only Windows code has canvases).
    virtual void Draw(TCanvas* /*ACanvas*/, const TRect& /*Rect*/) {}

    // Open the named file read-only (create or replace it) and hand the stream on. Saving goes
    // through a temporary file beside the target, so a failed save never leaves a half-written
    // file where a good one was.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName);
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
    virtual void LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                         sys::TPaletteHandle APalette) = 0;
    virtual void SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                                       sys::TPaletteHandle& APalette) = 0;

    std::string ClassName() const override { return "TGraphic"; }

    bool Modified = false;
    TNotifyEvent OnChange;
};

// The registry that maps file extensions and clipboard formats to graphic classes.
struct TGraphicClass {
    std::string ClassName;
    std::unique_ptr<TGraphic> (*Create)();
};

namespace TPicture {
// Extensions are compared without regard to ASCII case and given without the dot.
void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                        const TGraphicClass& GraphicClass);
void RegisterClipboardFormat(std::uint16_t Format, const TGraphicClass& GraphicClass);
const TGraphicClass* FileFormatClass(const std::string& Extension);
std::string FileFormatDescription(const std::string& Extension);
const TGraphicClass* ClipboardFormatClass(std::uint16_t Format);
} // namespace TPicture
