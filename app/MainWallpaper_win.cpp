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
#include "toolkit/Text.h"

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

namespace {

// Raised inside a try of a change that skips what it cannot read.
class ENothingDecodes : public Exception {
public:
    ENothingDecodes() : Exception("この画像を読めるデコーダがありません") {}
};

TRect Rect(const lv::TFitRect& R) {
    return {R.Left, R.Top, R.Left + R.Width, R.Top + R.Height};
}

} // namespace

bool TLVMAIN::DecodePicture(const std::string& FileName, TBitmap* Bitmap) {
    const lv::TExtendedSettings x = GetExtendedSettings();
    return LoadPicture(FileName, Bitmap, SusiePlugIn,
                       {.AutoOrient = x.ExifOrientation, .SystemDecoders = x.SystemDecoders});
}

bool TLVMAIN::MakeWallpaper(const std::string& Name, std::string& Wallpaper, std::string& Failure) {
    const lv::TExtendedSettings x = GetExtendedSettings();
    const bool reduce = more256->GetChecked();
    Wallpaper = Name;
    TLmDIB dib;
    bool decoded = false;
    // Every decoding step comes before the wallpaper file is touched: a picture that fails
    // leaves the old file as it was.
    try {
        if (ForceSize->GetChecked()) {
            TBitmap target, picture;
            const bool got = DecodePicture(Name, &picture);
            if (!got && x.SkipUnreadable) throw ENothingDecodes();
            target.SetWidth(UpDown2->GetPosition());
            target.SetHeight(UpDown3->GetPosition());
            if (x.FitMode == lv::TFitMode::Stretch) {
                // Squeezed or stretched to the whole target; the aspect ratio is not kept.
                target.Canvas()->StretchDraw({0, 0, target.GetWidth(), target.GetHeight()},
                                             &picture);
            } else if (!target.GetEmpty()) {
                // The shape kept: the desktop's colour where the picture does not reach.
                TCanvas* canvas = target.Canvas();
                canvas->BrushColor = static_cast<TColor>(GetSysColor(COLOR_BACKGROUND));
                canvas->FillRect({0, 0, target.GetWidth(), target.GetHeight()});
                const lv::TFitPlacement p =
                    lv::FitPicture(picture.GetWidth(), picture.GetHeight(), target.GetWidth(),
                                   target.GetHeight(), x.FitMode);
                if (p.Dest.Width > 0 && p.Dest.Height > 0)
                    canvas->CopyRect(Rect(p.Dest), picture.Canvas(), Rect(p.Source));
            }
            dib.Assign(&target);
            decoded = true;
        } else if (IsBitmapFile(Name)) {
            dib.LoadFromFile(Name);
        } else {
            TBitmap bitmap;
            const bool got = DecodePicture(Name, &bitmap);
            if (!got && x.SkipUnreadable) throw ENothingDecodes();
            dib.Assign(&bitmap);
            decoded = true;
        }
    } catch (const Exception& e) {
        if (!x.SkipUnreadable) throw;
        Failure = e.Message();
        return false;
    }
    if (WritesTempWallpaper(dib.GetPaletteSize(), reduce, decoded)) {
        if (reduce) dib.ConvertTo8Bit();
        Wallpaper = TempWallpaperPath(FServices.WindowsDirectory());
        // Written beside the old file and put in its place only when complete, so the
        // desktop never points at a half-written picture.
        dib.SaveToFile(Wallpaper);
    }
    return true;
}

void TLVMAIN::SetWall(TObject*) {
    // Ten selections in all, as the design counts them; when skipping, a picture that cannot be
    // read costs its try and the change goes on with the next one.
    int tries = 10;
    std::string wallpaper, failure;
    for (;;) {
        std::string name = FLastWall;
        for (; name == FLastWall && tries > 0; --tries) GetFileName(name);
        FLastWall = name;
        if (MakeWallpaper(name, wallpaper, failure)) break;
        FSkipLog.Add(name, failure);
        ShowSkipLog();
        if (tries == 0) {
            // Every try failed: the wallpaper stays and the countdown goes on; the user hears
            // of it once, without a box that would stall the slideshow.
            if (TaskTray)
                TaskTray->ShowBalloon("Lorvandel", "壁紙を張り替えられませんでした: " +
                                                       WideToUtf8(MessageToWide(failure)));
            return;
        }
    }

    if (!FServices.SetDeskWallpaper(wallpaper))
        throw Exception("Cannot set the desktop wallpaper to \"" + wallpaper + "\".");
    Application->ProcessMessages();
}

void TLVMAIN::ShowSkipLog() {
    TStrings& items = SkippedList->Items();
    items.Clear();
    // The list holds ANSI text: the file's name and the error's text, which may be either.
    for (const auto& [file, reason] : FSkipLog.Entries())
        items.Add(WideToAnsi(AnsiToWide(file) + L"  " + MessageToWide(reason)));
}

void TLVMAIN::ClearSkippedClick(TObject*) {
    FSkipLog.Clear();
    ShowSkipLog();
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
    DecodePicture(ListBox->Items()[index], shown);
    LMImage->Invalidate();
    LMImage->SetVisible(true);
}
