// Pixel formats, the conversion dispatcher, progress reporting and the unpacking converters.
#include "dib/LmDIBConvert.h"

#include <cstring>
#include <vector>

#include "toolkit/SafeSize.h"

// ---- shared by the converters ---------------------------------------------------------------

std::int64_t UncompressedSize(const TBitmapInfoHeader& h, int BitCount) {
    // A result of -1 stands for no usable size: a width below 1 or a product past the limit. A
    // width of 10 at 4 bits takes 5 bytes, padded to 8, so 3 rows need 24 bytes whatever depth the
    // header names.
    if (h.biWidth <= 0) return -1;
    auto size = tk::CheckedProduct({static_cast<std::uint64_t>(RowStride(h.biWidth, BitCount)),
                                    static_cast<std::uint64_t>(DIBRows(h))});
    return size ? static_cast<std::int64_t>(*size) : -1;
}

void CheckUncompressedSource(const TDIBInfos& Source, const char* Converter) {
    const std::int64_t need = UncompressedSize(Source.Header, Source.Header.biBitCount);
    // The converters work out row addresses from the header alone, so a buffer shorter than the
    // header promises has to be stopped here. A longer one is accepted.
    if (need < 0 || need > Source.ImageSize || !Source.Bits)
        throw ELmDIBAssert(std::string(Converter) + ": Pixel Buffer Too Small");
}

TDIBInfos ConvertDest(const TDIBInfos& Source, std::int64_t Size) {
    // The view supplies header and colour table, then its borrowed pixel pointer gives way to a
    // new buffer, so Source is not written. A Size of -1 is refused by GetFileMap with
    // EOutOfResources.
    TDIBInfos dest = Source.View();
    NewDIBInfosBits(dest, Size);
    dest.Header.biSizeImage = 0;
    return dest;
}

