#pragma once
// Windows only: the canvas over a TLmDIB's own pixels. Kept apart from LmDIB.h so that the
// portable library's users do not take in the system's headers and their macros.
#include <optional>

#include "dib/LmDIB.h"
#include "toolkit/Bitmap.h"
#include "toolkit/GdiOwners_win.h"

// A canvas that draws straight into a TLmDIB's pixels: a DIB section laid over the DIB's own
// file mapping. While it exists the DIB must not be resized, reloaded, shared or converted.
class TLmDIBCanvas : public TCanvas {
public:
    explicit TLmDIBCanvas(TLmDIB* ADIB);
    // Tells the DIB's users that its pixels changed.
    ~TLmDIBCanvas() override;

private:
    void Release();

    // Declared in the order they are made; they go in reverse.
    TMemoryDC FMemoryDC;
    TGdiBitmap FDIBSection;
    TLmDIB* FDIB;
    std::optional<TSelectPalette> FSelectedPalette;
    std::optional<TSelectObject> FSelectedBitmap;
    void* FSectionBits = nullptr;
};
