#pragma once
// The single-step converters of the DIB library and what they share.
//
// Every converter takes a source record, which it never changes, and fills a destination record:
// a copy of the whole source record (header and colour table) whose ImageSize, FileMap and Bits
// describe a fresh zero-filled buffer from GetFileMap, with the new biBitCount and biCompression
// and biSizeImage 0 for uncompressed results. A converter checks its source before it allocates;
// when anything fails afterwards it releases its own buffer and lets the exception pass.
//
// Uncompressed sources hold at least stride x rows bytes: the readers refuse shorter data and
// every producer makes exactly that size. Converters rely on it (CheckUncompressedSource guards
// the rule for direct callers); compressed data is bounded by ImageSize alone.
#include <array>
#include <cstdint>

#include "dib/LmDIB.h"

// ---- shared by the converters ---------------------------------------------------------------

// |biHeight|.
inline std::int64_t DIBRows(const TBitmapInfoHeader& h) {
    return h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
}

// Bytes of the source's picture uncompressed at BitCount bits, or -1 when no buffer can hold them
// (GetFileMap then refuses it with its own error).
std::int64_t UncompressedSize(const TBitmapInfoHeader& h, int BitCount);

// The tail of the wrong-source message of the unpacking and run-length converters.
inline constexpr const char* CombinationError = ": Invalid Bitcount & Compression Combination";

// Asserts that an uncompressed source holds all its rows.
void CheckUncompressedSource(const TDIBInfos& Source, const char* Converter);

// A converter's destination while it is being filled: a copy of Source's header and colour table
// with a fresh zero-filled buffer of Size bytes and biSizeImage 0. The converter moves it into its
// Dest when it is done; on failure the buffer goes with it.
TDIBInfos ConvertDest(const TDIBInfos& Source, std::int64_t Size);

// The fixed palettes of the halftone conversions (and of the halftone drawing modes): a cube of 6
// red, 7 green and 5 blue levels, entry 35 r + 5 g + b, then five extra colours; and black, white.
inline constexpr std::uint8_t HalfToneRedLevels[6] = {0, 51, 102, 153, 204, 255};
inline constexpr std::uint8_t HalfToneGreenLevels[7] = {0, 43, 85, 128, 171, 214, 255};
inline constexpr std::uint8_t HalfToneBlueLevels[5] = {0, 64, 128, 192, 255};
// 215 entries.
const TRGBQuad* HalfToneColorTable();
// 2 entries.
const TRGBQuad* BlackWhiteColorTable();

// ---- unpacking --------------------------------------------------------------------------------
void Convert1BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert1BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert4BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert1BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert4BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert8BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Dest);

// ---- colour reduction by variance splitting -----------------------------------------------------
void ConvertTrueColorTo8BitRGBLow(const TDIBInfos& Source, TDIBInfos& Dest, const TStepEvent& Step);
// The same with the source's pixels counted beforehand (dib/LmLowHistogram.h): Counted stands in
// for the counting pass when it holds exactly the source's pixels, and is spent afterwards.
void ConvertTrueColorTo8BitRGBLowCounted(const TDIBInfos& Source, TDIBInfos& Dest,
                                         const TStepEvent& Step, TLmLowHistogram& Counted);
void ConvertTrueColorTo4BitRGBLow(const TDIBInfos& Source, TDIBInfos& Dest, const TStepEvent& Step);
void ConvertTrueColorTo8BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Dest,
                                   const TStepEvent& Step);
void ConvertTrueColorTo4BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Dest,
                                   const TStepEvent& Step);
void Convert8BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, const TStepEvent& Step);

// ---- run-length codecs
// ----------------------------------------------------------------------------
void Convert8BitRLETo8BitRGB(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert4BitRLETo4BitRGB(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert8BitRGBTo8BitRLE(const TDIBInfos& Source, TDIBInfos& Dest);
void Convert4BitRGBTo4BitRLE(const TDIBInfos& Source, TDIBInfos& Dest);

// ---- halftone and two-colour conversions
// ----------------------------------------------------------
void ConvertToHalfTone(const TDIBInfos& Source, TDIBInfos& Dest);
void ConvertToHalfToneBW(const TDIBInfos& Source, TDIBInfos& Dest);
// KeyColor is an RGB value 0x00BBGGRR: pixels of exactly that colour become white, others black.
void ConvertTrueColorTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor);
void Convert8BitTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor);
void Convert4BitRGBTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Dest, std::uint32_t KeyColor);
