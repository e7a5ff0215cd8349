#pragma once
// The size a picture file declares, read from its own headers before any decoder is given it:
// PNG, GIF, icon and cursor files, TIFF. Portable. The system's decoders allocate what a header
// claims (some decode the whole picture, or every frame, as soon as they open it), so what is
// too large, or claims more than its bytes can describe, is refused before they see it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

TPictureSize ReadPictureSize(const TReadAt& Read);
// The same over bytes in memory.
TPictureSize ReadPictureSize(const void* Data, std::size_t Count);

// The message for a refused picture: "Picture too large: 60000 x 11000 pixels (PNG)".
std::string PictureSizeError(const TPictureSize& Size);

} // namespace tk
