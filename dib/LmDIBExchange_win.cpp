// Exchange between TLmDIB and the toolkit's device bitmaps, drawing, and the DIB canvas.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dib/LmDIBCanvas.h"

namespace {

constexpr const char* CanvasError = "TLmDIBCanvas.Create: Cannot Create Memory DC";

// A copy of a DIB's header and colour table as the system reads them. A run-length picture's
// data size is held to the buffer we own, so the system never reads past it.
struct TSafeInfo {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
    explicit TSafeInfo(const TDIBInfos& Infos) {
        static_assert(sizeof(BITMAPINFOHEADER) == sizeof(TBitmapInfoHeader));
        std::memcpy(&Header, &Infos.Header, sizeof Header);
        if (Header.biClrUsed > 256) Header.biClrUsed = 256;
        if (Header.biCompression == biBitFields)
            std::memcpy(Colors, Infos.ColorTable, 3 * sizeof(RGBQUAD));
        else
            std::memcpy(Colors, Infos.ColorTable, Header.biClrUsed * sizeof(RGBQUAD));
        const auto size = static_cast<DWORD>(Infos.ImageSize);
        if ((Header.biCompression == biRLE8 || Header.biCompression == biRLE4) &&
            (Header.biSizeImage == 0 || Header.biSizeImage > size))
            Header.biSizeImage = size;
    }
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};
static_assert(offsetof(TSafeInfo, Colors) == sizeof(BITMAPINFOHEADER));

// Holds a DIB's HalftoneMode at 0 for one scope and puts the old value back, also on failure.
class TDirectMode {
public:
    explicit TDirectMode(TLmDIB& DIB) : FDIB(DIB), FSaved(DIB.HalftoneMode) {
        DIB.HalftoneMode = 0;
    }
    ~TDirectMode() { FDIB.HalftoneMode = FSaved; }
    TDirectMode(const TDirectMode&) = delete;
    TDirectMode& operator=(const TDirectMode&) = delete;

private:
    TLmDIB& FDIB;
    std::uint8_t FSaved;
};

HPALETTE AsPalette(sys::TPaletteHandle Palette) {
    return static_cast<HPALETTE>(Palette);
}

} // namespace

bool TLmDIB::AssignFromBitmap(TPersistent* Source) {
    auto* bitmap = dynamic_cast<TBitmap*>(Source);
    if (!bitmap) return false;
    HBITMAP handle = bitmap->GetHandle();
    // An empty bitmap has no handle: the zero size below is refused like any other.
    BITMAP bm{};
    if (handle) GetObjectW(handle, sizeof bm, &bm);
    int bits = bm.bmBitsPixel * bm.bmPlanes;
    if (bits == 16 || bits == 32) bits = 24;

    auto store = std::unique_ptr<TLmInternalDIB>(new TLmInternalDIB(TLmInternalDIB::TEmpty{}));
    store->CreateDIB(bm.bmWidth, bm.bmHeight, bits, 0);
    // The system reads a bitmap only while no device context holds it.
    bitmap->Dormant();
    {
        TWindowDC screen;
        TSelectPalette palette(screen.Get(), bitmap->GetPalette());
        GetDIBits(screen.Get(), handle, 0, static_cast<UINT>(store->Height), store->Infos.Bits,
                  reinterpret_cast<BITMAPINFO*>(&store->Infos.Header), DIB_RGB_COLORS);
    }
    TBitmapInfoHeader& h = store->Infos.Header;
    if (h.biClrUsed == 0) h.biClrUsed = static_cast<std::uint32_t>(DefaultColorCount(bits));

    ReplaceInternalDIB(std::move(store));
    InternalDIB->UpdatePalette();
    UpdatePaletteModified();
    Changed(this);
    return true;
}

bool TLmDIB::AssignToBitmap(TPersistent* Dest) {
    auto* bitmap = dynamic_cast<TBitmap*>(Dest);
    if (!bitmap) return false;
    bitmap->SetHeight(GetHeight());
    bitmap->SetWidth(GetWidth());
    TDirectMode direct(*this);
    bitmap->SetPalette(CopyPalette(AsPalette(GetPalette())));
    TSafeInfo info(InternalDIB->Infos);
    StretchDIBits(bitmap->Canvas()->GetHandle(), 0, 0, GetWidth(), GetHeight(), 0, 0, GetWidth(),
                  GetHeight(), InternalDIB->Infos.Bits, info.Get(), DIB_RGB_COLORS, SRCCOPY);
    return true;
}

void TLmDIB::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!InternalDIB) return;
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    if (HalftoneMode == 0) {
        HPALETTE palette = AsPalette(GetPalette());
        HDC dc = ACanvas->GetHandle();
        TSelectPalette selected(dc, palette);
        TStretchMode mode(dc, COLORONCOLOR);
        TSafeInfo info(InternalDIB->Infos);
        StretchDIBits(dc, Rect.Left, Rect.Top, w, h, 0, 0, GetWidth(), GetHeight(),
                      InternalDIB->Infos.Bits, info.Get(), DIB_RGB_COLORS, ACanvas->CopyMode);
        return;
    }
    if (HalftoneMode != 1 && HalftoneMode != 2) return;
    if (w == 0 || h == 0) return;
    TLmDIB temp;
    {
        TDirectMode direct(*this);
        temp.SetWidth(std::abs(w));
        temp.SetHeight(std::abs(h));
        temp.SetBitCount(GetBitCount());
        temp.SetPalette(CopyPalette(AsPalette(GetPalette())));
        TLmDIBCanvas canvas(&temp);
        // Upright here; the final drawing below mirrors it as Rect asks.
        canvas.StretchDraw({0, 0, std::abs(w), std::abs(h)}, this);
    }
    temp.SetPixelFormat(HalftoneMode == 1 ? lmpfHalfTone : lmpfHalfToneBW);
    temp.Draw(ACanvas, Rect);
}

// ---- TLmDIBCanvas ---------------------------------------------------------------------------

TLmDIBCanvas::TLmDIBCanvas(TLmDIB* ADIB) : FDIB(ADIB) {
    ADIB->UniqueDIB();
    FMemoryDC = TMemoryDC(nullptr);
    if (!FMemoryDC.Get()) throw EOutOfResources(CanvasError);
    // What is made up to a failure goes with the members.
    {
        TDirectMode direct(*ADIB);
        FSelectedPalette.emplace(FMemoryDC.Get(), AsPalette(ADIB->GetPalette()));
    }
    TSafeInfo info(ADIB->InternalDIB->Infos);
    FDIBSection.Reset(
        CreateDIBSection(FMemoryDC.Get(), info.Get(), DIB_RGB_COLORS, &FSectionBits,
                         reinterpret_cast<HANDLE>(ADIB->InternalDIB->Infos.FileMap.Handle()), 0));
    if (!FDIBSection) throw EOutOfResources(CanvasError);
    FSelectedBitmap.emplace(FMemoryDC.Get(), FDIBSection);
    SetHandle(FMemoryDC.Get());
}

void TLmDIBCanvas::Release() {
    // GDI may batch drawing: the pixels must be in the mapping before anyone reads them.
    GdiFlush();
    FSelectedBitmap.reset();
    FSelectedPalette.reset();
    FDIBSection.Reset();
    SetHandle(nullptr);
    FMemoryDC.Reset();
    FSectionBits = nullptr;
}

TLmDIBCanvas::~TLmDIBCanvas() {
    Release();
    // A destructor cannot raise: a store that was shared against the rules gets no notice
    // rather than ending the program.
    try {
        FDIB->UpdatePaletteModified();
        FDIB->Changed(FDIB);
    } catch (...) {
    }
}