namespace {
constexpr std::array<TRGBQuad, 215> MakeHalfToneTable() {
    std::array<TRGBQuad, 215> t{};
    // Blue runs fastest, then green, then red: 5 blues make one green step and 7 * 5 = 35 entries
    // one red step. Red 2, green 3, blue 4 lands at 70 + 15 + 4 = 89, and the last combination at
    // 209.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 5; ++b)
                t[35 * r + 5 * g + b] = {HalfToneBlueLevels[b], HalfToneGreenLevels[g],
                                         HalfToneRedLevels[r], 0};
    // Five fixed colours follow the grid, blue first in each: dark red, olive, purple, light grey
    // and mid grey. HalfTonePalette relies on the resulting 215 entries.
    t[210] = {0, 0, 128, 0};
    t[211] = {0, 128, 128, 0};
    t[212] = {128, 0, 128, 0};
    t[213] = {192, 192, 192, 0};
    t[214] = {128, 128, 128, 0};
    return t;
}
constexpr std::array<TRGBQuad, 215> HalfToneTable = MakeHalfToneTable();
constexpr TRGBQuad BlackWhiteTable[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
} // namespace

const TRGBQuad* HalfToneColorTable() {
    return HalfToneTable.data();
}
const TRGBQuad* BlackWhiteColorTable() {
    return BlackWhiteTable;
}

// ---- unpacking --------------------------------------------------------------------------------

namespace {

void CheckSource(const TDIBInfos& Source, int BitCount, const char* Converter) {
    // The format is tested first, because a size worked out from width and depth says nothing
    // about RLE data. Compressed pictures must be unpacked before they come here.
    if (Source.Header.biBitCount != BitCount || Source.Header.biCompression != biRGB)
        throw ELmDIBBadDIBType(std::string(Converter) + CombinationError);
    CheckUncompressedSource(Source, Converter);
}

// Runs Row(src, dst) over every row of an unpacking conversion to DestBits bits per pixel.
template <class RowFn>
void Unpack(const TDIBInfos& Source, TDIBInfos& Dest, int SourceBits, int DestBits,
            const char* Converter, RowFn Row) {
    CheckSource(Source, SourceBits, Converter);
    const TBitmapInfoHeader& h = Source.Header;
    // Work goes into a local record that is moved into Dest at the end, so a failure leaves Dest
    // as it was.
    TDIBInfos dest = ConvertDest(Source, UncompressedSize(h, DestBits));
    const std::int64_t srcStride = RowStride(h.biWidth, SourceBits);
    const std::int64_t dstStride = RowStride(h.biWidth, DestBits);
    const std::int64_t rows = DIBRows(h);
    for (std::int64_t y = 0; y < rows; ++y)
        Row(Source.Bits + y * srcStride, dest.Bits + y * dstStride, h.biWidth);
    // The copied header still names the source depth. biClrUsed and the colour table stay as they
    // are, so a 2-colour picture widened to 8 bits still has 2 colours.
    dest.Header.biBitCount = static_cast<std::uint16_t>(DestBits);
    dest.Header.biCompression = biRGB;
    Dest = std::move(dest);
}

inline unsigned Bit(const std::uint8_t* row, int x) {
    // The leftmost pixel is the top bit of its byte. For x = 10 this reads byte 1 and shifts it
    // right by 7 - 2 = 5.
    return row[x >> 3] >> (7 - (x & 7)) & 1;
}
inline unsigned Nibble(const std::uint8_t* row, int x) {
    // An even pixel sits in the high half: x = 4 reads the upper four bits of byte 2, x = 5 the
    // lower four.
    return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
}

// Writes the colour-table entry of each index as a 24-bit pixel.
template <class IndexFn>
void ToTrueColor(const TRGBQuad* table, std::uint8_t* dst, int width, IndexFn index) {
    for (int x = 0; x < width; ++x, dst += 3) {
        // biClrUsed is not consulted, so an index past it takes whatever colour stands there; even
        // index 255 lies inside the 260 entries.
        const TRGBQuad& c = table[index(x)];
        dst[0] = c.rgbBlue;
        dst[1] = c.rgbGreen;
        dst[2] = c.rgbRed;
    }
}

} // namespace

void Convert1BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Dest) {
    Unpack(Source, Dest, 1, 4, "Convert1BitRGBTo4BitRGB",
           [](const std::uint8_t* src, std::uint8_t* dst, int width) {
               for (int x = 0; x < width; ++x) {
                   // The even pixel assigns the whole byte and the odd one adds its low half, so
                   // pixels must go from left to right. Bits 1 and 1 give 0x10, then 0x11.
                   if (x & 1)
                       dst[x >> 1] |= static_cast<std::uint8_t>(Bit(src, x));
                   else
                       dst[x >> 1] = static_cast<std::uint8_t>(Bit(src, x) << 4);
               }
           });
}

void Convert1BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Dest) {
    Unpack(Source, Dest, 1, 8, "Convert1BitRGBTo8BitRGB",
           [](const std::uint8_t* src, std::uint8_t* dst, int width) {
               for (int x = 0; x < width; ++x) dst[x] = static_cast<std::uint8_t>(Bit(src, x));
           });
}

void Convert4BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Dest) {
    Unpack(Source, Dest, 4, 8, "Convert4BitRGBTo8BitRGB",
           [](const std::uint8_t* src, std::uint8_t* dst, int width) {
               for (int x = 0; x < width; ++x) dst[x] = static_cast<std::uint8_t>(Nibble(src, x));
           });
}

void Convert1BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Dest) {
    const TRGBQuad* table = Source.ColorTable;
    Unpack(Source, Dest, 1, 24, "Convert1BitRGBToTrueColor",
           [table](const std::uint8_t* src, std::uint8_t* dst, int width) {
               ToTrueColor(table, dst, width, [src](int x) { return Bit(src, x); });
           });
}

void Convert4BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Dest) {
    const TRGBQuad* table = Source.ColorTable;
    Unpack(Source, Dest, 4, 24, "Convert4BitRGBToTrueColor",
           [table](const std::uint8_t* src, std::uint8_t* dst, int width) {
               ToTrueColor(table, dst, width, [src](int x) { return Nibble(src, x); });
           });
}

