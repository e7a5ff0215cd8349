#pragma once
// The histogram of the Low colour reduction, filled from outside while a picture's rows pass by
// (a decoder's rows, still in the cache), so that the reduction need not read the picture again.
#include <cstdint>
#include <memory>

#include "dib/LmDIB.h"

class TJPEGImage;

class TLmLowHistogram {
public:
    // A histogram for a picture of Width x |Height| pixels. The cells take 1.25 MiB of fresh
    // (zero) memory, or the size of the picture at 8 bits when that is larger: the reduction then
    // keeps that memory as its 8-bit picture, whose pages are touched once either way.
    // EOutOfResources when the memory cannot be had.
    explicit TLmLowHistogram(int Width = 0, int Height = 0);
    TLmLowHistogram(const TLmLowHistogram&) = delete;
    TLmLowHistogram& operator=(const TLmLowHistogram&) = delete;

    // Counts Rows rows of Width 24-bit pixels (blue, green, red), Stride bytes apart from First
    // on (Stride may be 0 or negative). Empty calls count nothing. Past the most pixels a
    // picture can have, or after the reduction kept its memory (until Clear), the histogram
    // stops counting and no picture matches it any more.
    void AddRows(const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) noexcept;
    // Starts again from no pixels; new memory (EOutOfResources) if the reduction kept it.
    void Clear();
    // The pixels counted so far.
    std::int64_t PixelCount() const { return static_cast<std::int64_t>(FPixels); }
    // True when the histogram can stand for a picture of this many pixels.
    bool Matches(std::int64_t Pixels) const {
        return !FOverflow && !FSpent && Pixels == PixelCount();
    }

private:
    // The reduction turns the cells into its split entries in place; the histogram is spent then
    // and clears itself before it counts again.
    friend void ConvertTrueColorTo8BitRGBLowCounted(const TDIBInfos& Source, TDIBInfos& Dest,
                                                    const TStepEvent& Step,
                                                    TLmLowHistogram& Counted);
    friend void Reduce565To8BitLow(TLmDIB& Dib, sys::TFileMapping Cells, int Width, int Height,
                                   TLmLowHistogram& Counted, const TStepEvent& Step);

    // Asked for when the memory is made again.
    std::int64_t FBytes = 0;
    sys::TFileMapping FCells;
    std::uint64_t FPixels = 0;
    bool FOverflow = false;
    bool FSpent = false;
};

// Counts rows into a histogram on a thread of its own, so that a decoder does not wait for the
// counting: each call copies its rows (still in the cache) into one of a few slots and returns.
// Without a thread the rows are counted on the caller's. The histogram is not to be touched
// until Finish has returned (or the counter is gone, which waits too).
class TLmLowHistogramCounter {
public:
    // Eight slots of RowsPerSlot rows of Width pixels; rows of another width are counted on the
    // caller's thread, and so is everything for a Width of 0.
    TLmLowHistogramCounter(TLmLowHistogram& Target, int Width, int RowsPerSlot = 16);
    ~TLmLowHistogramCounter();
    TLmLowHistogramCounter(const TLmLowHistogramCounter&) = delete;
    TLmLowHistogramCounter& operator=(const TLmLowHistogramCounter&) = delete;

    // As TLmLowHistogram::AddRows.
    void AddRows(const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) noexcept;
    // Returns when every row given has been counted; the thread is ended.
    void Finish() noexcept;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The Low reduction to 8 bits of a 24-bit picture that is no longer held whole: Cells holds its
// pixels as 5-6-5 values (bottom-up rows of RowStride(Width, 16) bytes; a pixel's 5-6-5 value is
// its histogram cell, all the mapping needs), and Counted has counted its 24-bit pixels. Dib gets
// what ConvertTo8Bit gives a 24-bit DIB of that picture made by CreateBlank with biSizeImage
// stated, and the 8-bit picture is made in Cells' memory: two bytes a pixel at the most instead
// of the three of the picture and the one of the result. Width and Height must be positive;
// ELmDIBAssert when Counted does not hold exactly Width x Height pixels (the picture is gone,
// so it cannot be counted again) or Cells is too small.
void Reduce565To8BitLow(TLmDIB& Dib, sys::TFileMapping Cells, int Width, int Height,
                        TLmLowHistogram& Counted, const TStepEvent& Step = {});

// A loaded JPEG decoded and reduced to 8 bits with the Low method, as CreateBlank's 24-bit DIB of
// the decoded picture (biSizeImage stated) would be by ConvertTo8Bit, without ever holding the
// 24-bit picture: its rows are counted beside the decoder and kept as 5-6-5 values
// (Reduce565To8BitLow). The decoder's errors pass on and leave Dib as it was.
void DecodeJpegTo8BitLow(TJPEGImage& Jpeg, TLmDIB& Dib);
