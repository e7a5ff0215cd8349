/*
 * Reads a clipboard source through the format and loading methods of the derived graphic, and
 * forwards progress reports to the event handler.
 */
#include "dib/LmGraph.h"

#include "toolkit/Clipboard.h"

void TLmGraphic::Assign(TPersistent* Source) {
    auto* clipboard = dynamic_cast<TClipboard*>(Source);
    // A null Source also takes this branch, since casting null yields null.
    if (!clipboard) {
        TGraphic::Assign(Source);
        return;
    }
    clipboard->Open();
    try {
        std::uint16_t format = GetClipboardFormat();
        sys::TGlobalHandle data = clipboard->GetAsHandle(format);
        auto palette = static_cast<sys::TPaletteHandle>(clipboard->GetAsHandle(CF_PALETTE_FORMAT));
        LoadFromClipboardFormat(format, data, palette);
    } catch (...) {
        // Without this, a load that throws would skip the Close below.
        clipboard->Close();
        throw;
    }
    clipboard->Close();
}

void TLmGraphic::Progress(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                          bool RedrawNow, const TRect& R, const std::string& Msg) {
    if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}
