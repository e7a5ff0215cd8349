#pragma once
// Pictures through the system's own image decoders, the Windows Imaging Component (Windows only):
// PNG, GIF, TIFF, ICO, JPEG XR and whatever codecs the system has installed (WebP, HEIC, AVIF).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TBitmap;

// Decodes the file (a UTF-8 name) into Bitmap as a 24-bit picture: the first frame (of a GIF, on
// its logical screen as far as its frames reach), or an icon file's largest image, with
// transparent parts laid over Background. False, and the bitmap unchanged, when no decoder of the
// system takes the file or it is damaged. A picture of more than tk::MaxPicturePixels, or one
// whose header claims more than its bytes can hold, raises EInvalidGraphic with the size, before
// any decoder of the system has opened it; the bitmap is then unchanged too.
bool WicLoadFromFile(const std::string& FileName, TBitmap* Bitmap, COLORREF Background);
// Gives the buffer of a Width x Height picture: a bottom-up 24-bit DIB's pixels, rows padded to
// 4 bytes, zero-filled; null when there is none to be had.
using TWicAllocate = std::function<std::uint8_t*(int Width, int Height)>;
// The picture of WicLoadFromFile into the buffer Allocate gives, asked for only once the file's
// sizes have passed the checks, which raise as there. False when Allocate gives none or a step
// fails (the buffer's contents are then undefined).
bool WicDecodeFile(const std::string& FileName, COLORREF Background, const TWicAllocate& Allocate);
// The same as WicLoadFromFile for a file's bytes in memory.
bool WicLoadFromMemory(const void* Data, std::size_t Count, TBitmap* Bitmap, COLORREF Background);

// The file patterns of the installed decoders for an open dialog's filter, "*.png;*.gif;...":
// each pattern once, in the order the system lists its decoders. Empty when the system has none.
std::string WicFilePatterns();
