#pragma once
// Windows only: the canvas over a TLmDIB's own pixels. Kept apart from LmDIB.h so that the
// portable library's users do not take in the system's headers and their macros.
#include "dib/LmDIB.h"
#include "toolkit/Bitmap.h"

// A canvas that draws straight into a TLmDIB's pixels: a DIB section laid over the DIB's own
// file mapping. While it exists the DIB must not be resized, reloaded, shared or converted.
class TLmDIBCanvas : public TCanvas {
public:
    explicit TLmDIBCanvas(TLmDIB* ADIB);
    // Tells the DIB's users that its pixels changed.
    ~TLmDIBCanvas() override;

private:
    void Release();

    HDC FMemoryDC = nullptr;
    HBITMAP FDIBSection = nullptr;
    TLmDIB* FDIB;
    HGDIOBJ FOldBitmap = nullptr;
    HPALETTE FOldPalette = nullptr;
    void* FSectionBits = nullptr;
};
