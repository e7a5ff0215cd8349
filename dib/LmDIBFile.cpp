// Bitmap files and clipboard blocks: reading into a record on the side, writing as held.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dib/LmDIB.h"
#include "dib/LmDIBConvert.h"

namespace {

#pragma pack(push, 1)
struct TBitmapFileHeader {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};
struct TBitmapCoreHeader {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapFileHeader) == 14 && sizeof(TBitmapCoreHeader) == 12);

constexpr std::uint32_t InfoHeaderSize = tk::BmpInfoHeaderSize;
constexpr std::uint32_t CoreHeaderSize = tk::BmpCoreHeaderSize;
// The stream reader takes the 40-byte and the core header; 1-, 4-, 8- and 24-bit pixels are kept
// as read whatever their compression, so only bit fields are refused there.
constexpr tk::TBmpRules StreamRules{.CoreHeader = true, .StrictCompression = false};
// Header, three masks and 256 colours: what a TDIBInfos can take of a header run.
constexpr std::uint64_t MaxHeaderRun = 40 + 4 * 259;

const char* const InvalidWidthOrHeight = "TLmInternalDIB.LoadFromStream: Invalid Width or Height";
const char* const InvalidMasks = "TLmInternalDIB.LoadFromStream: Invalid Masks";
const char* const InvalidCompression = "TLmInternalDIB.LoadFromStream: Invalid Compression";
const char* const InvalidImageSize = "TLmInternalDIB.LoadFromStream: Invalid Image Size";
const char* const InvalidClipboardData = "TLmDIB.LoadFromClipboardFormat: Invalid Clipboard Data";

// The picture's uncompressed size at its own depth; refuses pictures whose buffer could not be
// held, before anything is allocated for them.
std::int64_t CheckedImageBytes(const TBitmapInfoHeader& h, int bitCount) {
    const std::int64_t size = UncompressedSize(h, bitCount);
    if (h.biHeight == 0 || size < 0) throw ELmDIBInvalidDIB(InvalidWidthOrHeight);
    return size;
}

// Depths whose pixels are stored as read; 16 and 32 bits are converted to 24.
bool StoredDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}
bool ConvertedDepth(int bits) {
    return bits == 16 || bits == 32;
}

// Bit fields are defined only for 16 and 32 bits, and those depths know no other compression
// but none: anything else would be read with masks that do not exist, or shift the colour table.
void CheckCompression(const TBitmapInfoHeader& h) {
    const bool bitFields = h.biCompression == biBitFields;
    if (StoredDepth(h.biBitCount) ? bitFields : !bitFields && h.biCompression != biRGB)
        throw ELmDIBInvalidDIB(InvalidCompression);
}

// Every later pass reads all rows of an uncompressed picture, so its data must hold them. A short
// buffer is refused rather than padded: padding would let a few bytes of file claim a buffer of up
// to 2 GiB, and would show the rows the file lacks (the top ones) as black without a word.
void CheckStoredDataSize(const TBitmapInfoHeader& h, std::int64_t declared) {
    if (declared > 0 && h.biCompression == biRGB && declared < CheckedImageBytes(h, h.biBitCount))
        throw ELmDIBInvalidDIB(InvalidImageSize);
}

void ConvertCoreHeader(const TBitmapCoreHeader& core, const std::uint8_t* triples, TDIBInfos& R) {
    TBitmapInfoHeader& h = R.Header;
    h = {};
    h.biSize = InfoHeaderSize;
    h.biWidth = core.bcWidth;
    h.biHeight = core.bcHeight;
    h.biPlanes = core.bcPlanes;
    h.biBitCount = core.bcBitCount;
    h.biClrUsed = static_cast<std::uint32_t>(DefaultColorCount(core.bcBitCount));
    for (std::uint32_t i = 0; i < h.biClrUsed; ++i)
        R.ColorTable[i] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
}

// How one 16- or 32-bit channel moves into a byte: the mask's highest bit lands on bit 7.
struct TChannel {
    std::uint32_t Mask;
    int Shift; // highest set bit of the mask minus 7
    std::uint8_t operator()(std::uint32_t v) const {
        if (Shift >= 0) return static_cast<std::uint8_t>((v & Mask) >> Shift);
        return static_cast<std::uint8_t>((v & Mask & 0xFF) << -Shift);
    }
};

int MaskShift(std::uint32_t mask) {
    return std::bit_width(mask) - 8;
}

