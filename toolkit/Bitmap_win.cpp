/*
 * Canvas drawing and device-bitmap storage over GDI, with bitmap-file and clipboard transfer on
 * top. A canvas gets its device context only when GetHandle is first called, and for a bitmap that
 * context holds the bitmap and palette selected. Resizing, assigning and loading build the new
 * picture aside and then hand it to Replace, which frees the context before it swaps the handles;
 * the callers then report through Changed. The clipboard methods go through the stream methods,
 * adding or removing the 14-byte file header. Since GDI lets a bitmap be selected into one context
 * at a time, code that needs the raw bitmap calls Deselect first.
 */
#include "toolkit/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/BmpFormat.h"
#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"

// ---- TCanvas --------------------------------------------------------------------------------

HDC TCanvas::GetHandle() {
    // A descendant's CreateHandle reports its result through SetHandle; the base one does nothing,
    // so a plain canvas without a handle reaches the throw below.
    if (!FHandle) CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
    FHandle = Value;
}

void TCanvas::FillRect(const TRect& Rect) {
    HDC dc = GetHandle();
    // BrushColor may be a system colour, so ColorToRGB resolves it at each call, and the brush
    // lives for this one fill.
    TGdiBrush brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(BrushColor))));
    if (!brush) throw EOutOfResources("Out of system resources");
    // GDI leaves out the right and bottom edges: {0, 0, 10, 10} paints columns and rows 0 to 9.
    // The call below needs its :: because this method hides the API function of the same name.
    const RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
    ::FillRect(dc, &r, brush);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (Graphic) Graphic->Draw(this, Rect);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (!Canvas) return;
    HDC dst = GetHandle();
    HDC src = Canvas->GetHandle();
    // COLORONCOLOR drops surplus rows and columns when shrinking, where the default mode would
    // combine them with AND and darken the picture. The old mode is put back because the context
    // may belong to someone else.
    const int oldMode = SetStretchBltMode(dst, COLORONCOLOR);
    // Extents are plain differences, so a rectangle whose Right is less than its Left gives a
    // negative width, which StretchBlt treats as mirroring. The raster operation is that of the
    // destination canvas, not of the source.
    StretchBlt(dst, Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top, src,
               Source.Left, Source.Top, Source.Right - Source.Left, Source.Bottom - Source.Top,
               CopyMode);
    SetStretchBltMode(dst, oldMode);
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->GetEmpty()) return;
    Graphic->Draw(this, {X, Y, X + Graphic->GetWidth(), Y + Graphic->GetHeight()});
}

// ---- CopyPalette ----------------------------------------------------------------------------

namespace {

HPALETTE PaletteOf(const PALETTEENTRY* entries, unsigned count) {
    // The cast below reads one entry type as the other, which works only while both have the same
    // size.
    static_assert(sizeof(PALETTEENTRY) == sizeof(sys::TPaletteEntry));
    return static_cast<HPALETTE>(
        sys::CreatePaletteOf(reinterpret_cast<const sys::TPaletteEntry*>(entries), count));
}

} // namespace

HPALETTE CopyPalette(HPALETTE Palette) {
    if (!Palette) return nullptr;
    WORD count = 0;
    // For a palette GetObjectW yields just a WORD with the number of entries.
    if (GetObjectW(Palette, sizeof count, &count) == 0 || count == 0) return nullptr;
    std::vector<PALETTEENTRY> entries(count);
    const UINT got = GetPaletteEntries(Palette, 0, count, entries.data());
    return PaletteOf(entries.data(), got);
}

// ---- TBitmap --------------------------------------------------------------------------------

// The bitmap's canvas: a memory DC with the bitmap and its palette selected, made when first
// used and dropped whenever the bitmap or palette is replaced (a bitmap can sit in one DC only).
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    // Only the owner's address is stored here; its handles are read later, in CreateHandle.
    explicit TBitmapCanvas(TBitmap* Owner) : FOwner(Owner) {}
    ~TBitmapCanvas() override { FreeHandle(); }

    void FreeHandle() {
        if (!HandleAllocated()) return;
        // Both selections must end while the device context still exists, so the context goes
        // last. Clearing the handle in between makes the next GetHandle call CreateHandle again.
        FSelectedBitmap.reset();
        FSelectedPalette.reset();
        SetHandle(nullptr);
        FDC.Reset();
    }

