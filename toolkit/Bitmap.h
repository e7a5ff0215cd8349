#pragma once
// The toolkit's canvas and device bitmap over GDI (Windows only).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/GdiOwners_win.h"
#include "toolkit/Graphics.h"

// A drawing surface over a device context. A plain canvas draws on a handle that someone else
// owns (SetHandle); descendants make their own in CreateHandle when first asked.
class TCanvas : public TPersistent {
public:
    TCanvas() = default;
    ~TCanvas() override = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Makes the handle on first use through CreateHandle; raises EInvalidOperation
    // "Canvas does not allow drawing" when there is none to be had.
    HDC GetHandle();
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    DWORD CopyMode = SRCCOPY;
    TColor BrushColor = clWhite; // colour of FillRect

    void FillRect(const TRect& Rect);
    // The whole graphic stretched into Rect: Graphic->Draw(this, Rect).
    void StretchDraw(const TRect& Rect, TGraphic* Graphic);
    // Source of Canvas stretched into Dest of this canvas, in the stretch mode of StretchDraw.
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    // The graphic at its own size with its top-left corner at (X, Y).
    void Draw(int X, int Y, TGraphic* Graphic);

    std::string ClassName() const override { return "TCanvas"; }

protected:
    virtual void CreateHandle() {}

private:
    HDC FHandle = nullptr;
};

// A device bitmap of the screen's depth with a memory-DC canvas. A 0 x 0 bitmap has no handle.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    bool GetEmpty() override;
    int GetWidth() override { return FWidth; }
    int GetHeight() override { return FHeight; }
    // Resizing keeps the top-left part of the picture; new area is white.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void SetSize(int AWidth, int AHeight);

    // A device bitmap of the current size (none while either side is 0).
    HBITMAP GetHandle() { return FHandle; }
    // Adopts Value (the bitmap deletes it later); size and depth come from the bitmap itself.
    void SetHandle(HBITMAP Value);
    // A canvas whose device context has this bitmap (and its palette) selected.
    TCanvas* Canvas();
    // Frees the canvas's device context, so that the system may read the bitmap (GetDIBits);
    // the canvas makes a new one when it is next used.
    void Dormant();

    HPALETTE GetPalette() { return FPalette; }
    // The bitmap takes the handle over and deletes it later (0 drops the palette).
    void SetPalette(HPALETTE Value);

    // Reads a Windows bitmap file (core or info header; 1, 4, 8, 16, 24 and 32 bits; RLE4 and
    // RLE8; top-down). A bad file raises EInvalidGraphic and leaves the bitmap as it was.
    void LoadFromStream(TStream& Stream) override;
    // Writes a 24-bit bitmap file of the picture.
    void SaveToStream(TStream& Stream) override;
    void LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                 sys::TPaletteHandle APalette) override;
    void SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                               sys::TPaletteHandle& APalette) override;

    // From another TBitmap (a copy of its picture and palette), nothing (empties it) or
    // whatever can assign itself to a bitmap.
    void Assign(TPersistent* Source) override;
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

    std::string ClassName() const override { return "TBitmap"; }

private:
    class TBitmapCanvas;
    friend class TBitmapCanvas;
    void Resize(int AWidth, int AHeight);
    void Replace(HBITMAP Bitmap, int AWidth, int AHeight, HPALETTE Palette);
    void Deselect();

    TGdiBitmap FHandle;
    TGdiPalette FPalette;
    int FWidth = 0, FHeight = 0;
    // Declared last, so that it goes first: the bitmap leaves its device context before it goes.
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

// A new palette with the entries of Palette; 0 for 0 or a palette that cannot be read.
HPALETTE CopyPalette(HPALETTE Palette);