// Converts 16- and 32-bit rows to 24 bits into R, which receives its buffer here. RowAt(y)
// gives source row y, in file order.
class TDeepConverter {
public:
    TDeepConverter(TDIBInfos& R) : FR(R), FBits(R.Header.biBitCount) {
        const TBitmapInfoHeader& h = R.Header;
        FDstStride = RowStride(h.biWidth, 24);
        FDstSize = CheckedImageBytes(h, 24);
        FSrcStride = FBits == 16 ? RowStride(h.biWidth, 16) : std::int64_t{h.biWidth} * 4;
        std::uint32_t masks[3];
        if (h.biCompression == biBitFields) {
            std::memcpy(masks, R.ColorTable, sizeof masks);
        } else if (FBits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
        for (int i = 0; i < 3; ++i) {
            if (masks[i] == 0) throw ELmDIBInvalidDIB(InvalidMasks);
            FChannel[i] = {masks[i], MaskShift(masks[i])};
        }
    }

    std::int64_t SourceStride() const { return FSrcStride; }
    std::int64_t SourceBytes() const { return FSrcStride * DIBRows(FR.Header); }

    template <class RowAt> void Run(RowAt rowAt) {
        NewDIBInfosBits(FR, FDstSize);
        const std::int64_t rows = DIBRows(FR.Header);
        const int width = FR.Header.biWidth;
        for (std::int64_t y = 0; y < rows; ++y) {
            const std::uint8_t* src = rowAt(y);
            std::uint8_t* dst = FR.Bits + y * FDstStride;
            std::memset(dst + FDstStride - 4, 0, 4);
            if (FBits == 16) {
                for (int x = 0; x < width; ++x) Put(dst + 3 * x, src[2 * x] | src[2 * x + 1] << 8);
            } else {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, src + 4 * x, 4);
                    Put(dst + 3 * x, v);
                }
            }
        }
        // The masks stood in front of the colour table; the table moves to its place.
        if (FR.Header.biCompression == biBitFields)
            std::memmove(FR.ColorTable, FR.ColorTable + 3, 256 * sizeof(TRGBQuad));
        FR.Header.biCompression = biRGB;
        FR.Header.biBitCount = 24;
        FR.Header.biSizeImage = 0;
    }

private:
    void Put(std::uint8_t* p, std::uint32_t v) const {
        p[0] = FChannel[2](v);
        p[1] = FChannel[1](v);
        p[2] = FChannel[0](v);
    }

    TDIBInfos& FR;
    int FBits;
    std::int64_t FDstStride = 0, FDstSize = 0, FSrcStride = 0;
    TChannel FChannel[3]{};
};

// Refuses, before anything is allocated for it, data the stream does not hold.
void NeedInStream(TStream& Stream, std::int64_t count) {
    if (count > Stream.Remaining()) throw EReadError("Stream read error");
}

} // namespace

