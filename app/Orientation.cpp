/*
 * Tells from a picture's header, without decoding its pixels, whether it is landscape, portrait or
 * square, and whether that suits a given monitor. The overload for a file name wraps the file in a
 * reader and passes it to the other PictureShape, which chooses by the first two bytes between the
 * JPEG walk, the bitmap header and tk::ReadPictureSize. Sizes that are found go through ShapeOf.
 * Failed reads and unusable headers give Unknown, which ShapeSuits turns down.
 */
#include "app/Orientation.h"

#include <cstddef>
#include <vector>

#include "sys/File.h"
#include "toolkit/Exif.h"

namespace lv {

namespace {

// A short read counts as a failure, so callers never use a partly filled buffer.
bool ReadExact(const tk::TReadAt& Read, std::uint64_t Offset, void* Buffer, std::size_t Count) {
    return Read(Offset, Buffer, Count) == Count;
}

// JPEG stores the high byte first: 04 38 is 1080.
std::uint32_t Be16(const std::uint8_t* P) {
    return static_cast<std::uint32_t>(P[0]) << 8 | P[1];
}

// Bitmaps store the low byte first: 80 07 00 00 is 1920. The casts keep the top byte's shift out
// of a signed int.
std::uint32_t Le32(const std::uint8_t* P) {
    return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
           static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}

bool IsFrameHeader(unsigned Marker) {
    // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
}

// The JPEG's segments up to its frame header; the Exif block met before it gives the turn.
TPictureShape JpegShape(const tk::TReadAt& Read, bool TurnByExif) {
    // Skips the two-byte start marker that PictureShape has checked. From here on the offset
    // stands at the FF of the next marker.
    std::uint64_t at = 2;
    int orientation = 1;
    bool exifSeen = false;
    // A real file has a handful of segments before its frame; this bounds a hostile one.
    for (int segments = 0; segments < 256; ++segments) {
        std::uint8_t m[4];
        if (!ReadExact(Read, at, m, 2) || m[0] != 0xFF) return TPictureShape::Unknown;
        const unsigned marker = m[1];
        if (marker == 0xFF) { // fill byte
            // Only one byte on, since the second FF may itself begin the marker. Each fill byte
            // uses up one of the 256 rounds.
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return TPictureShape::Unknown; // no frame header
        if (!ReadExact(Read, at + 2, m + 2, 2)) return TPictureShape::Unknown;
        const std::uint32_t length = Be16(m + 2);
        // The length includes its own two bytes; a smaller value would make the payload size below
        // wrap around.
        if (length < 2) return TPictureShape::Unknown;
        if (IsFrameHeader(marker)) {
            std::uint8_t f[5];
            // Seven is the length field plus the five bytes read here: precision, height, width.
            if (length < 7 || !ReadExact(Read, at + 4, f, sizeof f)) return TPictureShape::Unknown;
            const std::uint32_t height = Be16(f + 1), width = Be16(f + 3);
            // A height of 0 is given later (DNL): not known from the header.
            if (width == 0 || height == 0) return TPictureShape::Unknown;
            const bool swap = TurnByExif && tk::OrientationSwapsSides(orientation);
            // A picture stored as 4000 x 3000 with orientation 6 is shown on its side, so it
            // counts as 3000 x 4000: portrait.
            return swap ? ShapeOf(height, width) : ShapeOf(width, height);
        }
        // Other data may use this marker too, so the search goes on until a block yields an
        // orientation; later ones are then ignored. A length above 8 leaves room for more than the
        // six-byte Exif signature.
        if (marker == 0xE1 && TurnByExif && !exifSeen && length > 8) {
            std::vector<std::uint8_t> payload(length - 2);
            if (!ReadExact(Read, at + 4, payload.data(), payload.size()))
                return TPictureShape::Unknown;
            if (const auto o = tk::ExifOrientation(payload.data(), payload.size())) {
                orientation = *o;
                exifSeen = true;
            }
        }
        at += 2 + length;
    }
    return TPictureShape::Unknown;
}

// BITMAPFILEHEADER, then the core (12 bytes, 16-bit sides) or a later header (32-bit sides;
// a negative height stands top-down).
TPictureShape BitmapShape(const tk::TReadAt& Read) {
    std::uint8_t h[26];
    const std::size_t got = Read(0, h, sizeof h);
    // Read directly and not through ReadExact, because a core header's sides end at byte 22 and
    // such a file may be shorter than 26 bytes.
    if (got < 22) return TPictureShape::Unknown;
    const std::uint32_t size = Le32(h + 14);
    if (size == 12) return ShapeOf(h[18] | h[19] << 8, h[20] | h[21] << 8);
    if (size < 16 || got < 26) return TPictureShape::Unknown;
    const auto width = static_cast<std::int32_t>(Le32(h + 18));
    const auto height = static_cast<std::int32_t>(Le32(h + 22));
    // INT32_MIN has no positive counterpart in 32 bits and is refused. Other negative heights lose
    // their sign below: -1080 counts as 1080.
    if (width <= 0 || height == 0 || height == INT32_MIN) return TPictureShape::Unknown;
    return ShapeOf(
        static_cast<std::uint64_t>(width),
        static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height));
}

} // namespace

TPictureShape ShapeOf(std::uint64_t Width, std::uint64_t Height) {
    if (Width == 0 || Height == 0) return TPictureShape::Unknown;
    return Width > Height   ? TPictureShape::Landscape
           : Width < Height ? TPictureShape::Portrait
                            : TPictureShape::Square;
}

TPictureShape PictureShape(const tk::TReadAt& Read, bool TurnByExif) {
    std::uint8_t magic[2];
    if (!ReadExact(Read, 0, magic, sizeof magic)) return TPictureShape::Unknown;
    if (magic[0] == 0xFF && magic[1] == 0xD8) return JpegShape(Read, TurnByExif);
    if (magic[0] == 'B' && magic[1] == 'M') return BitmapShape(Read);
    const tk::TPictureSize s = tk::ReadPictureSize(Read);
    if (s.Verdict != tk::TPictureVerdict::Fits) return TPictureShape::Unknown;
    // The canvas, when both its sides are known, goes before the plain size.
    if (s.CanvasWidth && s.CanvasHeight) return ShapeOf(s.CanvasWidth, s.CanvasHeight);
    return ShapeOf(s.Width, s.Height);
}

TPictureShape PictureShape(const std::string& FileName, bool TurnByExif) {
    sys::TFile file;
    if (!file.Open(FileName, sys::TFile::Mode::Read)) return TPictureShape::Unknown;
    return PictureShape(
        [&file](std::uint64_t Offset, void* Buffer, std::size_t Count) -> std::size_t {
            // A failed seek reports no bytes, which ReadExact takes as a failure. The loop below
            // carries on after partial reads, so a count below the one asked for means the end of
            // the file or an error.
            if (file.Seek(static_cast<std::int64_t>(Offset), 0) < 0) return 0;
            std::size_t done = 0;
            while (done < Count) {
                const std::int64_t n = file.Read(static_cast<char*>(Buffer) + done,
                                                 static_cast<std::int64_t>(Count - done));
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            return done;
        },
        TurnByExif);
}

// A square picture suits any monitor, and a square monitor any picture of known shape. Otherwise
// the directions must agree: a 1080 x 1920 monitor takes portrait pictures and turns down
// landscape ones.
bool ShapeSuits(TPictureShape Shape, int Width, int Height) {
    if (Shape == TPictureShape::Unknown) return false;
    if (Shape == TPictureShape::Square || Width == Height) return true;
    return (Shape == TPictureShape::Portrait) == (Height > Width);
}

} // namespace lv
