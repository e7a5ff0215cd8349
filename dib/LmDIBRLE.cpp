// Run-length decoding (through the file format's decoder) and encoding (BI_RLE8, BI_RLE4).
//
// The compressed data is a sequence of byte pairs: (n >= 1, v) a run of n pixels, (0, 0) end of
// line, (0, 1) end of bitmap, (0, 2) dx dy a move, (0, n >= 3) n literal pixels padded to an even
// number of bytes. In a 4-bit stream a run's pixels take the two nibbles of v in turn and a
// literal holds its pixels two to a byte.
#include "dib/LmDIBConvert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// ---- decoding -----------------------------------------------------------------------------------

// The texts of one decoder; the four Bad RLE Data numbers differ between the two.
struct TDecoderText {
    const char* Converter;
    int EndOfLine, Delta, Absolute, Encoded;
};

constexpr TDecoderText Decoder8Text = {"Convert8BitRLETo8BitRGB", 1, 2, 3, 4};
constexpr TDecoderText Decoder4Text = {"Convert4BitRLETo4BitRGB", 5, 6, 7, 8};

[[noreturn]] void BadData(const TDecoderText& t, int number) {
    throw ELmDIBInvalidDIB(std::string(t.Converter) + ": Bad RLE Data " + std::to_string(number));
}

[[noreturn]] void UnexpectedEnd(const TDecoderText& t) {
    throw ELmDIBInvalidDIB(std::string(t.Converter) + ": Unexpected End of RLE Data");
}

template <int Bits, std::uint32_t Compression>
void Decode(const TDIBInfos& Source, TDIBInfos& Dest, const TDecoderText& t) {
    const TBitmapInfoHeader& h = Source.Header;
    if (h.biBitCount != Bits || h.biCompression != Compression)
        throw ELmDIBBadDIBType(std::string(t.Converter) + CombinationError);
    // The compressed data ends at ImageSize, whatever the buffer behind it holds.
    const std::size_t end =
        Source.Bits ? static_cast<std::size_t>(std::max(Source.ImageSize, 0)) : 0;

    TDIBInfos dest = ConvertDest(Source, UncompressedSize(h, Bits));
    switch (tk::DecodeRle(Source.Bits, end, Bits, h.biWidth, DIBRows(h), dest.Bits, false)) {
    case tk::TRleResult::Done:
        break;
    case tk::TRleResult::EndOfLine:
        BadData(t, t.EndOfLine);
    case tk::TRleResult::Delta:
        BadData(t, t.Delta);
    case tk::TRleResult::Absolute:
        BadData(t, t.Absolute);
    case tk::TRleResult::Encoded:
        BadData(t, t.Encoded);
    case tk::TRleResult::UnexpectedEnd:
        UnexpectedEnd(t);
    }
    dest.Header.biCompression = biRGB;
    Dest = std::move(dest);
}

// ---- encoding -----------------------------------------------------------------------------------

// The output of an encoder: a work buffer as large as the uncompressed pixels, which the
// compressed form must fit into with room for the end codes.
class TRLEWriter {
public:
    TRLEWriter(std::int64_t Capacity, const char* Converter)
        : FBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<size_t>(Capacity))),
          FCapacity(Capacity), FConverter(Converter) {}

    std::int64_t FreeSpace() const { return FCapacity - FPos; }
    std::int64_t Size() const { return FPos; }
    const std::uint8_t* Data() const { return FBuffer.get(); }

    void Need(std::int64_t Bytes) const {
        if (FreeSpace() < Bytes)
            throw ELmDIBCompressionFailed(std::string(FConverter) + ": Compression Failed");
    }
    void Pair(std::uint8_t First, std::uint8_t Second) {
        FBuffer[FPos] = First;
        FBuffer[FPos + 1] = Second;
        FPos += 2;
    }
    void Block(const std::uint8_t* Bytes, std::int64_t Count) {
        std::memcpy(FBuffer.get() + FPos, Bytes, static_cast<size_t>(Count));
        FPos += Count;
        if (Count & 1) FBuffer[FPos++] = 0;
    }
    void WriteEndOfLine() {
        Need(4);
        Pair(0, 0);
    }
    void WriteEndOfBitmap() {
        Need(2);
        Pair(0, 1);
    }

private:
    std::unique_ptr<std::uint8_t[]> FBuffer;
    std::int64_t FCapacity;
    std::int64_t FPos = 0;
    const char* FConverter;
};

// What differs between the two encoders. Symbols are the row's bytes: 8-bit pixels, or pairs of
// 4-bit pixels; counts written are pixel counts.
struct TEncoder8 {
    static constexpr int Bits = 8;
    static constexpr std::uint32_t Compression = biRLE8;
    static constexpr const char* Converter = "Convert8BitRGBTo8BitRLE";
    static constexpr const char* AbsoluteError = "Convert8BitRGBTo8BitRLE: WriteAbsolute Error";
    static constexpr std::int64_t Limit = 255;
    // Literals this short cost no more as runs of one.
    static constexpr std::int64_t ShortLiteral = 2;
    static std::int64_t Symbols(std::int64_t width) { return width; }

    explicit TEncoder8(std::int64_t) {}
    void StartRow() {}
    std::uint8_t Pixels(std::int64_t symbols) { return static_cast<std::uint8_t>(symbols); }
};

struct TEncoder4 {
    static constexpr int Bits = 4;
    static constexpr std::uint32_t Compression = biRLE4;
    static constexpr const char* Converter = "Convert4BitRGBTo4BitRLE";
    static constexpr const char* AbsoluteError = "Convert4BitRGBTo4BitRLE: WriteAbsolute Error";
    static constexpr std::int64_t Limit = 127;
    static constexpr std::int64_t ShortLiteral = 1;
    static std::int64_t Symbols(std::int64_t width) { return (width + 1) / 2; }

