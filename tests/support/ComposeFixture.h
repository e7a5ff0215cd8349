#pragma once
// The bitmap a change with a picture per monitor should write, made independently of the
// change: each picture read whole (a bitmap file by the DIB reader, a JPEG decoded at full size),
// fitted to its place with the area average, the desktop's colour everywhere else (Windows
// only).
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/Extended.h"
#include "dib/LmDIB.h"
#include "dib/LmDIBResample.h"
#include "toolkit/Jpeg.h"

namespace composefixture {

// The desktop's colour as 0xRRGGBB.
inline std::uint32_t Desktop() {
    const COLORREF c = GetSysColor(COLOR_BACKGROUND);
    return std::uint32_t{GetRValue(c)} << 16 | GetGValue(c) << 8 | GetBValue(c);
}

// A picture as top-down rows of blue, green, red, without padding.
struct TPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Bgr;
    std::uint32_t At(int X, int Y) const {
        const std::uint8_t* p = &Bgr[(static_cast<std::size_t>(Y) * Width + X) * 3];
        return std::uint32_t{p[2]} << 16 | p[1] << 8 | p[0];
    }
};

// Bottom-up 24-bit rows (Stride apart) as a TPicture.
inline TPicture FromBottomUp(const std::uint8_t* Bits, std::ptrdiff_t Stride, int W, int H) {
    TPicture p{W, H, {}};
    for (int y = H - 1; y >= 0; --y)
        p.Bgr.insert(p.Bgr.end(), Bits + y * Stride, Bits + y * Stride + W * 3);
    return p;
}

// A bitmap file at 24 bits, whatever its own depth.
inline TPicture ReadBitmap(const std::string& File) {
    TLmDIB d;
    d.LoadFromFile(File);
    if (d.GetPixelFormat() != lmpf24Bit) d.SetPixelFormat(lmpf24Bit);
    return FromBottomUp(d.InternalDIB->Infos.Bits,
                        static_cast<std::ptrdiff_t>(RowStride(d.GetWidth(), 24)), d.GetWidth(),
                        d.GetHeight());
}

inline TPicture ReadPicture(const std::string& File) {
    if (!File.ends_with(".jpg")) return ReadBitmap(File);
    TJPEGImage j;
    j.LoadFromFile(File);
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(j.Stride() * j.GetHeight()));
    j.DecodeTo24BitDIB(dib.data(), static_cast<std::int64_t>(dib.size()));
    return FromBottomUp(dib.data(), static_cast<std::ptrdiff_t>(j.Stride()), j.GetWidth(),
                        j.GetHeight());
}

// W x H in the desktop's colour, each file fitted in Mode to its place.
inline TPicture Composition(int W, int H,
                            const std::vector<std::pair<lv::TFitRect, std::string>>& Shown,
                            lv::TFitMode Mode) {
    TPicture all{W, H, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H * 3)};
    const std::uint32_t bg = Desktop();
    for (std::size_t i = 0; i < all.Bgr.size(); i += 3) {
        all.Bgr[i] = static_cast<std::uint8_t>(bg);
        all.Bgr[i + 1] = static_cast<std::uint8_t>(bg >> 8);
        all.Bgr[i + 2] = static_cast<std::uint8_t>(bg >> 16);
    }
    const dib::TBgrDest rows{all.Bgr.data(), std::ptrdiff_t{W} * 3, W, H};
    for (const auto& [place, file] : Shown) {
        const TPicture p = ReadPicture(file);
        const lv::TFitPlacement f =
            lv::FitPicture(p.Width, p.Height, place.Width, place.Height, Mode);
        const dib::TBgrSource from{p.Bgr.data(), std::ptrdiff_t{p.Width} * 3, p.Width, p.Height};
        dib::ResampleArea(from.Part(f.Source.Left, f.Source.Top, f.Source.Width, f.Source.Height),
                          rows.Part(place.Left + f.Dest.Left, place.Top + f.Dest.Top, f.Dest.Width,
                                    f.Dest.Height));
    }
    return all;
}

// How many pixels of the written file differ from Want (the first few reported); -1 when its
// size differs.
inline int Differences(const std::string& File, const TPicture& Want) {
    const TPicture got = ReadBitmap(File);
    if (got.Width != Want.Width || got.Height != Want.Height) {
        ADD_FAILURE() << "written " << got.Width << " x " << got.Height << ", want " << Want.Width
                      << " x " << Want.Height;
        return -1;
    }
    int wrong = 0;
    for (int y = 0; y < got.Height; ++y)
        for (int x = 0; x < got.Width; ++x)
            if (got.At(x, y) != Want.At(x, y) && ++wrong <= 3)
                ADD_FAILURE() << "at " << x << "," << y << std::hex << " got " << got.At(x, y)
                              << " want " << Want.At(x, y);
    return wrong;
}

} // namespace composefixture
