#pragma once
// Resampling of 24-bit pictures (blue, green, red) by area averaging: each destination pixel is
// the exact average of the source area it covers, so a picture shrinks without dropping rows
// and columns (no moiré on fine patterns). Also the arithmetic that picks how far a JPEG may be
// shrunk by its decoder before the average takes over.
#include <cstddef>
#include <cstdint>

namespace dib {

// Rows of 24-bit pixels in memory: Top is the first pixel of the top row, Stride the signed
// distance in bytes from a row to the one below it (negative for a bottom-up DIB).
template <class TByte> struct TBgrRows {
    TByte* Top = nullptr;
    std::ptrdiff_t Stride = 0;
    int Width = 0, Height = 0;

    TByte* Row(int Y) const { return Top + Y * Stride; }
    // The Width x Height pixels whose top-left pixel is (Left, TopRow); the caller keeps it
    // inside.
    TBgrRows Part(int Left, int TopRow, int PartWidth, int PartHeight) const {
        return {Row(TopRow) + std::ptrdiff_t{Left} * 3, Stride, PartWidth, PartHeight};
    }
};
using TBgrSource = TBgrRows<const std::uint8_t>;
using TBgrDest = TBgrRows<std::uint8_t>;

// The rows of a bottom-up buffer, as a DIB keeps them: its last row is the picture's top.
template <class TByte>
TBgrRows<TByte> BottomUpRows(TByte* Bits, std::ptrdiff_t Stride, int Width, int Height) {
    return {Bits + (Height > 0 ? Height - 1 : 0) * Stride, -Stride, Width, Height};
}

// Fills Dest with Source scaled to Dest's size. On each axis, with S source and D destination
// pixels, destination pixel d covers [d*S/D, (d+1)*S/D) of the source, and each source pixel
// weighs by how much of it lies in that span; the weighted sum is divided by the total weight
// and rounded to the nearest value, halves up. Exact integer arithmetic throughout, so the
// result is the same on every build. Enlarging works the same way (a destination pixel then
// mixes at most two source pixels per axis). Memory: a row of sums, not a second picture.
// Sizes must be 1 to 2^24 pixels on each side: ELmDIBInvalidDIBPara otherwise.
void ResampleArea(const TBgrSource& Source, const TBgrDest& Dest);

// A rectangle of whole pixels.
struct TPixelRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

// One side of a picture that the JPEG decoder scales to Eighths / 8: ceil(Side * Eighths / 8).
int EighthsOf(int Side, int Eighths);

// Rect of a Width x Height picture, in the same picture scaled to ScaledWidth x ScaledHeight:
// each edge mapped and rounded to the nearest pixel (halves up), never empty and never outside.
TPixelRect ScaleRect(const TPixelRect& Rect, int Width, int Height, int ScaledWidth,
                     int ScaledHeight);

// The smallest scale k / 8 (k from 1 to 8) at which Source of a Width x Height picture, mapped
// into the picture decoded at that scale, still has at least DestWidth x DestHeight pixels, so
// that the average that follows only ever shrinks; 8 when no smaller scale does.
int EighthsToCover(const TPixelRect& Source, int Width, int Height, int DestWidth, int DestHeight);

} // namespace dib