void Convert8BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Dest) {
    const TRGBQuad* table = Source.ColorTable;
    Unpack(Source, Dest, 8, 24, "Convert8BitRGBToTrueColor",
           [table](const std::uint8_t* src, std::uint8_t* dst, int width) {
               ToTrueColor(table, dst, width, [src](int x) { return src[x]; });
           });
}

// ---- pixel formats and the dispatcher
// ------------------------------------------------------------

TLmPixelFormat TLmInternalDIB::GetPixelFormat() const {
    // Bit count and compression are judged together: RLE4 goes with 4 bits only and RLE8 with 8.
    // Bit-field pictures and depths such as 16 or 32 end in an exception.
    const std::uint32_t c = Infos.Header.biCompression;
    switch (Infos.Header.biBitCount) {
    case 1:
        if (c == biRGB) return lmpf1Bit;
        throw ELmDIBInvalidDIB("TLmInternalDIB.GetPixelFormat: Invalid DIB(1Bit)");
    case 4:
        if (c == biRGB) return lmpf4Bit;
        if (c == biRLE4) return lmpf4BitRLE;
        throw ELmDIBInvalidDIB("TLmInternalDIB.GetPixelFormat: Invalid DIB(4Bit)");
    case 8:
        if (c == biRGB) return lmpf8Bit;
        if (c == biRLE8) return lmpf8BitRLE;
        throw ELmDIBInvalidDIB("TLmInternalDIB.GetPixelFormat: Invalid DIB(8Bit)");
    case 24:
        if (c == biRGB) return lmpf24Bit;
        throw ELmDIBInvalidDIB("TLmInternalDIB.GetPixelFormat: Invalid DIB(24Bit)");
    default:
        throw ELmDIBInvalidDIB("TLmInternalDIB.GetPixelFormat: Invalid DIB(Illegal BitCount)");
    }
}

namespace {

using TConverter = std::function<void(const TDIBInfos&, TDIBInfos&)>;

const char* const PixelFormatError = "TLmIntenalDIB.SetPixelsFormat: PixelFormat Error";

int UncompressedBits(TLmPixelFormat f) {
    switch (f) {
    case lmpf1Bit:
        return 1;
    case lmpf4Bit:
    case lmpf4BitRLE:
        return 4;
    case lmpf8Bit:
    case lmpf8BitRLE:
        return 8;
    default:
        return 24;
    }
}

// The conversion between two uncompressed bit counts.
TConverter CoreConversion(int from, int to, std::uint8_t method, std::uint32_t key,
                          const TStepEvent& step, TLmLowHistogram* counted) {
    using namespace std::placeholders;
    const bool low = method == 0;
    // Both depths are packed into one decimal number, unambiguous because to stays below 100: 8 to
    // 4 bits is 804, 24 to 8 bits is 2408.
    switch (from * 100 + to) {
    case 104:
        return Convert1BitRGBTo4BitRGB;
    case 108:
        return Convert1BitRGBTo8BitRGB;
    case 124:
        return Convert1BitRGBToTrueColor;
    case 401:
        return std::bind(Convert4BitRGBTo1BitRGB, _1, _2, key);
    case 408:
        return Convert4BitRGBTo8BitRGB;
    case 424:
        return Convert4BitRGBToTrueColor;
    case 801:
        return std::bind(Convert8BitTo1BitRGB, _1, _2, key);
    case 804:
        return std::bind(Convert8BitRGBTo4BitRGB, _1, _2, step);
    case 824:
        return Convert8BitRGBToTrueColor;
    case 2401:
        return std::bind(ConvertTrueColorTo1BitRGB, _1, _2, key);
    case 2404:
    case 2408:
        // The method matters only when true colour is reduced to 4 or 8 bits, so a value above 1
        // goes unnoticed in the other conversions.
        DIBAssert(method <= 1, PixelFormatError);
        if (to == 4)
            return std::bind(low ? ConvertTrueColorTo4BitRGBLow : ConvertTrueColorTo4BitRGBHigh, _1,
                             _2, step);
        // The histogram is captured by pointer and must outlive the returned function. The High
        // method or a 4-bit target leaves it unused.
        if (low && counted)
            return [counted, step](const TDIBInfos& Source, TDIBInfos& Dest) {
                ConvertTrueColorTo8BitRGBLowCounted(Source, Dest, step, *counted);
            };
        return std::bind(low ? ConvertTrueColorTo8BitRGBLow : ConvertTrueColorTo8BitRGBHigh, _1, _2,
                         step);
    default:
        throw ELmDIBAssert(PixelFormatError);
    }
}

} // namespace