    explicit TEncoder4(std::int64_t width) : FWidth(width) {}
    void StartRow() { FEmitted = 0; }
    // Two pixels a byte, but never past the row's last pixel: an odd row ends on an odd count.
    std::uint8_t Pixels(std::int64_t symbols) {
        const std::int64_t n = std::min(2 * symbols, FWidth - FEmitted);
        FEmitted += n;
        return static_cast<std::uint8_t>(n);
    }

    std::int64_t FWidth;
    std::int64_t FEmitted = 0;
};

template <class Enc> class TRowEncoder {
public:
    TRowEncoder(TRLEWriter& Out, Enc& Codec) : FOut(Out), FCodec(Codec) {}

    void WriteEncoded(std::int64_t Count, std::uint8_t Value) {
        FOut.Need(6);
        FOut.Pair(FCodec.Pixels(Count), Value);
    }

    void WriteAbsolute(const std::uint8_t* Bytes, std::int64_t Count) {
        DIBAssert(Count >= 1, Enc::AbsoluteError);
        FOut.Need(((Count + 1) & ~std::int64_t{1}) + 6);
        if (Count <= Enc::ShortLiteral) {
            for (std::int64_t i = 0; i < Count; ++i) WriteEncoded(1, Bytes[i]);
            return;
        }
        FOut.Pair(0, FCodec.Pixels(Count));
        FOut.Block(Bytes, Count);
    }

    // The state machine over one row's symbols (Empty, One, Run, Literal). The held bytes of a
    // literal are the row's own bytes from `start`, so a literal is written as one block.
    void Row(const std::uint8_t* row, std::int64_t count) {
        enum { Empty, One, Run, Literal } state = Empty;
        std::uint8_t held = 0;     // One: the held byte; Run: the run's value
        std::int64_t runCount = 0; // Run
        std::int64_t start = 0;    // Literal: its first byte; its count is i - start
        std::int64_t i = 0;
        while (i < count) {
            switch (state) {
            case Empty:
                held = row[i++];
                state = One;
                break;
            case One:
                if (row[i] == held) {
                    runCount = 2;
                    state = Run;
                } else {
                    start = i - 1;
                    state = Literal;
                }
                ++i;
                break;
            case Run: {
                const std::int64_t stop = std::min(count, i + (Enc::Limit - runCount));
                while (i < stop && row[i] == held) ++i, ++runCount;
                if (i == count) break;
                WriteEncoded(runCount, held);
                held = row[i++];
                state = One;
                break;
            }
            case Literal: {
                const std::int64_t stop = std::min(count, start + Enc::Limit);
                while (i < stop && row[i] != row[i - 1]) ++i;
                if (i == count) break;
                if (row[i] == row[i - 1]) {
                    // The last byte begins a run with this one.
                    WriteAbsolute(row + start, i - 1 - start);
                    held = row[i++];
                    runCount = 2;
                    state = Run;
                } else {
                    WriteAbsolute(row + start, i - start);
                    held = row[i++];
                    state = One;
                }
                break;
            }
            }
        }
        switch (state) {
        case Empty:
            break;
        case One:
            WriteEncoded(1, held);
            break;
        case Run:
            WriteEncoded(runCount, held);
            break;
        case Literal:
            WriteAbsolute(row + start, count - start);
            break;
        }
    }

private:
    TRLEWriter& FOut;
    Enc& FCodec;
};

template <class Enc> void Encode(const TDIBInfos& Source, TDIBInfos& Dest) {
    const TBitmapInfoHeader& h = Source.Header;
    if (h.biBitCount != Enc::Bits || h.biCompression != biRGB)
        throw ELmDIBBadDIBType(std::string(Enc::Converter) + CombinationError);
    CheckUncompressedSource(Source, Enc::Converter);

    const std::int64_t rows = DIBRows(h);
    const std::int64_t stride = RowStride(h.biWidth, Enc::Bits);
    const std::int64_t symbols = Enc::Symbols(h.biWidth);
    TRLEWriter out(stride * rows, Enc::Converter);
    Enc codec(h.biWidth);
    TRowEncoder<Enc> rowEncoder(out, codec);
    // Bottom row first: memory order for a bottom-up source, reversed for a top-down one.
    const bool topDown = h.biHeight <= 0;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t y = topDown ? rows - 1 - r : r;
        codec.StartRow();
        rowEncoder.Row(Source.Bits + y * stride, symbols);
        out.WriteEndOfLine();
    }
    out.WriteEndOfBitmap();

    TDIBInfos dest = ConvertDest(Source, out.Size());
    std::memcpy(dest.Bits, out.Data(), static_cast<size_t>(out.Size()));
    dest.Header.biHeight = static_cast<std::int32_t>(rows);
    dest.Header.biBitCount = Enc::Bits;
    dest.Header.biCompression = Enc::Compression;
    dest.Header.biSizeImage = static_cast<std::uint32_t>(out.Size());
    Dest = std::move(dest);
}

} // namespace

void Convert8BitRLETo8BitRGB(const TDIBInfos& Source, TDIBInfos& Dest) {
    Decode<8, biRLE8>(Source, Dest, Decoder8Text);
}

void Convert4BitRLETo4BitRGB(const TDIBInfos& Source, TDIBInfos& Dest) {
    Decode<4, biRLE4>(Source, Dest, Decoder4Text);
}

void Convert8BitRGBTo8BitRLE(const TDIBInfos& Source, TDIBInfos& Dest) {
    Encode<TEncoder8>(Source, Dest);
}

void Convert4BitRGBTo4BitRLE(const TDIBInfos& Source, TDIBInfos& Dest) {
    Encode<TEncoder4>(Source, Dest);
}
