#pragma once
// The size a picture file declares, read from its own headers before any decoder is given it:
// PNG, GIF, icon and cursor files, TIFF. Portable. The system's decoders allocate what a header
// claims (some decode the whole picture, or every frame, as soon as they open it), so what is
// too large, or claims more than its bytes can describe, is refused before they see it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tk {

// The most pixels a picture may have: 2^28 (16384 x 16384) is far beyond every screen, and the
// system's decoder holds a copy of its own beside ours.
inline constexpr std::uint64_t MaxPicturePixels = std::uint64_t{1} << 28;

// Reads at most Count bytes at Offset into Buffer; gives the count read, less at the end.
using TReadAt = std::function<std::size_t(std::uint64_t Offset, void* Buffer, std::size_t Count)>;

enum class TPictureVerdict {
    Unknown,   // not a format read here (or too damaged to tell): the decoder's own checks apply
    Fits,      // within the limit and honest
    TooLarge,  // more than MaxPicturePixels (Width x Height says how many)
    Dishonest, // a frame claims more pixels than its compressed bytes can hold
};

struct TPictureSize {
    TPictureVerdict Verdict = TPictureVerdict::Unknown;
    const char* Format = ""; // "PNG", "GIF", "ICO", "TIFF"
    // The size declared by the picture, or by the frame or image that was refused.
    std::uint32_t Width = 0, Height = 0;
    // A GIF's logical screen bounded by its frames: the screen itself when the frames' bytes
    // could fill it, else the part of it that any frame reaches, from the top-left corner.
    std::uint32_t CanvasWidth = 0, CanvasHeight = 0;
};

// An icon file is judged by the image it shows, its largest (the first of equals): the others
// never reach the decoder (see TDecoderBytes).
TPictureSize ReadPictureSize(const TReadAt& Read);
// The same over bytes in memory.
TPictureSize ReadPictureSize(const void* Data, std::size_t Count);

// A PNG's text (tEXt, zTXt, iTXt) and profile (iCCP) chunks of more data than this, and any once
// this many bytes of them (chunk frames included) have been kept, never reach the decoder:
// compressed ones can inflate a thousandfold, and none changes a pixel of what is shown.
inline constexpr std::uint32_t MaxPngTextChunk = 8 * 1024;
inline constexpr std::uint64_t MaxPngTextBytes = 32 * 1024;

// The bytes a system decoder is given in place of a file: the file as it is, or a copy bounded
// by what the picture shows, made of runs of the file and a few bytes of our own. An icon file
// keeps one entry, the image it shows; a GIF its first frame, with what comes before it, and a
// trailer; a PNG every chunk but the text and profile chunks above. The walk that makes it is
// bounded by the file's size.
class TDecoderBytes {
public:
    static TDecoderBytes WholeFile(std::uint64_t FileSize);
    std::uint64_t Size() const { return FSize; }
    // The file's own bytes, unchanged.
    bool Whole() const { return FWhole; }
    // Up to Count bytes at Offset, taken from File where they are the file's; fewer at the end.
    std::size_t Read(const TReadAt& File, std::uint64_t Offset, void* Buffer,
                     std::size_t Count) const;

    void AddFile(std::uint64_t Offset, std::uint64_t Size);
    void AddOwn(const void* Data, std::size_t Size);
    void Append(const TDecoderBytes& Other);

private:
    struct TPiece {
        std::uint64_t Start; // where it begins in these bytes
        std::uint64_t From;  // where it comes from: the file, or FOwn
        std::uint64_t Size;
        bool Own;
    };
    std::vector<TPiece> FPieces;
    std::vector<std::uint8_t> FOwn;
    std::uint64_t FSize = 0;
    bool FWhole = false;
};

struct TDecoderInput {
    TPictureSize Size;   // as ReadPictureSize judges the file
    TDecoderBytes Bytes; // what the decoder is given
};
// The file (FileSize bytes, read through Read) judged, and the bytes to give the decoder.
TDecoderInput ReadDecoderInput(const TReadAt& Read, std::uint64_t FileSize);

// The message for a refused picture: "Picture too large: 60000 x 11000 pixels (PNG)".
std::string PictureSizeError(const TPictureSize& Size);

} // namespace tk
