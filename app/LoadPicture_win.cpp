#include "app/LoadPicture.h"

#include "app/PictureNames.h"
#include "plugins/SusiePlugIn.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"
#include "toolkit/WicDecoder.h"

bool LoadPicture(const std::string& FileName, TBitmap* Bitmap, TSusiePlugIn* PlugIns,
                 const TLoadOptions& Options) {
    if (IsBitmapFile(FileName)) {
        // File names compare without regard to case: the upper-cased name opens the same file.
        Bitmap->LoadFromFile(DBCSUpperCase(FileName));
        return true;
    } else if (IsJpegFile(FileName)) {
        TJPEGImage jpeg;
        jpeg.SetAutoOrient(Options.AutoOrient);
        jpeg.LoadFromFile(FileName);
        Bitmap->Assign(&jpeg);
        return true;
    } else {
        // A null host (after the window's shutdown) decodes nothing, as when no plug-in does.
        const bool decoded = PlugIns && PlugIns->LoadFromFile(FileName, Bitmap) != 0;
        // What no plug-in took, the system's decoders may; transparent parts show the desktop's
        // own background colour.
        if (decoded) return true;
        return Options.SystemDecoders &&
               WicLoadFromFile(FileName, Bitmap, GetSysColor(COLOR_BACKGROUND));
    }
}
