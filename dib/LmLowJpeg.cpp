#include "dib/LmLowHistogram.h"

#include "toolkit/Jpeg.h"

void DecodeJpegTo8BitLow(TJPEGImage& Jpeg, TLmDIB& Dib) {
    const int w = Jpeg.GetWidth(), h = Jpeg.GetHeight();
    TLmLowHistogram counted;
    sys::TFileMapping cells = GetFileMap(Jpeg.Stride565() * h);
    {
        // Counted beside the decoder, on a thread of its own, done when the counter goes; from
        // a megapixel on, where it pays, and only when the counter's slots (eight strips of 16
        // rows) are small beside the picture.
        const bool beside = std::int64_t{w} * h >= (1 << 20) && h >= 256;
        TLmLowHistogramCounter counter(counted, beside ? w : 0);
        Jpeg.DecodeTo565DIB(static_cast<std::uint8_t*>(cells.View()), cells.Size(),
                            [&counter](const std::uint8_t* First, std::int64_t Stride, int Width,
                                       int Rows) { counter.AddRows(First, Stride, Width, Rows); });
    }
    Reduce565To8BitLow(Dib, std::move(cells), w, h, counted);
}