void TLmInternalDIB::SetPixelFormat(TLmPixelFormat Target, std::uint8_t ConvertMethod,
                                    std::uint32_t KeyColor, const TStepEvent& Step,
                                    TLmLowHistogram* Counted) {
    const TLmPixelFormat current = GetPixelFormat();
    std::vector<TConverter> chain;
    // An RLE source is unpacked first and an RLE target packed last, with the change of depth
    // between them. From 8-bit RLE to 4-bit RLE takes three steps, from 4-bit RLE to plain 4-bit
    // just this one.
    if (current == lmpf4BitRLE) chain.push_back(Convert4BitRLETo4BitRGB);
    if (current == lmpf8BitRLE) chain.push_back(Convert8BitRLETo8BitRGB);
    if (Target == lmpfHalfTone || Target == lmpfHalfToneBW) {
        chain.push_back(Target == lmpfHalfTone ? ConvertToHalfTone : ConvertToHalfToneBW);
    } else {
        // Equal formats must not get through: for plain ones the chain would be empty and the
        // picture would be replaced by an empty record.
        DIBAssert(Target <= lmpf24Bit && Target != current, PixelFormatError);
        const int from = UncompressedBits(current), to = UncompressedBits(Target);
        if (from != to)
            chain.push_back(CoreConversion(from, to, ConvertMethod, KeyColor, Step, Counted));
        if (Target == lmpf4BitRLE) chain.push_back(Convert4BitRGBTo4BitRLE);
        if (Target == lmpf8BitRLE) chain.push_back(Convert8BitRGBTo8BitRLE);
    }

    // Each step reads the record before it; a record goes as soon as the next one is made, and
    // all of them go when a step fails.
    TDIBInfos result;
    for (size_t i = 0; i < chain.size(); ++i) {
        TDIBInfos next;
        // The first step reads the store's own record, later ones the previous result, so Infos is
        // intact until the chain has finished.
        chain[i](i == 0 ? Infos : result, next);
        result = std::move(next);
    }
    ReleaseDIBInfosBits(Infos);
    Infos = std::move(result);
    // Deletes the palette of the old colours and asserts a single reference. That check comes
    // after the picture was replaced, so the caller must unshare the store beforehand.
    UpdatePalette();
}

// ---- TLmDIB's side ------------------------------------------------------------------------------

namespace {

const char* const AssertPixelFormat = "TLmDIB.GetPixelFormat: InternalDIB Should not be Nil";

// Pairs without a row run without progress events. Total is the divisor for the percentages, so it
// has to match the number of steps the converter reports.
struct TProgressRow {
    TLmPixelFormat From, To;
    std::int32_t Total;
    const char* Message;
};
constexpr TProgressRow ProgressRows[] = {
    {lmpf8Bit, lmpf4Bit, 16, "PixelFormat 8Bit -> 4Bit"},
    {lmpf8Bit, lmpf4BitRLE, 16, "PixelFormat 8Bit -> 4BitRLE"},
    {lmpf8BitRLE, lmpf4Bit, 16, "PixelFormat 8BitRLE -> 4Bit"},
    {lmpf8BitRLE, lmpf4BitRLE, 16, "PixelFormat 8BitRLE -> 4BitRLE"},
    {lmpf24Bit, lmpf4Bit, 16, "PixelFormat 24Bit -> 4Bit"},
    {lmpf24Bit, lmpf4BitRLE, 16, "PixelFormat 24Bit -> 4BitRLE"},
    {lmpf24Bit, lmpf8Bit, 256, "PixelFormat 24Bit -> 8Bit"},
    {lmpf24Bit, lmpf8BitRLE, 256, "PixelFormat 24Bit -> 8BitRLE"},
};

} // namespace

