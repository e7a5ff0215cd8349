#pragma once
// The graphic base of the DIB library: a second progress event, clipboard assignment and the
// palette and clipboard-format operations every library graphic provides.
#include <cstdint>
#include <string>

#include "toolkit/Graphics.h"

class TLmGraphic : public TGraphic {
public:
    // Assignment from the toolkit's clipboard loads the graphic's own clipboard format;
    // everything else is the toolkit's assignment.
    void Assign(TPersistent* Source) override;

    // Calls OnProgress, when set, with the same values.
    virtual void Progress(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                          bool RedrawNow, const TRect& R, const std::string& Msg);

    virtual sys::TPaletteHandle GetPalette() = 0;
    virtual void SetPalette(sys::TPaletteHandle Value) = 0;
    virtual std::uint16_t GetClipboardFormat() = 0;

    std::string ClassName() const override { return "TLmGraphic"; }

    TProgressEvent OnProgress;
};
