#pragma once
// Which way a picture stands, from its file's headers alone, so that a monitor that stands
// upright can prefer an upright picture without any picture being decoded (portable).
#include <cstdint>
#include <string>

#include "toolkit/PictureSize.h"

namespace lv {

enum class TPictureShape {
    Unknown,   // not a format whose header is read here, or a header that makes no sense
    Landscape, // wider than tall
    Portrait,  // taller than wide
    Square,
};

TPictureShape ShapeOf(std::uint64_t Width, std::uint64_t Height);

// The shape as the picture is shown: JPEG (its frame header, turned by its Exif orientation when
// TurnByExif), bitmap files, and what tk::ReadPictureSize reads (PNG, GIF, icons, TIFF). At
// most the JPEG's header segments are read, never its picture data.
TPictureShape PictureShape(const tk::TReadAt& Read, bool TurnByExif);
// The same for a file (a UTF-8 name); Unknown when it cannot be opened.
TPictureShape PictureShape(const std::string& FileName, bool TurnByExif);

// Whether a picture of Shape suits a Width x Height monitor: one of its orientation, or a square
// one; on a square monitor every known shape does.
bool ShapeSuits(TPictureShape Shape, int Width, int Height);

} // namespace lv