protected:
    void CreateHandle() override {
        TMemoryDC dc(nullptr);
        if (!dc.Get()) throw EOutOfResources("Out of system resources");
        // The handle is published by SetHandle only after both selections are made, so GetHandle
        // never returns a half-prepared context.
        FDC = std::move(dc);
        FSelectedBitmap.emplace(FDC.Get(), FOwner->FHandle);
        FSelectedPalette.emplace(FDC.Get(), FOwner->FPalette);
        SetHandle(FDC.Get());
    }

private:
    TBitmap* FOwner;
    TMemoryDC FDC;
    std::optional<TSelectObject> FSelectedBitmap;
    std::optional<TSelectPalette> FSelectedPalette;
};

namespace {

TMemoryDC NewMemoryDC() {
    TMemoryDC dc(nullptr);
    if (!dc.Get()) throw EOutOfResources("Out of system resources");
    return dc;
}

// A memory DC with one bitmap selected, for the length of one copy.
class TScratchDC {
public:
    explicit TScratchDC(HBITMAP Bitmap) : FDC(NewMemoryDC()), FSelected(FDC.Get(), Bitmap) {}
    HDC Handle() const { return FDC.Get(); }

private:
    // Member order matters: the context is built before the selection that uses it and destroyed
    // after it.
    TMemoryDC FDC;
    TSelectObject FSelected;
};

// A white device bitmap of the screen's depth.
HBITMAP NewScreenBitmap(int Width, int Height) {
    // The bitmap is made compatible with a window context because a fresh memory context holds a 1
    // x 1 monochrome bitmap, and one compatible with that would be monochrome too.
    TGdiBitmap b(CreateCompatibleBitmap(TWindowDC().Get(), Width, Height));
    if (!b) throw EOutOfResources("Out of system resources");
    TScratchDC dc(b);
    PatBlt(dc.Handle(), 0, 0, Width, Height, WHITENESS);
    // The scratch context ends with this return, so the caller receives a bitmap that is selected
    // nowhere and may select it or pass it to SetDIBits. Until here b deletes it if something
    // throws.
    return b.Release();
}

} // namespace

// The canvas object exists from the start, though without a device context, so Deselect and Canvas
// need no null check.
TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(this)) {}

// Defined here because the unique_ptr needs the complete TBitmapCanvas to delete it, and the
// header only declares that class.
TBitmap::~TBitmap() = default;

bool TBitmap::GetEmpty() {
    // The handle decides, not the sizes: a bitmap of 10 x 0 is empty although its width is 10.
    return FHandle == nullptr;
}

void TBitmap::Deselect() {
    FCanvas->FreeHandle();
}

void TBitmap::Dormant() {
    Deselect();
}

TCanvas* TBitmap::Canvas() {
    return FCanvas.get();
}

// Takes ownership of both handles. It doesn't call Changed, so each caller does that once its
// state is complete.
void TBitmap::Replace(HBITMAP Bitmap, int AWidth, int AHeight, HPALETTE Palette) {
    // Must come first: GDI won't delete a bitmap that is still selected into a context. Any HDC
    // obtained from the canvas earlier is invalid afterwards.
    Deselect();
    FHandle.Reset(Bitmap);
    FPalette.Reset(Palette);
    FWidth = AWidth;
    FHeight = AHeight;
}

void TBitmap::Resize(int AWidth, int AHeight) {
    // Negative sizes count as 0. A single zero side is remembered without a bitmap, so on a new
    // object SetWidth(10) stores 10 x 0 and SetHeight(5) then creates the 10 x 5 bitmap.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight) return;
    TGdiBitmap b;
    if (AWidth > 0 && AHeight > 0) {
        // The old bitmap has to leave the canvas's context before the scratch context below can
        // select it.
        Deselect();
        b.Reset(NewScreenBitmap(AWidth, AHeight));
        if (FHandle) {
            TScratchDC dst(b), src(FHandle);
            // Only the area common to both sizes is copied: going from 100 x 50 to 60 x 80 copies
            // 60 x 50, and the lower 30 rows stay white from NewScreenBitmap.
            BitBlt(dst.Handle(), 0, 0, std::min(AWidth, FWidth), std::min(AHeight, FHeight),
                   src.Handle(), 0, 0, SRCCOPY);
        }
    }
    Replace(b.Release(), AWidth, AHeight, FPalette);
    Changed(this);
}

void TBitmap::SetWidth(int Value) {
    Resize(Value, FHeight);
}

void TBitmap::SetHeight(int Value) {
    Resize(FWidth, Value);
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    Resize(AWidth, AHeight);
}

