// The wallpaper change: choosing the picture, loading it, and handing it to the system.
#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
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

lv::TSelectionInput TLVMAIN::SelectionInput() {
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
    // The file list is copied only when it changed: a list of 100,000 pictures costs nothing
    // at a change that does not touch it.
    if (!in.IsDir && FListEntriesFor != ListBox->ItemsVersion()) {
        FListEntries = Entries(ListBox->Items());
        FListEntriesFor = ListBox->ItemsVersion();
    }
    return in;
}

void TLVMAIN::StartWarmUp() {
    // The first change after a start would read a large folder and history while the window
    // waits: a thread of its own reads them now, into a selector of its own. The registry is
    // thread-safe; what changes meanwhile is seen at the first change, which checks it anyway.
    lv::TSelectionInput in = SelectionInput();
    if (!in.IsDir) in.ListEntries = FListEntries;
    // The folder's watch is made here: the system would end it with the reading thread.
    std::unique_ptr<sys::TFolderWatch> watch;
    if (in.IsDir && !in.DirName.empty())
        watch = std::make_unique<sys::TFolderWatch>(lv::AppendBackslash(in.DirName), in.Subfolders);
    std::promise<std::unique_ptr<lv::TSelector>> promise;
    FWarmUp = promise.get_future();
    try {
        // Detached: closing the window never waits for it; it holds nothing of the window's.
        std::thread([promise = std::move(promise), root = FServices.CurrentUserKey(),
                     in = std::move(in), watch = std::move(watch)]() mutable {
            try {
                auto selector = std::make_unique<lv::TSelector>();
                selector->Prepare(*root, in, std::move(watch));
                promise.set_value(std::move(selector));
            } catch (...) {
                promise.set_value(nullptr); // the first change reads everything itself
            }
        }).detach();
    } catch (const std::system_error&) {
        FWarmUp = {}; // no thread to be had: the first change reads everything itself
    }
}

void TLVMAIN::GetFileName(std::string& Result, std::vector<std::string>* Offered) {
    if (FWarmUp.valid()) {
        std::unique_ptr<lv::TSelector> ready = FWarmUp.get();
        if (ready) FSelector = std::move(*ready);
    }
    lv::TSelectionInput in = SelectionInput();
    // The file list is lent to the selection and comes back after it.
    if (!in.IsDir) {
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
        throw Exception(lv::Text("Wallpaper.CannotSet", wallpaper));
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
        throw Exception(lv::Text("Wallpaper.CannotSet", wallpaper));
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
    SaveExcluded();
    SetWall(this);
}

void TLVMAIN::RemoveExcludedClick(TObject*) {
    const int index = ExcludedList->GetItemIndex();
    if (index < 0 || index >= static_cast<int>(FExcluded.size())) return;
    FExcluded.erase(FExcluded.begin() + index);
    ShowExcluded();
    SaveExcluded();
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
