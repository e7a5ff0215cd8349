#pragma once
// Any picture file into a toolkit bitmap, the decoder chosen by the name's extension (Windows
// only).
#include <string>

class TBitmap;
class TSusiePlugIn;

// Bitmap files (".BMP", ".SYS") go to the bitmap's own reader, JPEG files (".JPG", ".JPEG") to
// the JPEG decoder, everything else to the image plug-ins of PlugIns. A file that no plug-in
// decodes, or no plug-in host at all (null, as after the window's shutdown), leaves Bitmap
// unchanged and raises nothing. Errors of the readers (a file that cannot be opened or is
// rejected) are raised.
void LoadPicture(const std::string& FileName, TBitmap* Bitmap, TSusiePlugIn* PlugIns);
