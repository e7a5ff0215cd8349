#include "app/Change.h"

#include <cstring>

#include <windows.h>

#include "app/Language.h"
#include "app/LoadPicture.h"
#include "app/PictureNames.h"
#include "app/Wallpaper.h"
#include "dib/LmDIB.h"
#include "dib/LmDIBResample.h"
#include "dib/LmLowHistogram.h"
#include "plugins/SusiePlugIn.h"
#include "sys/Text.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"
#include "toolkit/WicDecoder.h"

namespace lv {

void ReadPictureFailed(const Exception& E) {
    // What kept the picture from being shown, in the user's words, then the reader's own.
    if (dynamic_cast<const EFOpenError*>(&E))
        throw EUnreadablePicture(Text("Skip.CannotOpen") + ": " + E.Message());
    throw EUnreadablePicture(Text("Skip.Unreadable") + ": " + E.Message());
}

void NothingDecodes(const TExtendedSettings& X, bool Got) {
    if (!Got && X.SkipUnreadable) throw EUnreadablePicture(Text("Skip.NoDecoder"));
}

namespace {

TRect Rect(const TFitRect& R) {
    return {R.Left, R.Top, R.Left + R.Width, R.Top + R.Height};
}

// Whether the fit shows more of the picture than the target has room for, on either side.
bool Shrinks(const TFitPlacement& P) {
    return P.Dest.Width > 0 && P.Dest.Height > 0 &&
           (P.Source.Width > P.Dest.Width || P.Source.Height > P.Dest.Height);
}

dib::TPixelRect PixelRect(const TFitRect& R) {
    return {R.Left, R.Top, R.Width, R.Height};
}

// A blank 24-bit picture to decode into, with the header the device bitmap's file has: the
// system's copy states the size of its pixels, and the file keeps that field.
TDIBInfos& Blank24(TLmDIB& D, int Width, int Height) {
    D.CreateBlank(Width, Height, 24);
    TDIBInfos& i = D.InternalDIB->Infos;
    i.Header.biSizeImage = static_cast<std::uint32_t>(i.ImageSize);
    return i;
}

// A JPEG loaded as LoadPicture loads it, so that the same files are refused.
void LoadJpeg(const std::string& Name, const TExtendedSettings& X, TJPEGImage& Jpeg) {
    Jpeg.SetAutoOrient(X.ExifOrientation);
    Jpeg.LoadFromFile(Name);
}

// The rows of a 24-bit DIB's pixels, its top row first.
dib::TBgrSource SourceRows(TLmDIB& D) {
    const TDIBInfos& i = D.InternalDIB->Infos;
    return dib::BottomUpRows<const std::uint8_t>(
        i.Bits, static_cast<std::ptrdiff_t>(RowStride(D.GetWidth(), 24)), D.GetWidth(),
        D.GetHeight());
}

// Averages From (a part of a 24-bit picture) into Dest of a new target of the forced size,
// the rest of which shows the desktop's colour: the file the device bitmap would give on a
// true-colour display (24 bits, the size of its pixels stated), but each pixel the mean of the
// picture's area under it instead of one pixel picked from it.
void AverageInto(const dib::TBgrSource& From, const TFitRect& Dest, const TChangeSettings& S,
                 TLmDIB& Dib) {
    TLmDIB target;
    TDIBInfos& i = Blank24(target, S.Width, S.Height);
    const auto stride = static_cast<std::ptrdiff_t>(RowStride(S.Width, 24));
    const dib::TBgrDest all = dib::BottomUpRows(i.Bits, stride, S.Width, S.Height);
    if (Dest.Width != S.Width || Dest.Height != S.Height) {
        const std::uint8_t bgr[3] = {GetBValue(S.Background), GetGValue(S.Background),
                                     GetRValue(S.Background)};
        for (int y = 0; y < S.Height; ++y)
            for (int x = 0; x < S.Width; ++x) std::memcpy(all.Row(y) + x * 3, bgr, 3);
    }
    dib::ResampleArea(From, all.Part(Dest.Left, Dest.Top, Dest.Width, Dest.Height));
    Dib.Assign(&target);
}

// A JPEG that shrinks: decoded at the smallest scale whose pixels still cover the target's
// part, so the decoder does most of the shrinking and the picture is never held whole.
void AverageJpegInto(TJPEGImage& Jpeg, const TFitPlacement& P, const TChangeSettings& S,
                     TLmDIB& Dib) {
    const int w = Jpeg.GetWidth(), h = Jpeg.GetHeight();
    const int k = dib::EighthsToCover(PixelRect(P.Source), w, h, P.Dest.Width, P.Dest.Height);
    const TJPEGImage::TSize size = Jpeg.ScaledSize(k);
    const dib::TPixelRect r = dib::ScaleRect(PixelRect(P.Source), w, h, size.Width, size.Height);
    // When the decoder's scale gives the whole target exactly (a 4K photo on a 1080p screen),
    // the decoded picture is the target: averaging would only copy it.
    const bool exact = size.Width == S.Width && size.Height == S.Height && r.Left == 0 &&
                       r.Top == 0 && r.Width == S.Width && r.Height == S.Height &&
                       P.Dest == TFitRect{0, 0, S.Width, S.Height};
    TLmDIB decoded;
    Reading(S.Extended, [&] {
        TDIBInfos& i = Blank24(decoded, size.Width, size.Height);
        Jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize, {}, k);
    });
    if (exact) return Dib.Assign(&decoded);
    AverageInto(SourceRows(decoded).Part(r.Left, r.Top, r.Width, r.Height), P.Dest, S, Dib);
}

// The picture at the forced size, in the fit mode of the fourth page. A picture that shrinks
// is averaged on a true-colour display; one that keeps its size or grows, or any picture on a
// display of fewer colours, is drawn by the device as designed.
void DecodeFitted(const std::string& Name, TPictureKind Kind, const TChangeSettings& S,
                  TSusiePlugIn* PlugIns, TLmDIB& Dib) {
    const TExtendedSettings& x = S.Extended;
    const bool averages = S.Width > 0 && S.Height > 0 && DisplayKeepsTrueColor();
    TBitmap target, picture;
    bool got = true;
    if (averages && Kind == TPictureKind::Jpeg) {
        TJPEGImage jpeg;
        Reading(x, [&] { LoadJpeg(Name, x, jpeg); });
        const TFitPlacement p =
            FitPicture(jpeg.GetWidth(), jpeg.GetHeight(), S.Width, S.Height, x.FitMode);
        if (Shrinks(p)) return AverageJpegInto(jpeg, p, S, Dib);
        Reading(x, [&] { picture.Assign(&jpeg); });
    } else {
        Reading(x, [&] { got = LoadPicture(Name, &picture, PlugIns, LoadOptions(x)); });
    }
    NothingDecodes(x, got);
    if (averages) {
        const TFitPlacement p =
            FitPicture(picture.GetWidth(), picture.GetHeight(), S.Width, S.Height, x.FitMode);
        if (Shrinks(p)) {
            TLmDIB source;
            source.Assign(&picture);
            if (source.GetPixelFormat() != lmpf24Bit) source.SetPixelFormat(lmpf24Bit);
            const TFitRect& r = p.Source;
            return AverageInto(SourceRows(source).Part(r.Left, r.Top, r.Width, r.Height), p.Dest, S,
                               Dib);
        }
    }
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
// display, without its two copies of the picture. Reduce256 asks for the 256-colour reduction,
// made while decoding: the rows are counted as they come out of the decoder, and the picture is
// kept as 5-6-5 values only (all the reduction's mapping needs), two bytes a pixel in which the
// 8-bit picture is then made. Dib is then the reduced picture, which ConvertTo8Bit keeps as it is.
void DecodeJpegDirect(const std::string& Name, const TExtendedSettings& X, TLmDIB& Dib,
                      bool Reduce256) {
    TJPEGImage jpeg;
    LoadJpeg(Name, X, jpeg);
    const int w = jpeg.GetWidth(), h = jpeg.GetHeight();
    if (Reduce256) return DecodeJpegTo8BitLow(jpeg, Dib);
    TLmDIB decoded;
    TDIBInfos& i = Blank24(decoded, w, h);
    jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize);
    Dib.Assign(&decoded);
}

// The system's decoders straight into a 24-bit DIB, as DecodeJpegDirect does for a JPEG; false
// when they cannot read the file.
bool DecodeSystemDirect(const std::string& Name, COLORREF Background, TLmDIB& Dib) {
    TLmDIB decoded;
    const bool got = WicDecodeFile(Name, Background, [&decoded](int Width, int Height) {
        return Blank24(decoded, Width, Height).Bits;
    });
    if (!got) return false;
    Dib.Assign(&decoded);
    return true;
}

// Any picture but a bitmap file, at its own size, in LoadPicture's order of decoders. On a
// true-colour display the JPEG decoder and the system's decoders write straight into the DIB;
// the plug-ins hand over a toolkit bitmap. Nothing decoded: the empty bitmap's assignment
// raises, as designed, unless the change skips.
void DecodeWhole(const std::string& Name, TPictureKind Kind, const TChangeSettings& S,
                 TSusiePlugIn* PlugIns, TLmDIB& Dib) {
    const TExtendedSettings& x = S.Extended;
    const bool direct = DisplayKeepsTrueColor();
    TBitmap bitmap;
    bool got = false, whole = false;
    Reading(x, [&] {
        if (Kind == TPictureKind::Jpeg) {
            if (direct) {
                DecodeJpegDirect(Name, x, Dib, S.More256);
                whole = true;
                return;
            }
            got = LoadPicture(Name, &bitmap, PlugIns, LoadOptions(x));
        } else if (!direct) {
            got = LoadPicture(Name, &bitmap, PlugIns, LoadOptions(x));
        } else {
            got = PlugIns && PlugIns->LoadFromFile(Name, &bitmap) != 0;
            if (!got && x.SystemDecoders) whole = DecodeSystemDirect(Name, S.Background, Dib);
        }
    });
    if (whole) return;
    NothingDecodes(x, got);
    Dib.Assign(&bitmap);
}

} // namespace

