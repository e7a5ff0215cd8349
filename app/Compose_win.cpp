#include "app/Compose.h"

#include <windows.h>

#include "app/LoadPicture.h"
#include "app/PictureNames.h"
#include "app/Wallpaper.h"
#include "dib/LmDIBResample.h"
#include "plugins/SusiePlugIn.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"

namespace lv {

namespace {

dib::TPixelRect PixelRect(const TFitRect& R) {
    return {R.Left, R.Top, R.Width, R.Height};
}

// The whole 24-bit picture of a DIB, its top row first.
dib::TBgrDest Rows(TLmDIB& D) {
    TDIBInfos& i = D.InternalDIB->Infos;
    return dib::BottomUpRows(i.Bits, static_cast<std::ptrdiff_t>(RowStride(D.GetWidth(), 24)),
                             D.GetWidth(), D.GetHeight());
}

dib::TBgrSource Source(const dib::TBgrDest& D) {
    return {D.Top, D.Stride, D.Width, D.Height};
}

dib::TBgrDest Part(const dib::TBgrDest& D, const TFitRect& R) {
    return D.Part(R.Left, R.Top, R.Width, R.Height);
}

// A JPEG at the smallest decoder scale that still covers what its monitor shows of it; when
// that scale gives the shown part exactly, decoded straight into its place.
void DrawJpeg(const std::string& Name, const TExtendedSettings& X, const dib::TBgrDest& Place,
              std::uint32_t Colour) {
    TJPEGImage jpeg;
    jpeg.SetAutoOrient(X.ExifOrientation);
    Reading(X, [&] { jpeg.LoadFromFile(Name); });
    const int w = jpeg.GetWidth(), h = jpeg.GetHeight();
    const TFitPlacement p = FitPicture(w, h, Place.Width, Place.Height, X.FitMode);
    const int k = dib::EighthsToCover(PixelRect(p.Source), w, h, p.Dest.Width, p.Dest.Height);
    const TJPEGImage::TSize size = jpeg.ScaledSize(k);
    const dib::TPixelRect r = dib::ScaleRect(PixelRect(p.Source), w, h, size.Width, size.Height);
    const dib::TBgrDest dest = Part(Place, p.Dest);
    if (size.Width == dest.Width && size.Height == dest.Height &&
        r == dib::TPixelRect{0, 0, size.Width, size.Height}) {
        // Bottom-up rows: the part's bottom row comes first in memory.
        const std::ptrdiff_t stride = -dest.Stride;
        Reading(X, [&] {
            jpeg.DecodeTo24BitRows(dest.Row(dest.Height - 1),
                                   stride * (dest.Height - 1) + std::int64_t{dest.Width} * 3,
                                   stride, k);
        });
        FillAround(Place, p.Dest, Colour);
        return;
    }
    TLmDIB decoded;
    decoded.CreateBlank(size.Width, size.Height, 24);
    TDIBInfos& i = decoded.InternalDIB->Infos;
    Reading(X, [&] { jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize, {}, k); });
    dib::ResampleArea(Source(Rows(decoded)).Part(r.Left, r.Top, r.Width, r.Height), dest);
    FillAround(Place, p.Dest, Colour);
}

// Any other picture as the design decodes it (a bitmap file by the DIB reader, the rest through
// the toolkit bitmap), then averaged into its place. Nothing decoded: the empty bitmap's
// assignment raises as designed, unless skipping.
void DrawDecoded(const std::string& Name, TPictureKind Kind, const TExtendedSettings& X,
                 TSusiePlugIn* PlugIns, const dib::TBgrDest& Place, std::uint32_t Colour) {
    TLmDIB source;
    if (Kind == TPictureKind::Bitmap) {
        Reading(X, [&] { source.LoadFromFile(Name); });
    } else {
        TBitmap bitmap;
        bool got = false;
        Reading(X, [&] { got = LoadPicture(Name, &bitmap, PlugIns, LoadOptions(X)); });
        NothingDecodes(X, got);
        source.Assign(&bitmap);
    }
    if (source.GetPixelFormat() != lmpf24Bit) source.SetPixelFormat(lmpf24Bit);
    const TFitPlacement p =
        FitPicture(source.GetWidth(), source.GetHeight(), Place.Width, Place.Height, X.FitMode);
    const TFitRect& s = p.Source;
    dib::ResampleArea(Source(Rows(source)).Part(s.Left, s.Top, s.Width, s.Height),
                      Part(Place, p.Dest));
    FillAround(Place, p.Dest, Colour);
}

} // namespace

TComposedWallpaper::TComposedWallpaper(const TMonitorLayout& Layout,
                                       const TChangeSettings& Settings)
    : FLayout(Layout), FSettings(Settings),
      FColour(std::uint32_t{GetRValue(Settings.Background)} << 16 |
              GetGValue(Settings.Background) << 8 | GetBValue(Settings.Background)),
      FTrueColor(DisplayKeepsTrueColor()) {
    FDib.CreateBlank(Layout.Width, Layout.Height, 24);
    TDIBInfos& i = FDib.InternalDIB->Infos;
    // The header the device bitmap's file has, as a single picture's file.
    i.Header.biSizeImage = static_cast<std::uint32_t>(i.ImageSize);
    FillUncovered(Rows(FDib), Layout.Places, FColour);
}

bool TComposedWallpaper::Draw(std::size_t Index, const std::string& Name, TPictureKind Kind,
                              TSusiePlugIn* PlugIns, std::string& Failure) {
    const TExtendedSettings& x = FSettings.Extended;
    const dib::TBgrDest place = Part(Rows(FDib), FLayout.Places.at(Index));
    try {
        // On a display of fewer colours a JPEG goes through the device bitmap as designed.
        if (FTrueColor && Kind == TPictureKind::Jpeg)
            DrawJpeg(Name, x, place, FColour);
        else
            DrawDecoded(Name, Kind, x, PlugIns, place, FColour);
    } catch (const EUnreadablePicture& e) {
        // Only the picture's own failure is skipped; any other error raises as designed.
        Failure = e.Message();
        return false;
    }
    return true;
}

std::string TComposedWallpaper::Write(bool Tiled) {
    if (Tiled) WrapForTiling(Rows(FDib), FLayout.OriginX, FLayout.OriginY);
    if (FSettings.More256) FDib.ConvertTo8Bit();
    const std::string path = TempWallpaperPath(FSettings.WindowsDirectory);
    // Written beside the old file and put in its place only when complete.
    FDib.SaveToFile(path);
    return path;
}

} // namespace lv
