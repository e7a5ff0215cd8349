#include "app/LoadPicture.h"

#include "app/PictureNames.h"
#include "plugins/SusiePlugIn.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"

void LoadPicture(const std::string& FileName, TBitmap* Bitmap, TSusiePlugIn* PlugIns) {
    if (IsBitmapFile(FileName)) {
        // File names compare without regard to case: the upper-cased name opens the same file.
        Bitmap->LoadFromFile(DBCSUpperCase(FileName));
    } else if (IsJpegFile(FileName)) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(FileName);
        Bitmap->Assign(&jpeg);
    } else if (PlugIns) {
        PlugIns->LoadFromFile(FileName, Bitmap);
    }
}
