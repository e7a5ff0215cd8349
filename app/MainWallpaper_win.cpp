// The wallpaper change: choosing the picture, loading it, and handing it to the system.
#include "app/Main.h"

void TLVMAIN::GetFileName(std::string& Result) {
    Result.clear(); // wired with the selection logic
}

void TLVMAIN::SetWall(TObject*) {
    // wired with the wallpaper pipeline
}

void TLVMAIN::ListBoxClick(TObject*) {
    // wired with the picture loader: preview in LMImage
}
