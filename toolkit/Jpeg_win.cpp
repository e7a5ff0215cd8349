/*
 * Hands the decoded JPEG to GDI, either as a device bitmap given to a TBitmap or stretched
 * straight onto a canvas. Both paths decode the whole picture into a temporary buffer, describe it
 * with the same header and drop it afterwards.
 */
#include "toolkit/Jpeg.h"

#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/SysUtils.h"

namespace {

BITMAPINFOHEADER DIBHeader(int Width, int Height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = Width;
    // A positive height tells GDI that the rows run bottom-up, the order DecodeTo24BitDIB writes.
    h.biHeight = Height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

} // namespace

void TJPEGImage::AssignTo(TPersistent* Dest) {
    auto* bitmap = dynamic_cast<TBitmap*>(Dest);
    if (!bitmap) {
        TGraphic::AssignTo(Dest);
        return;
    }
    if (GetEmpty()) {
        bitmap->Assign(nullptr);
        return;
    }
    // Rows are padded, so a picture 5 pixels wide and 2 high takes 16 x 2 = 32 bytes, not 30.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(Stride() * FHeight));
    DecodeTo24BitDIB(bits.data(), static_cast<std::int64_t>(bits.size()));
    BITMAPINFOHEADER h = DIBHeader(FWidth, FHeight);
    TGdiBitmap b(CreateDIBitmap(TWindowDC().Get(), &h, CBM_INIT, bits.data(),
                                reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS));
    if (!b) throw EOutOfResources("Out of system resources");
    bitmap->SetPalette(nullptr);
    bitmap->SetHandle(b);
    b.Release(); // the bitmap owns it now
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (GetEmpty() || !ACanvas) return;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(Stride() * FHeight));
    DecodeTo24BitDIB(bits.data(), static_cast<std::int64_t>(bits.size()));
    BITMAPINFOHEADER h = DIBHeader(FWidth, FHeight);
    HDC dc = ACanvas->GetHandle();
    TStretchMode mode(dc, COLORONCOLOR);
    StretchDIBits(dc, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, 0, 0,
                  FWidth, FHeight, bits.data(), reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                  ACanvas->CopyMode);
}