void TLmInternalDIB::LoadFromStream(TStream& Stream) {
    TDIBInfos R; // its buffer goes with it unless it is installed
    TBitmapInfoHeader& h = R.Header;

    TBitmapFileHeader fh;
    Stream.ReadBuffer(&fh, sizeof fh);
    if (fh.bfType != tk::BmpFileType)
        throw ELmDIBInvalidDIBFile("TLmInternalDIB.LoadFromFile: File type is invalid");

    // The header's size decides how much more of it there is to read.
    std::uint8_t header[InfoHeaderSize];
    Stream.ReadBuffer(header, 4);
    tk::TBmpLayout L;
    tk::TBmpError e = tk::ParseBmpHeader(header, 4, StreamRules, L);
    if (e == tk::TBmpError::HeaderSize)
        throw ELmDIBInvalidDIB("TLmInternalDIB.LoadFromStream: Invalid Bitmap Header Size");
    Stream.ReadBuffer(header + 4, L.HeaderSize - 4);
    e = tk::ParseBmpHeader(header, L.HeaderSize, StreamRules, L);
    if (e == tk::TBmpError::BitCount)
        throw ELmDIBInvalidDIB(L.Core ? "TLmInternalDIB.LoadFromStream: Invalid BitCount"
                                      : "TLmInternalDIB.LoadFromStream: Invalid BitCout");
    if (e == tk::TBmpError::Compression) throw ELmDIBInvalidDIB(InvalidCompression);

    // The colour table comes before the dimensions are judged: a file cut short inside it fails
    // with the stream's error whatever its size fields say.
    std::int64_t dataSize = 0;
    const std::int64_t n = L.TableEntries;
    if (!L.Core) {
        std::memcpy(&h, header, InfoHeaderSize);
        const std::int64_t masks = L.MasksAfterHeader ? 3 : 0;
        Stream.ReadBuffer(R.ColorTable, (std::min<std::int64_t>(n, 256) + masks) * 4);
        if (n > 256) {
            NeedInStream(Stream, 4 * (n - 256));
            Stream.Seek(4 * (n - 256), soCurrent);
        }
        dataSize = std::int64_t{fh.bfSize} - 14 - 40 - 4 * n;
        h.biClrUsed = static_cast<std::uint32_t>(std::min<std::int64_t>(n, 256));
    } else {
        TBitmapCoreHeader core;
        std::memcpy(&core, header, CoreHeaderSize);
        std::uint8_t triples[3 * 256];
        Stream.ReadBuffer(triples, 3 * n);
        dataSize = std::int64_t{fh.bfSize} - 14 - 12 - 3 * n;
        ConvertCoreHeader(core, triples, R);
    }
    if (e != tk::TBmpError::None) throw ELmDIBInvalidDIB(InvalidWidthOrHeight);

    if (StoredDepth(h.biBitCount)) {
        const bool rle = h.biCompression == biRLE8 || h.biCompression == biRLE4;
        if (h.biCompression == biRGB && dataSize < L.ImageSize) {
            // A declared size too small for the rows (0 included) is common and harmless when
            // the rows are there: the rows decide. Short data is refused rather than padded, since
            // padding would let a few bytes claim a buffer of up to 2 GiB and show the missing rows
            // black.
            if (Stream.Remaining() < L.ImageSize) throw ELmDIBInvalidDIB(InvalidImageSize);
            dataSize = L.ImageSize;
        } else if (rle) {
            // The same for run-length data, which state their own length in biSizeImage; data
            // that state none run to the end of the file, whatever bfSize says short of it (a
            // file size larger than the file still fails with the stream's error). What the
            // file lacks is refused.
            const std::int64_t stated = h.biSizeImage, rest = Stream.Remaining();
            if (stated > 0) {
                if (dataSize < stated && rest >= stated)
                    dataSize = stated;
                else if (dataSize <= 0)
                    throw ELmDIBInvalidDIB(InvalidImageSize);
            } else {
                if (dataSize < rest) dataSize = rest;
                if (dataSize <= 0) throw ELmDIBInvalidDIB(InvalidImageSize);
            }
            // Refused now, while it is a few bytes: unpacking it later would claim the picture.
            if (!tk::RleCanFill(static_cast<std::uint64_t>(dataSize), L.Width, L.Rows))
                throw ELmDIBInvalidDIB(InvalidImageSize);
        }
        if (dataSize > 0) NeedInStream(Stream, dataSize);
        NewDIBInfosBits(R, dataSize);
        Stream.ReadBuffer(R.Bits, dataSize);
    } else {
        TDeepConverter converter(R);
        NeedInStream(Stream, converter.SourceBytes());
        std::vector<std::uint8_t> row(static_cast<size_t>(converter.SourceStride()));
        converter.Run([&](std::int64_t) {
            Stream.ReadBuffer(row.data(), converter.SourceStride());
            return row.data();
        });
    }
    Install(std::move(R));
}

void TLmInternalDIB::SaveToStream(TStream& Stream) {
    const std::uint32_t tableBytes = 4 * Infos.Header.biClrUsed;
    TBitmapFileHeader fh{};
    fh.bfType = tk::BmpFileType;
    fh.bfOffBits = 14 + InfoHeaderSize + tableBytes;
    fh.bfSize = fh.bfOffBits + static_cast<std::uint32_t>(Infos.ImageSize);
    Stream.WriteBuffer(&fh, sizeof fh);
    Stream.WriteBuffer(&Infos.Header, InfoHeaderSize + tableBytes);
    Stream.WriteBuffer(Infos.Bits, Infos.ImageSize);
}

