#include "app/LoadPicture.h"

#include "app/Main.h"
#include "app/PictureNames.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"

void LoadPicture(const std::string& FileName, TBitmap* Bitmap, bool AutoOrient) {
    if (IsBitmapFile(FileName)) {
        // File names compare without regard to case: the upper-cased name opens the same file.
        Bitmap->LoadFromFile(DBCSUpperCase(FileName));
    } else if (IsJpegFile(FileName)) {
        TJPEGImage jpeg;
        jpeg.SetAutoOrient(AutoOrient);
        jpeg.LoadFromFile(FileName);
        Bitmap->Assign(&jpeg);
    } else if (LVMAIN && LVMAIN->SusiePlugIn) {
        // The host is gone after shutdown (the program may run on after a cancelled logoff):
        // then there are no plug-ins, as when none decodes the file.
        LVMAIN->SusiePlugIn->LoadFromFile(FileName, Bitmap);
    }
}