TLoadOptions LoadOptions(const TExtendedSettings& X) {
    return {.AutoOrient = X.ExifOrientation, .SystemDecoders = X.SystemDecoders};
}

bool DisplayKeepsTrueColor() {
    const TWindowDC screen;
    const int bits = GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
    return bits == 24 || bits == 32;
}

bool MakeWallpaper(const std::string& Name, const TChangeSettings& S, TSusiePlugIn* PlugIns,
                   std::string& Wallpaper, std::string& Failure) {
    return MakeWallpaper(Name, PictureKind(Name), S, PlugIns, Wallpaper, Failure);
}

bool MakeWallpaper(const std::string& Name, TPictureKind Kind, const TChangeSettings& S,
                   TSusiePlugIn* PlugIns, std::string& Wallpaper, std::string& Failure) {
    const TExtendedSettings& x = S.Extended;
    Wallpaper = Name;
    TLmDIB dib;
    bool decoded = false;
    try {
        if (S.ForceSize) {
            DecodeFitted(Name, Kind, S, PlugIns, dib);
            decoded = true;
        } else if (Kind == TPictureKind::Bitmap) {
            Reading(x, [&] { dib.LoadFromFile(Name); });
        } else {
            DecodeWhole(Name, Kind, S, PlugIns, dib);
            decoded = true;
        }
    } catch (const EUnreadablePicture& e) {
        Failure = e.Message();
        return false;
    }
    // The system's wallpaper setting holds no longer path: such a picture goes through the file.
    const bool tooLong = sys::Utf8ToWide(Name).size() >= MAX_PATH;
    if (WritesTempWallpaper(dib.GetPaletteSize(), S.More256, decoded) || tooLong) {
        if (S.More256) dib.ConvertTo8Bit();
        Wallpaper = TempWallpaperPath(S.WindowsDirectory);
        // Written beside the old file and put in its place only when complete, so the
        // desktop never points at a half-written picture.
        dib.SaveToFile(Wallpaper);
    }
    return true;
}

} // namespace lv