void TLmInternalDIB::LoadFromClipboardFormat(sys::TGlobalHandle Data) {
    TDIBInfos R; // its buffer goes with it unless it is installed
    TBitmapInfoHeader& h = R.Header;

    sys::TGlobalLock lock(Data);
    const auto* block = static_cast<const std::uint8_t*>(lock.Data());
    const std::uint64_t blockSize = block ? sys::GlobalBlockSize(Data) : 0;
    // A block must hold the header run it declares before anything is taken from it.
    auto need = [&](std::uint64_t bytes) {
        if (bytes > blockSize) throw ELmDIBInvalidDIB(InvalidClipboardData);
    };
    need(4);

    std::uint32_t headerSize;
    std::memcpy(&headerSize, block, 4);
    std::uint64_t L = 0;
    if (headerSize == InfoHeaderSize) {
        need(InfoHeaderSize);
        std::memcpy(&h, block, InfoHeaderSize);
        const std::uint64_t n = h.biClrUsed ? h.biClrUsed : DefaultColorCount(h.biBitCount);
        L = InfoHeaderSize + 4 * n + (h.biCompression == biBitFields ? 12 : 0);
        need(L);
        std::memcpy(&h, block, static_cast<size_t>(std::min(L, MaxHeaderRun)));
        h.biClrUsed = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 256));
    } else if (headerSize == CoreHeaderSize) {
        need(CoreHeaderSize);
        TBitmapCoreHeader core;
        std::memcpy(&core, block, CoreHeaderSize);
        L = CoreHeaderSize + 3 * static_cast<std::uint64_t>(DefaultColorCount(core.bcBitCount));
        need(L);
        ConvertCoreHeader(core, block + CoreHeaderSize, R);
    } else {
        throw ELmDIBInvalidDIB(InvalidClipboardData);
    }
    const std::int64_t dataSize = static_cast<std::int64_t>(blockSize - L);
    CheckedImageBytes(h, h.biBitCount);

    if (StoredDepth(h.biBitCount)) {
        CheckCompression(h);
        CheckStoredDataSize(h, dataSize);
        NewDIBInfosBits(R, dataSize);
        std::memcpy(R.Bits, block + L, static_cast<size_t>(dataSize));
    } else if (ConvertedDepth(h.biBitCount)) {
        CheckCompression(h);
        TDeepConverter converter(R);
        need(L + static_cast<std::uint64_t>(converter.SourceBytes()));
        converter.Run([&](std::int64_t y) { return block + L + y * converter.SourceStride(); });
    } else {
        throw ELmDIBInvalidDIB("TLmInternalDIB.LoadFromClipboardFormat: Invalid biBitCount");
    }
    Install(std::move(R));
}

sys::TGlobalHandle TLmInternalDIB::SaveToClipboardFormat() {
    const std::size_t headerRun = InfoHeaderSize + 4 * Infos.Header.biClrUsed;
    sys::TGlobalHandle block =
        sys::GlobalAllocZeroed(headerRun + static_cast<std::size_t>(Infos.ImageSize));
    if (!block) throw EOutOfMemory("TLmInternalDIB.SaveToClipboardFormat: Out Of Memory");
    {
        sys::TGlobalLock lock(block);
        auto* p = static_cast<std::uint8_t*>(lock.Data());
        std::memcpy(p, &Infos.Header, headerRun);
        std::memcpy(p + headerRun, Infos.Bits, static_cast<std::size_t>(Infos.ImageSize));
    }
    return block;
}

// ---- TLmDIB's side ----------------------------------------------------------------------------

void TLmDIB::LoadFromStream(TStream& Stream) {
    ReplaceInternalDIB(std::make_unique<TLmInternalDIB>());
    InternalDIB->LoadFromStream(Stream);
    UpdatePaletteModified();
    Changed(this);
}

void TLmDIB::SaveToStream(TStream& Stream) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.SaveToStream: InternalDIB Should not be Nil");
    InternalDIB->SaveToStream(Stream);
}

void TLmDIB::LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                     sys::TPaletteHandle) {
    if (AFormat != CF_DIB_FORMAT || !AData)
        throw EInvalidGraphic(
            "TLmDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data");
    ReplaceInternalDIB(std::make_unique<TLmInternalDIB>());
    InternalDIB->LoadFromClipboardFormat(AData);
    UpdatePaletteModified();
    Changed(this);
}

void TLmDIB::SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                                   sys::TPaletteHandle& APalette) {
    DIBAssert(InternalDIB != nullptr,
              "TLmDIB.SaveToClipboardFormat: InternalDIB Should not be Nil");
    AFormat = CF_DIB_FORMAT;
    APalette = nullptr;
    AData = InternalDIB->SaveToClipboardFormat();
}
