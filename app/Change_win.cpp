#include "app/Change.h"

#include <optional>

#include <windows.h>

#include "app/LoadPicture.h"
#include "app/PictureNames.h"
#include "app/Wallpaper.h"
#include "dib/LmDIB.h"
#include "dib/LmLowHistogram.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"

namespace lv {

namespace {

// Raised inside a try of a change that skips what it cannot read.
class ENothingDecodes : public Exception {
public:
    ENothingDecodes() : Exception("この画像を読めるデコーダがありません") {}
};

TRect Rect(const TFitRect& R) {
    return {R.Left, R.Top, R.Left + R.Width, R.Top + R.Height};
}

TLoadOptions LoadOptions(const TExtendedSettings& X) {
    return {.AutoOrient = X.ExifOrientation, .SystemDecoders = X.SystemDecoders};
}

// The picture at the forced size, in the fit mode of the fourth page.
void DecodeFitted(const std::string& Name, const TChangeSettings& S, TSusiePlugIn* PlugIns,
                  TLmDIB& Dib) {
    const TExtendedSettings& x = S.Extended;
    TBitmap target, picture;
    const bool got = LoadPicture(Name, &picture, PlugIns, LoadOptions(x));
    if (!got && x.SkipUnreadable) throw ENothingDecodes();
    target.SetWidth(S.Width);
    target.SetHeight(S.Height);
    if (x.FitMode == TFitMode::Stretch) {
        // Squeezed or stretched to the whole target; the aspect ratio is not kept.
        target.Canvas()->StretchDraw({0, 0, target.GetWidth(), target.GetHeight()}, &picture);
    } else if (!target.GetEmpty()) {
        // The shape kept: the desktop's colour where the picture does not reach.
        TCanvas* canvas = target.Canvas();
        canvas->BrushColor = static_cast<TColor>(S.Background);
        canvas->FillRect({0, 0, target.GetWidth(), target.GetHeight()});
        const TFitPlacement p = FitPicture(picture.GetWidth(), picture.GetHeight(),
                                           target.GetWidth(), target.GetHeight(), x.FitMode);
        if (p.Dest.Width > 0 && p.Dest.Height > 0)
            canvas->CopyRect(Rect(p.Dest), picture.Canvas(), Rect(p.Source));
    }
    Dib.Assign(&target);
}

// A JPEG straight into a 24-bit DIB: what the device bitmap would have given on a true-colour
// display, without its two copies of the picture. Counted, when given, is made for the picture
// and counts its rows for the 256-colour reduction as they come out of the decoder, while they
// are still in the cache.
void DecodeJpegDirect(const std::string& Name, const TExtendedSettings& X, TLmDIB& Dib,
                      std::optional<TLmLowHistogram>* Counted) {
    TJPEGImage jpeg;
    jpeg.SetAutoOrient(X.ExifOrientation);
    jpeg.LoadFromFile(Name);
    TLmDIB decoded;
    decoded.CreateBlank(jpeg.GetWidth(), jpeg.GetHeight(), 24);
    TDIBInfos& i = decoded.InternalDIB->Infos;
    TJPEGImage::TRowSink sink;
    if (Counted) {
        TLmLowHistogram& h = Counted->emplace(jpeg.GetWidth(), jpeg.GetHeight());
        sink = [&h](const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) {
            h.AddRows(First, Stride, Width, Rows);
        };
    }
    jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize, sink);
    // The system's copy states the size of its pixels; the file keeps that field.
    i.Header.biSizeImage = static_cast<std::uint32_t>(i.ImageSize);
    Dib.Assign(&decoded);
}

} // namespace

bool DisplayKeepsTrueColor() {
    const HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits == 24 || bits == 32;
}

bool MakeWallpaper(const std::string& Name, const TChangeSettings& S, TSusiePlugIn* PlugIns,
                   std::string& Wallpaper, std::string& Failure) {
    const TExtendedSettings& x = S.Extended;
    Wallpaper = Name;
    TLmDIB dib;
    bool decoded = false;
    // Filled while a JPEG is decoded, when the picture is then reduced to 256 colours.
    std::optional<TLmLowHistogram> counted;
    try {
        if (S.ForceSize) {
            DecodeFitted(Name, S, PlugIns, dib);
            decoded = true;
        } else if (IsBitmapFile(Name)) {
            dib.LoadFromFile(Name);
        } else if (IsJpegFile(Name) && DisplayKeepsTrueColor()) {
            DecodeJpegDirect(Name, x, dib, S.More256 ? &counted : nullptr);
            decoded = true;
        } else {
            TBitmap bitmap;
            const bool got = LoadPicture(Name, &bitmap, PlugIns, LoadOptions(x));
            if (!got && x.SkipUnreadable) throw ENothingDecodes();
            dib.Assign(&bitmap);
            decoded = true;
        }
    } catch (const Exception& e) {
        if (!x.SkipUnreadable) throw;
        Failure = e.Message();
        return false;
    }
    if (WritesTempWallpaper(dib.GetPaletteSize(), S.More256, decoded)) {
        if (S.More256) {
            if (counted)
                dib.ConvertTo8Bit(*counted);
            else
                dib.ConvertTo8Bit();
        }
        Wallpaper = TempWallpaperPath(S.WindowsDirectory);
        // Written beside the old file and put in its place only when complete, so the
        // desktop never points at a half-written picture.
        dib.SaveToFile(Wallpaper);
    }
    return true;
}

} // namespace lv
