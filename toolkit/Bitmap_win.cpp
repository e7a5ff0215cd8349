#include "toolkit/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"

// ---- TCanvas --------------------------------------------------------------------------------

HDC TCanvas::GetHandle() {
    if (!FHandle) CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
    FHandle = Value;
}

void TCanvas::FillRect(const TRect& Rect) {
    HDC dc = GetHandle();
    TGdiBrush brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(BrushColor))));
    if (!brush) throw EOutOfResources("Out of system resources");
    const RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
    ::FillRect(dc, &r, brush);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (Graphic) Graphic->Draw(this, Rect);
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->GetEmpty()) return;
    Graphic->Draw(this, {X, Y, X + Graphic->GetWidth(), Y + Graphic->GetHeight()});
}

// ---- CopyPalette ----------------------------------------------------------------------------

namespace {

HPALETTE PaletteOf(const PALETTEENTRY* entries, unsigned count) {
    static_assert(sizeof(PALETTEENTRY) == sizeof(sys::TPaletteEntry));
    return static_cast<HPALETTE>(
        sys::CreatePaletteOf(reinterpret_cast<const sys::TPaletteEntry*>(entries), count));
}

} // namespace

HPALETTE CopyPalette(HPALETTE Palette) {
    if (!Palette) return nullptr;
    WORD count = 0;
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
    explicit TBitmapCanvas(TBitmap* Owner) : FOwner(Owner) {}
    ~TBitmapCanvas() override { FreeHandle(); }

    void FreeHandle() {
        if (!HandleAllocated()) return;
        FSelectedBitmap.reset();
        FSelectedPalette.reset();
        SetHandle(nullptr);
        FDC.Reset();
    }

protected:
    void CreateHandle() override {
        TMemoryDC dc(nullptr);
        if (!dc.Get()) throw EOutOfResources("Out of system resources");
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
    TMemoryDC FDC;
    TSelectObject FSelected;
};

// A white device bitmap of the screen's depth.
HBITMAP NewScreenBitmap(int Width, int Height) {
    TGdiBitmap b(CreateCompatibleBitmap(TWindowDC().Get(), Width, Height));
    if (!b) throw EOutOfResources("Out of system resources");
    TScratchDC dc(b);
    PatBlt(dc.Handle(), 0, 0, Width, Height, WHITENESS);
    return b.Release();
}

} // namespace

TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(this)) {}

TBitmap::~TBitmap() = default;

bool TBitmap::GetEmpty() {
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

void TBitmap::Replace(HBITMAP Bitmap, int AWidth, int AHeight, HPALETTE Palette) {
    Deselect();
    FHandle.Reset(Bitmap);
    FPalette.Reset(Palette);
    FWidth = AWidth;
    FHeight = AHeight;
}

void TBitmap::Resize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight) return;
    TGdiBitmap b;
    if (AWidth > 0 && AHeight > 0) {
        Deselect();
        b.Reset(NewScreenBitmap(AWidth, AHeight));
        if (FHandle) {
            TScratchDC dst(b), src(FHandle);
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
        TGraphic::Assign(Source);
        return;
    }
    if (other == this) return;
    TGdiBitmap b;
    if (other->FHandle) {
        b.Reset(NewScreenBitmap(other->FWidth, other->FHeight));
        TScratchDC dst(b);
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
    TSelectPalette palette(dst, FPalette);
    TStretchMode mode(dst, COLORONCOLOR);
    StretchBlt(dst, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, src, 0, 0,
               FWidth, FHeight, ACanvas->CopyMode);
}

// ---- bitmap files ---------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kBIRGB = 0, kBIRLE8 = 1, kBIRLE4 = 2, kBIBitFields = 3;

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

[[noreturn]] void Bad(const char* what) {
    throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + what);
}

// A BITMAPINFO of our own making: a 40-byte header, then 3 masks or up to 256 colours.
struct TInfo {
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};
static_assert(offsetof(TInfo, Colors) == sizeof(BITMAPINFOHEADER));

