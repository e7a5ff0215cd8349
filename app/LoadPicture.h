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
// What the settings of the fourth page change in the loading.
struct TLoadOptions {
    // A JPEG photo whose Exif orientation says it is turned or mirrored is shown the way the
    // camera was held ("ExifOrientation").
    bool AutoOrient = true;
    // A file that no plug-in decodes goes on to the system's image decoders (PNG, GIF, TIFF,
    // ...); one they cannot decode either still leaves Bitmap unchanged ("SystemDecoders").
    bool SystemDecoders = true;
};
// True when a decoder gave Bitmap a picture; false when none took the file (Bitmap unchanged).
bool LoadPicture(const std::string& FileName, TBitmap* Bitmap, TSusiePlugIn* PlugIns,
                 const TLoadOptions& Options = {});
