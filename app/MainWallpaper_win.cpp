// The wallpaper change: choosing the picture, loading it, and handing it to the system.
#include <algorithm>
#include <memory>
#include <vector>

#include "app/Change.h"
#include "app/LoadPicture.h"
#include "app/Main.h"
#include "app/Selection.h"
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

void TLVMAIN::GetFileName(std::string& Result, std::vector<std::string>* Offered) {
    lv::TSelectionInput in;
    in.IsDir = IsDir->GetChecked();
    in.DirName = DirName->GetText();
    in.RRandom = RRandom->GetChecked();
    in.RRandom2 = RRandom2->GetChecked();
    in.RUp = RUP->GetChecked();
    in.RDown = RDOWN->GetChecked();
    in.LastWall = FLastWall;
    in.Subfolders = Subfolders->GetChecked();
    in.Excluded = FExcluded;

    // The file list is copied only when it changed, and lent to the selection: a list of
    // 100,000 pictures costs nothing at a change that does not touch it.
    if (!in.IsDir) {
        if (FListEntriesFor != ListBox->ItemsVersion()) {
            FListEntries = Entries(ListBox->Items());
            FListEntriesFor = ListBox->ItemsVersion();
        }
        in.ListEntries = std::move(FListEntries);
        FListEntriesFor = 0; // back below, unless the selection raises
    }

    // The candidates stay in memory: a list box would cost a window message per file.
    auto root = FServices.CurrentUserKey();
    Result = FSelector.GetFileName(*root, in, FForcedName, Random(), Offered);
    if (!in.IsDir) {
        FListEntries = std::move(in.ListEntries);
        FListEntriesFor = ListBox->ItemsVersion();
    }
}

bool TLVMAIN::DecodePicture(const std::string& FileName, TBitmap* Bitmap) {
    return LoadPicture(FileName, Bitmap, SusiePlugIn, lv::LoadOptions(GetExtendedSettings()));
}

bool TLVMAIN::MakeWallpaper(const std::string& Name, std::string& Wallpaper, std::string& Failure) {
    lv::TChangeSettings s;
    s.More256 = more256->GetChecked();
    s.ForceSize = ForceSize->GetChecked();
    s.Width = UpDown2->GetPosition();
    s.Height = UpDown3->GetPosition();
    s.Extended = GetExtendedSettings();
    s.Background = GetSysColor(COLOR_BACKGROUND);
    s.WindowsDirectory = FServices.WindowsDirectory();
    return lv::MakeWallpaper(Name, s, SusiePlugIn, Wallpaper, Failure);
}

void TLVMAIN::SetWall(TObject*) {
    if (PerMonitor->GetChecked() && SetWallPerMonitor({})) return;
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
            if (TaskTray) TaskTray->ShowBalloon("Lorvandel", lv::Text("Balloon.Failed") + failure);
            return;
        }
    }

    if (!FServices.SetDeskWallpaper(wallpaper))
        throw Exception("Cannot set the desktop wallpaper to \"" + wallpaper + "\".");
    FRecent.Push(FLastWall);
    UpdatePictureInHand();
    Application->ProcessMessages();
}

bool TLVMAIN::PutUp(const std::string& Name) {
    FLastWall = Name;
    std::string wallpaper, failure;
    if (!MakeWallpaper(Name, wallpaper, failure)) {
        FSkipLog.Add(Name, failure);
        ShowSkipLog();
        UpdatePictureInHand();
        return false;
    }
    if (!FServices.SetDeskWallpaper(wallpaper))
        throw Exception("Cannot set the desktop wallpaper to \"" + wallpaper + "\".");
    UpdatePictureInHand();
    Application->ProcessMessages();
    return true;
}

void TLVMAIN::PreviousWallClick(TObject*) {
    // The current one leaves the list; a picture that can no longer be shown (when skipping)
    // is passed by, further back.
    for (std::string name = FRecent.Back(FLastWall); !name.empty(); name = FRecent.Back(FLastWall))
        if (PutUp(name)) return;
}

void TLVMAIN::OpenPictureClick(TObject*) {
    if (lv::HasPicture(FLastWall)) FServices.OpenFile(FLastWall);
}

void TLVMAIN::OpenFolderClick(TObject*) {
    if (lv::HasPicture(FLastWall)) FServices.ShowInFolder(FLastWall);
}

void TLVMAIN::ExcludePictureClick(TObject*) {
    if (!lv::HasPicture(FLastWall)) return;
    if (std::find(FExcluded.begin(), FExcluded.end(), FLastWall) == FExcluded.end())
        FExcluded.push_back(FLastWall);
    ShowExcluded();
    SetWall(this);
}

void TLVMAIN::RemoveExcludedClick(TObject*) {
    const int index = ExcludedList->GetItemIndex();
    if (index < 0 || index >= static_cast<int>(FExcluded.size())) return;
    FExcluded.erase(FExcluded.begin() + index);
    ShowExcluded();
}

void TLVMAIN::ShowExcluded() {
    TStrings& items = ExcludedList->Items();
    items.Clear();
    for (const std::string& name : FExcluded) items.Add(name);
}

void TLVMAIN::UpdatePictureInHand() {
    const bool has = lv::HasPicture(FLastWall);
    PreviousWall->SetEnabled(FRecent.CanGoBack(FLastWall));
    OpenPicture->SetEnabled(has);
    OpenFolder->SetEnabled(has);
    ExcludePicture->SetEnabled(has);
    // The design's ANSI record first; the wide one after it shows a name in any script.
    if (TaskTray) {
        const std::string tip = lv::TrayTip(FLastWall);
        TaskTray->SetTipString(Utf8ToAnsi(tip));
        TaskTray->SetWideTip(tip);
    }
}

void TLVMAIN::ShowSkipLog() {
    TStrings& items = SkippedList->Items();
    items.Clear();
    // Newest first, so the list shows what was skipped last without scrolling.
    const auto& entries = FSkipLog.Entries();
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        items.Add(e->first + "  " + e->second);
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