// Unpacks run-length pixel data into bottom-up uncompressed rows of the same depth. Runs that
// leave the picture are clipped; data that ends early leaves the rest of the picture index 0.
std::vector<std::uint8_t> DecodeRLE(const std::uint8_t* p, std::size_t n, int Width, int Rows,
                                    int Bits, std::size_t Stride) {
    std::vector<std::uint8_t> out(Stride * static_cast<std::size_t>(Rows));
    auto put = [&](std::int64_t x, std::int64_t y, std::uint8_t v) {
        if (x < 0 || x >= Width || y < 0 || y >= Rows) return;
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * Stride;
        if (Bits == 8) {
            row[x] = v;
        } else {
            const int shift = (x & 1) ? 0 : 4;
            row[x >> 1] =
                static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) | (v & 0xF) << shift);
        }
    };
    std::int64_t x = 0, y = 0;
    std::size_t i = 0;
    while (i + 1 < n && y < Rows) {
        const std::uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k, ++x)
                put(x, y, Bits == 8 ? value : (k & 1 ? value & 0xF : value >> 4));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta
            if (i + 1 >= n) break;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = Bits == 8 ? value : (value + 1u) / 2u;
            if (bytes > n - i) break;
            for (int k = 0; k < value; ++k, ++x) {
                const std::uint8_t b = p[i + (Bits == 8 ? k : k / 2)];
                put(x, y, Bits == 8 ? b : (k & 1 ? b & 0xF : b >> 4));
            }
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
    return out;
}

} // namespace

