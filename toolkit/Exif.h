#pragma once
// The one thing we read from a photo's Exif block: which way up the camera was held. The block
// comes from outside, so every offset and count in it is checked before it is followed; a block
// we cannot make sense of simply has no orientation.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tk {

// Orientation of the stored picture as the camera reports it (tag 0x0112 of the first IFD):
// 1 upright, 2 mirrored left-right, 3 turned 180 degrees, 4 mirrored top-bottom, 5 mirrored
// along the main diagonal, 6 needs a quarter turn clockwise, 7 mirrored along the other
// diagonal, 8 needs a quarter turn anticlockwise.
// Payload is an APP1 segment's contents after its length field ("Exif\0\0" and the TIFF data).
// Nothing when the block is not Exif, is malformed, or holds no valid orientation.
std::optional<int> ExifOrientation(const std::uint8_t* Payload, std::size_t Size);

// Where the pixel at (X, Y) of a Width x Height picture (top row first) goes when the picture is
// shown the way Orientation says; orientations 5 to 8 swap the width and the height.
struct TOrientedPoint {
    int X, Y;
};
constexpr bool OrientationSwapsSides(int Orientation) {
    return Orientation >= 5 && Orientation <= 8;
}
constexpr TOrientedPoint OrientPoint(int Orientation, int X, int Y, int Width, int Height) {
    switch (Orientation) {
    case 2:
        return {Width - 1 - X, Y};
    case 3:
        return {Width - 1 - X, Height - 1 - Y};
    case 4:
        return {X, Height - 1 - Y};
    case 5:
        return {Y, X};
    case 6:
        return {Height - 1 - Y, X};
    case 7:
        return {Height - 1 - Y, Width - 1 - X};
    case 8:
        return {Y, Width - 1 - X};
    default:
        return {X, Y};
    }
}

} // namespace tk