TLmPixelFormat TLmDIB::GetPixelFormat() {
    DIBAssert(InternalDIB != nullptr, AssertPixelFormat);
    return InternalDIB->GetPixelFormat();
}

void TLmDIB::SetPixelFormat(TLmPixelFormat Value) {
    ChangePixelFormat(Value, nullptr);
}

void TLmDIB::ChangePixelFormat(TLmPixelFormat Value, TLmLowHistogram* Counted) {
    DIBAssert(InternalDIB != nullptr, AssertPixelFormat);
    const TLmPixelFormat current = InternalDIB->GetPixelFormat();
    // Returns before UniqueDIB, so setting the current format does not split a shared store. The
    // halftone values are never a current format, so asking for one always converts.
    if (current == Value) return;
    UniqueDIB();
    bool progress = false;
    for (const TProgressRow& row : ProgressRows) {
        if (row.From == current && row.To == Value) {
            InitProgress(row.Total, row.Message);
            BeginProgress();
            progress = true;
        }
    }
    try {
        InternalDIB->SetPixelFormat(
            Value, ConvertMethod, static_cast<std::uint32_t>(ColorToRGB(BWColor)),
            [this](TObject* Sender) { StepProgress(Sender); }, Counted);
    } catch (...) {
        // The store still holds its old picture when a conversion step has failed. EndProgress
        // runs on this path too, so a started progress is also ended, while Changed is not called.
        UpdatePaletteModified();
        if (progress) EndProgress();
        throw;
    }
    UpdatePaletteModified();
    if (progress) EndProgress();
    UpdatePaletteModified();
    Changed(this);
}

namespace {
// Runs Convert with the Low method chosen, and puts the object's own method back afterwards.
template <class Fn> void WithLowMethod(std::uint8_t& ConvertMethod, Fn Convert) {
    // ConvertMethod refers to the object's own field, so the conversion inside Convert reads the 0
    // set here.
    const std::uint8_t saved = ConvertMethod;
    ConvertMethod = 0;
    try {
        Convert();
    } catch (...) {
        ConvertMethod = saved;
        throw;
    }
    ConvertMethod = saved;
}
} // namespace

void TLmDIB::ConvertTo8Bit() {
    // The method counts for 24-bit pictures only; 1-bit, 4-bit and RLE pictures are just unpacked,
    // and plain 8-bit ones are left alone.
    WithLowMethod(ConvertMethod, [this] { SetPixelFormat(lmpf8Bit); });
}

void TLmDIB::ConvertTo8Bit(TLmLowHistogram& Counted) {
    // Forcing the Low method is also what lets CoreConversion use the histogram.
    WithLowMethod(ConvertMethod, [&] { ChangePixelFormat(lmpf8Bit, &Counted); });
}

void TLmDIB::InitProgress(std::int32_t Total, const std::string& Message) {
    ProgressMessage = Message;
    ProgressTotal = Total;
    // Needed before each run: a leftover count would shift the percentages and miss the total.
    ProgressCount = 0;
}

namespace {
TRect WholeOf(TLmDIB& d) {
    return TRect{0, 0, d.GetWidth(), d.GetHeight()};
}
} // namespace

void TLmDIB::BeginProgress() {
    Progress(this, psStarting, 0, false, WholeOf(*this), ProgressMessage);
}

void TLmDIB::StepProgress(TObject*) {
    ++ProgressCount;
    // No total (no InitProgress) reports nothing rather than dividing by zero.
    if (ProgressCount == ProgressTotal || ProgressTotal <= 0) return;
    // Step 4 of 16 gives 400 / 16 = 25. The last step is not reported here because EndProgress
    // sends the 100; multiplying in 64 bits keeps a large count from overflowing.
    const auto percent =
        static_cast<std::uint8_t>(std::int64_t{ProgressCount} * 100 / ProgressTotal);
    Progress(this, psRunning, percent, false, WholeOf(*this), ProgressMessage);
}

void TLmDIB::EndProgress() {
    Progress(this, psEnding, 100, true, WholeOf(*this), ProgressMessage);
}
