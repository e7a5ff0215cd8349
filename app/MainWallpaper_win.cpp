// The wallpaper change: choosing the picture, loading it, and handing it to the system.
#include <memory>
#include <vector>

#include "app/LoadPicture.h"
#include "app/Main.h"
#include "app/PictureNames.h"
#include "app/Selection.h"
#include "app/Wallpaper.h"
#include "dib/LmDIB.h"
#include "toolkit/Bitmap.h"

namespace {

// One generator for the program's run, seeded from the clock when first used.
lv::TRandomSource& Random() {
    static lv::TRandomSource random = [] {
        lv::TRandomSource r;
        r.SeedFromClock();
        return r;
    }();
    return random;
}

std::vector<std::string> Entries(const TStrings& Items) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(Items.Count()));
    for (int i = 0; i < Items.Count(); ++i) entries.push_back(Items[i]);
    return entries;
}

} // namespace

void TLVMAIN::GetFileName(std::string& Result) {
    lv::TSelectionInput in;
    in.IsDir = IsDir->GetChecked();
    in.DirName = DirName->GetText();
    in.ListEntries = Entries(ListBox->Items());
    in.RRandom = RRandom->GetChecked();
    in.RRandom2 = RRandom2->GetChecked();
    in.RUp = RUP->GetChecked();
    in.RDown = RDOWN->GetChecked();
    in.LastWall = FLastWall;

    // A forced pick builds no candidates, so the candidate list keeps what it held.
    const bool forced = !FForcedName.empty();
    std::vector<std::string> candidates;
    auto root = FServices.CurrentUserKey();
    Result = lv::GetFileName(*root, in, FForcedName, candidates, Random());
    if (forced) return;
    TStrings& lst = Lst->Items();
    lst.Clear();
    for (const std::string& c : candidates) lst.Add(c);
}

void TLVMAIN::SetWall(TObject*) {
    std::string name = FLastWall;
    for (int tries = 10; name == FLastWall && tries > 0; --tries) GetFileName(name);
    FLastWall = name;

    const bool reduce = more256->GetChecked();
    std::string wallpaper = name;
    {
        TLmDIB dib;
        bool decoded = false;
        if (ForceSize->GetChecked()) {
            TBitmap target, picture;
            LoadPicture(name, &picture, SusiePlugIn);
            target.SetWidth(UpDown2->GetPosition());
            target.SetHeight(UpDown3->GetPosition());
            // Squeezed or stretched to the whole target; the aspect ratio is not kept.
            target.Canvas()->StretchDraw({0, 0, target.GetWidth(), target.GetHeight()}, &picture);
            dib.Assign(&target);
            decoded = true;
        } else if (IsBitmapFile(name)) {
            dib.LoadFromFile(name);
        } else {
            TBitmap bitmap;
            LoadPicture(name, &bitmap, SusiePlugIn);
            dib.Assign(&bitmap);
            decoded = true;
        }
        if (WritesTempWallpaper(dib.GetPaletteSize(), reduce, decoded)) {
            if (reduce) dib.ConvertTo8Bit();
            wallpaper = TempWallpaperPath(FServices.WindowsDirectory());
            // Written beside the old file and put in its place only when complete, so the
            // desktop never points at a half-written picture.
            dib.SaveToFile(wallpaper);
        }
    }

    if (!FServices.SetDeskWallpaper(wallpaper))
        throw Exception("Cannot set the desktop wallpaper to \"" + wallpaper + "\".");
    Application->ProcessMessages();
}

void TLVMAIN::ListBoxClick(TObject*) {
    const int index = ListBox->GetItemIndex();
    if (index == -1) return;
    if (!ListBox->GetSelected(index)) {
        LMImage->SetVisible(false);
        return;
    }
    // The readers leave the bitmap as it was when they reject a file: the preview keeps its
    // last picture then.
    TBitmap* shown = LMImage->Bitmap();
    LoadPicture(ListBox->Items()[index], shown, SusiePlugIn);
    LMImage->Invalidate();
    LMImage->SetVisible(true);
}
