#include "app/LoadPicture.h"

#include "app/Main.h"
#include "app/PictureNames.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"
#include "toolkit/WicDecoder.h"

void LoadPicture(const std::string& FileName, TBitmap* Bitmap, const TLoadOptions& Options) {
    if (IsBitmapFile(FileName)) {
        // File names compare without regard to case: the upper-cased name opens the same file.
        Bitmap->LoadFromFile(DBCSUpperCase(FileName));
    } else if (IsJpegFile(FileName)) {
        TJPEGImage jpeg;
        jpeg.SetAutoOrient(Options.AutoOrient);
        jpeg.LoadFromFile(FileName);
        Bitmap->Assign(&jpeg);
    } else {
        bool decoded = false;
        if (LVMAIN && LVMAIN->SusiePlugIn) {
            // The host is gone after shutdown (the program may run on after a cancelled logoff):
            // then there are no plug-ins, as when none decodes the file.
            decoded = LVMAIN->SusiePlugIn->LoadFromFile(FileName, Bitmap) != 0;
        }
        // What no plug-in took, the system's decoders may; transparent parts show the desktop's
        // own background colour.
        if (!decoded && Options.SystemDecoders)
            WicLoadFromFile(FileName, Bitmap, GetSysColor(COLOR_BACKGROUND));
    }
}
