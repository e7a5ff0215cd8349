#pragma once
// The toolkit's JPEG graphic over libjpeg-turbo. Loading keeps the compressed file and reads its
// header; the picture is decoded when someone needs its pixels, straight into their buffer.
// A photo whose Exif block says the camera was turned or mirrored is shown the way it was held
// (AutoOrient, on by default): width, height and the decoded pixels are those of the upright
// picture.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/Graphics.h"

class TJPEGImage : public TGraphic {
public:
    TJPEGImage() = default;

    bool GetEmpty() override { return FData.empty(); }
    // The size of the picture as shown: with AutoOrient, orientations 5 to 8 swap the sides.
    int GetWidth() override { return FWidth; }
    int GetHeight() override { return FHeight; }
    // Exif orientation of the loaded file, 1 to 8; 1 when it has none or an unreadable one.
    int GetOrientation() const { return FOrientation; }
    bool GetAutoOrient() const { return FAutoOrient; }
    void SetAutoOrient(bool Value);
    // A JPEG picture cannot be resized in place: EInvalidGraphic.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;

    // Reads the rest of the stream as one JPEG file. A file whose header cannot be read raises
    // EInvalidGraphic with the decoder's message, and a file too short to hold the picture its
    // header claims raises EInvalidGraphic before anything of that size is allocated; both
    // leave the image as it was.
    void LoadFromStream(TStream& Stream) override;
    // Writes the compressed file as it was loaded.
    void SaveToStream(TStream& Stream) override;
    void LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                 sys::TPaletteHandle APalette) override;
    void SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                               sys::TPaletteHandle& APalette) override;

    // Bytes of one row of the decoded picture: 3 per pixel, padded to a multiple of 4.
    std::int64_t Stride() const { return (static_cast<std::int64_t>(FWidth) * 3 + 3) & ~3LL; }

    // The decoder can shrink the picture as it decodes it, by Eighths / 8 (1 to 8), for a
    // fraction of the work: each stored side becomes ceil(side x Eighths / 8), and the sides
    // then swap as the orientation says. Eighths outside 1..8 give the empty size.
    struct TSize {
        int Width = 0, Height = 0;
    };
    TSize ScaledSize(int Eighths) const;
    // Bytes of one row of the picture decoded at Eighths / 8.
    std::int64_t ScaledStride(int Eighths) const {
        return (static_cast<std::int64_t>(ScaledSize(Eighths).Width) * 3 + 3) & ~3LL;
    }
    // Sees the decoded pixels a few rows at a time, while they are still in the cache: Rows rows
    // of Width pixels (blue, green, red), Stride bytes apart from First on. Every pixel of the
    // picture is seen once, in no particular order of rows.
    using TRowSink =
        std::function<void(const std::uint8_t* First, std::int64_t Stride, int Width, int Rows)>;

    // Decodes the picture into Bits as a bottom-up 24-bit DIB (blue, green, red; rows padded to
    // 4 bytes); BufferSize must be at least Stride() x Height. Decoder errors, and a file that
    // ends before the picture's last row, raise EInvalidGraphic; the buffer's contents are then
    // undefined. Sink, when given, sees the rows as they are decoded. With Eighths below 8 the
    // picture is decoded at that scale: ScaledSize(Eighths), rows of ScaledStride(Eighths)
    // bytes, and the buffer must hold that many. A scale outside 1..8 raises
    // EInvalidOperation.
    void DecodeTo24BitDIB(std::uint8_t* Bits, std::int64_t BufferSize, const TRowSink& Sink = {},
                          int Eighths = 8);
    // The same at full scale as 16-bit 5-6-5 pixels (red in the high bits, each component's
    // highest bits), rows padded to 4 bytes: the picture at two bytes a pixel for a reader that
    // needs no more of it. Sink sees the 24-bit rows all the same. BufferSize must be at least
    // Stride565() x Height.
    void DecodeTo565DIB(std::uint8_t* Bits, std::int64_t BufferSize, const TRowSink& Sink);
    std::int64_t Stride565() const { return (static_cast<std::int64_t>(FWidth) * 2 + 3) & ~3LL; }
    // The same into rows RowStride bytes apart (at least the bytes of a row's pixels), such as a
    // part of a larger bottom-up DIB: Bits is the part's bottom row and BufferSize counts the
    // bytes from there to the end of its top row's pixels.
    void DecodeTo24BitRows(std::uint8_t* Bits, std::int64_t BufferSize, std::int64_t RowStride,
                           int Eighths);

#ifdef _WIN32
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
#endif

    std::string ClassName() const override {
        return "TJPEGImage";
    }

protected:
#ifdef _WIN32
    // A TBitmap receives the decoded picture.
    void AssignTo(TPersistent* Dest) override;
#endif

private:
    void SetShownSize();
    void DecodeRows(std::uint8_t* Bits, std::int64_t BufferSize, std::int64_t Stride,
                    const TRowSink& Sink, int Eighths, bool PaddedLastRow, bool Rgb565 = false);

    std::vector<std::uint8_t> FData;
    int FWidth = 0, FHeight = 0;           // as shown
    int FCodedWidth = 0, FCodedHeight = 0; // as stored in the file
    int FOrientation = 1;
    bool FAutoOrient = true;
};