void TBitmap::SetHandle(HBITMAP Value) {
    BITMAP bm{};
    // A handle that can't be read is refused before anything is replaced, so the bitmap keeps its
    // picture and doesn't adopt Value. A null Value skips the query and leaves bm zeroed, giving a
    // 0 x 0 bitmap.
    if (Value && GetObjectW(Value, sizeof bm, &bm) == 0)
        throw EInvalidGraphic("Invalid bitmap handle");
    Replace(Value, bm.bmWidth, bm.bmHeight, FPalette);
    Changed(this);
}

void TBitmap::SetPalette(HPALETTE Value) {
    if (Value == FPalette) return;
    Replace(FHandle, FWidth, FHeight, Value);
    Changed(this);
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        Replace(nullptr, 0, 0, nullptr);
        Changed(this);
        return;
    }
    auto* other = dynamic_cast<TBitmap*>(Source);
    if (!other) {
        // Any other kind of source is left to the base class.
        TGraphic::Assign(Source);
        return;
    }
    if (other == this) return;
    TGdiBitmap b;
    if (other->FHandle) {
        b.Reset(NewScreenBitmap(other->FWidth, other->FHeight));
        TScratchDC dst(b);
        // The source is read through its own canvas because its bitmap may already be selected
        // there, and a second context could not select it.
        BitBlt(dst.Handle(), 0, 0, other->FWidth, other->FHeight, other->Canvas()->GetHandle(), 0,
               0, SRCCOPY);
    }
    Replace(b.Release(), other->FWidth, other->FHeight, CopyPalette(other->FPalette));
    Changed(this);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!FHandle || !ACanvas) return;
    HDC dst = ACanvas->GetHandle();
    HDC src = Canvas()->GetHandle();
    // The palette is selected into the target as well, so that on a palette device the colours are
    // matched to this picture's.
    TSelectPalette palette(dst, FPalette);
    TStretchMode mode(dst, COLORONCOLOR);
    StretchBlt(dst, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, src, 0, 0,
               FWidth, FHeight, ACanvas->CopyMode);
}

// ---- bitmap files ---------------------------------------------------------------------------

namespace {

// What went wrong with a file, in the words of our bitmap's errors.
const char* Problem(tk::TBmpError Error) {
    // There is no default case, so a compiler can warn when an enumerator is added without a text.
    switch (Error) {
    case tk::TBmpError::NotBitmapFile:
        return "not a bitmap file";
    case tk::TBmpError::HeaderSize:
        return "unknown header";
    case tk::TBmpError::TruncatedHeader:
        return "truncated header";
    case tk::TBmpError::BitCount:
        return "invalid bit count";
    case tk::TBmpError::Compression:
        return "invalid compression";
    case tk::TBmpError::WidthOrHeight:
        return "invalid size";
    case tk::TBmpError::TopDownRle:
        return "top-down run-length picture";
    case tk::TBmpError::TooLarge:
        return "picture too large";
    case tk::TBmpError::TruncatedMasks:
        return "truncated masks";
    case tk::TBmpError::TruncatedTable:
        return "truncated colour table";
    case tk::TBmpError::PixelDataMissing:
        return "pixel data missing";
    case tk::TBmpError::DataTooShort:
        return "pixel data too short";
    case tk::TBmpError::None:
        break;
    }
    return "unknown error";
}

[[noreturn]] void Bad(const char* what) {
    throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + what);
}

} // namespace