void TBitmap::LoadFromStream(TStream& Stream) {
    const std::int64_t avail = Stream.Remaining();
    if (static_cast<std::uint64_t>(avail) > tk::MaxBufferSize) Bad("file too large");
    std::vector<std::uint8_t> file(static_cast<std::size_t>(avail));
    Stream.ReadBuffer(file.data(), avail);
    const std::size_t size = file.size();
    const std::uint8_t* f = file.data();

    if (size < 14 + 12 || f[0] != 'B' || f[1] != 'M') Bad("not a bitmap file");
    const std::uint32_t offBits = U32(f + 10);
    const std::uint32_t hdrSize = U32(f + 14);
    const bool core = hdrSize == 12;
    if (!core && hdrSize != 40 && hdrSize != 52 && hdrSize != 56 && hdrSize != 108 &&
        hdrSize != 124)
        Bad("unknown header");
    if (size - 14 < hdrSize) Bad("truncated header");
    const std::uint8_t* h = f + 14;

    std::int64_t width, height;
    std::uint32_t planes, bits, compression = kBIRGB, clrUsed = 0, sizeImage = 0;
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        bits = U16(h + 10);
    } else {
        width = static_cast<std::int32_t>(U32(h + 4));
        height = static_cast<std::int32_t>(U32(h + 8));
        planes = U16(h + 12);
        bits = U16(h + 14);
        compression = U32(h + 16);
        sizeImage = U32(h + 20);
        clrUsed = U32(h + 32);
    }
    const bool topDown = height < 0;
    const std::int64_t rows = topDown ? -height : height;
    if (width <= 0 || rows == 0 || rows > 0x7FFFFFFF || planes != 1) Bad("invalid size");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Bad("invalid bit count");
    const bool rle = compression == kBIRLE8 || compression == kBIRLE4;
    if (!(compression == kBIRGB || (compression == kBIRLE8 && bits == 8) ||
          (compression == kBIRLE4 && bits == 4) ||
          (compression == kBIBitFields && (bits == 16 || bits == 32))))
        Bad("invalid compression");
    if (rle && topDown) Bad("top-down run-length picture");

    TInfo info;
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = static_cast<LONG>(width);
    info.Header.biHeight = static_cast<LONG>(height);
    info.Header.biPlanes = 1;
    info.Header.biBitCount = static_cast<WORD>(bits);
    info.Header.biCompression = compression == kBIBitFields ? BI_BITFIELDS : BI_RGB;

    // The colour table (or the three masks of a bit-field picture) after the header.
    std::size_t tableEnd = 14 + hdrSize;
    if (compression == kBIBitFields) {
        const std::uint8_t* m = h + 40;
        if (hdrSize == 40) {
            if (size - tableEnd < 12) Bad("truncated masks");
            m = f + tableEnd;
            tableEnd += 12;
        }
        for (int k = 0; k < 3; ++k) std::memcpy(&info.Colors[k], m + 4 * k, 4);
    } else if (bits <= 8) {
        const std::uint32_t maxColors = 1u << bits;
        const std::uint32_t colors = clrUsed == 0 || clrUsed > maxColors ? maxColors : clrUsed;
        const std::size_t entry = core ? 3 : 4;
        // A short table is read as far as the file has it; the rest stays black.
        const std::size_t room = (std::max(size, tableEnd) - tableEnd) / entry;
        const std::size_t have = std::min<std::size_t>(colors, room);
        for (std::size_t k = 0; k < have; ++k) {
            const std::uint8_t* e = f + tableEnd + k * entry;
            info.Colors[k] = {e[0], e[1], e[2], 0};
        }
        info.Header.biClrUsed = colors;
        tableEnd += have * entry;
        if (have < colors && offBits == 0) Bad("truncated colour table");
    }

    const std::size_t offset = offBits != 0 ? offBits : tableEnd;
    if (offset > size) Bad("pixel data missing");
    const std::size_t dataSize = size - offset;
    const std::uint64_t stride = static_cast<std::uint64_t>((width * bits + 31) / 32 * 4);
    const auto image = tk::CheckedProduct({stride, static_cast<std::uint64_t>(rows)});
    if (!image) Bad("picture too large");

    std::vector<std::uint8_t> unpacked;
    const std::uint8_t* pixels = f + offset;
    if (rle) {
        const std::size_t n = sizeImage != 0 && sizeImage <= dataSize ? sizeImage : dataSize;
        unpacked = DecodeRLE(pixels, n, static_cast<int>(width), static_cast<int>(rows),
                             static_cast<int>(bits), static_cast<std::size_t>(stride));
        pixels = unpacked.data();
    } else if (dataSize < *image) {
        Bad("pixel data too short");
    }

    TGdiBitmap b(NewScreenBitmap(static_cast<int>(width), static_cast<int>(rows)));
    const int copied = SetDIBits(TWindowDC().Get(), b, 0, static_cast<UINT>(rows), pixels,
                                 info.Get(), DIB_RGB_COLORS);
    if (copied <= 0) Bad("the system refused the pixels");
    HPALETTE pal = nullptr;
    if (bits <= 8) {
        PALETTEENTRY e[256];
        for (unsigned k = 0; k < info.Header.biClrUsed; ++k)
            e[k] = {info.Colors[k].rgbRed, info.Colors[k].rgbGreen, info.Colors[k].rgbBlue, 0};
        pal = PaletteOf(e, info.Header.biClrUsed);
    }
    Replace(b.Release(), static_cast<int>(width), static_cast<int>(rows), pal);
    Changed(this);
}

void TBitmap::SaveToStream(TStream& Stream) {
    const int w = FHandle ? FWidth : 0, hgt = FHandle ? FHeight : 0;
    const std::uint32_t stride = static_cast<std::uint32_t>((w * 24 + 31) / 32 * 4);
    const auto image = tk::CheckedProduct({stride, static_cast<std::uint64_t>(hgt)});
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
        BITMAPINFOHEADER q = bih;
        GetDIBits(TWindowDC().Get(), FHandle, 0, static_cast<UINT>(hgt), out.data() + 54,
                  reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS);
    }
    const std::uint32_t total = static_cast<std::uint32_t>(out.size());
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
    const std::size_t n = s.Bytes().size() - 14;
    sys::TGlobalHandle block = sys::GlobalAllocZeroed(n);
    if (!block) throw EOutOfMemory("Out of memory");
    {
        sys::TGlobalLock lock(block);
        std::memcpy(lock.Data(), s.Bytes().data() + 14, n);
    }
    AFormat = CF_DIB_FORMAT;
    AData = block;
    APalette = CopyPalette(FPalette);
}