void TBitmap::LoadFromStream(TStream& Stream) {
    const std::int64_t avail = Stream.Remaining();
    // Everything left in the stream is read as one file. The unsigned cast turns a negative count
    // into a huge one, which meets the same limit.
    if (static_cast<std::uint64_t>(avail) > tk::MaxBufferSize) Bad("file too large");
    std::vector<std::uint8_t> file(static_cast<std::size_t>(avail));
    Stream.ReadBuffer(file.data(), avail);
    tk::TBmpPicture p;
    const tk::TBmpError e = tk::ReadBmpFile(file.data(), file.size(), p);
    if (e != tk::TBmpError::None) Bad(Problem(e));

    TGdiBitmap b(NewScreenBitmap(p.Width, p.Rows));
    // p.Pixels points into file or into p.Unpacked, so both must outlive this call. SetDIBits
    // returns the number of rows copied, 0 on failure, and requires that b is selected into no
    // context.
    const int copied = SetDIBits(TWindowDC().Get(), b, 0, static_cast<UINT>(p.Rows), p.Pixels,
                                 reinterpret_cast<const BITMAPINFO*>(&p.Info), DIB_RGB_COLORS);
    if (copied <= 0) Bad("the system refused the pixels");
    HPALETTE pal = nullptr;
    // Only indexed pictures carry a palette. File entries are stored blue, green, red, while
    // PALETTEENTRY starts with red, hence the copy by field. ReadBmpFile limits the count to what
    // the bit depth can index.
    if (p.Info.Header.biBitCount <= 8) {
        PALETTEENTRY e[256];
        for (unsigned k = 0; k < p.PaletteEntries; ++k)
            e[k] = {p.Info.Colors[k].rgbRed, p.Info.Colors[k].rgbGreen, p.Info.Colors[k].rgbBlue,
                    0};
        pal = PaletteOf(e, p.PaletteEntries);
    }
    // The current picture is given up only here, after every check has passed.
    Replace(b.Release(), p.Width, p.Rows, pal);
    Changed(this);
}

void TBitmap::SaveToStream(TStream& Stream) {
    const int w = FHandle ? FWidth : 0, hgt = FHandle ? FHeight : 0;
    // Rows are padded to four bytes: 5 pixels take 15 bytes and occupy 16, so a 5 x 2 picture has
    // 32 bytes of pixels and a file of 86. Without a bitmap only the 54 header bytes are written.
    const auto image = tk::CheckedProduct(
        {static_cast<std::uint64_t>(tk::RowStride(w, 24)), static_cast<std::uint64_t>(hgt)});
    if (!image) throw EInvalidGraphic("Bitmap image is not valid: picture too large");
    std::vector<std::uint8_t> out(14 + 40 + static_cast<std::size_t>(*image));
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = w;
    bih.biHeight = hgt;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    if (FHandle) {
        Deselect(); // GetDIBits wants the bitmap out of every DC
        // GetDIBits may fill in fields of the header it is given, so it works on a copy and bih
        // goes into the file as set above.
        BITMAPINFOHEADER q = bih;
        GetDIBits(TWindowDC().Get(), FHandle, 0, static_cast<UINT>(hgt), out.data() + 54,
                  reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS);
    }
    const std::uint32_t total = static_cast<std::uint32_t>(out.size());
    // The file header is written field by field: signature at 0, total size at 2, pixel offset at
    // 10. The reserved bytes between keep the vector's zeros.
    out[0] = 'B';
    out[1] = 'M';
    std::memcpy(&out[2], &total, 4);
    const std::uint32_t off = 54;
    std::memcpy(&out[10], &off, 4);
    std::memcpy(&out[14], &bih, 40);
    Stream.WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
}

void TBitmap::LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                      sys::TPaletteHandle) {
    if (AFormat != CF_DIB_FORMAT || !AData) throw EInvalidGraphic("Unsupported clipboard format");
    sys::TGlobalLock lock(AData);
    if (!lock.Data()) throw EInvalidGraphic("Unsupported clipboard format");
    const std::size_t n = sys::GlobalBlockSize(AData);
    // A clipboard DIB is a bitmap file without its file header.
    std::vector<std::uint8_t> file(14 + n);
    // The pixel offset at byte 10 stays 0, which makes ReadBmpFile take the pixels straight after
    // the header and colour table. The data is copied, so AData is not taken over, and the palette
    // comes from the colour table rather than from the parameter.
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(file.data() + 14, lock.Data(), n);
    TMemoryStream s(std::move(file));
    LoadFromStream(s);
}

void TBitmap::SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                                    sys::TPaletteHandle& APalette) {
    TMemoryStream s;
    SaveToStream(s);
    // Leaves out the 14-byte file header, since CF_DIB data begins with the info header.
    const std::size_t n = s.Bytes().size() - 14;
    sys::TGlobalHandle block = sys::GlobalAllocZeroed(n);
    if (!block) throw EOutOfMemory("Out of memory");
    {
        // The inner scope ends the lock before the block is handed out.
        sys::TGlobalLock lock(block);
        std::memcpy(lock.Data(), s.Bytes().data() + 14, n);
    }
    // The results are set only after the copy has succeeded. The palette is a new one, separate
    // from the bitmap's own, and is 0 when the bitmap has none.
    AFormat = CF_DIB_FORMAT;
    AData = block;
    APalette = CopyPalette(FPalette);
}
