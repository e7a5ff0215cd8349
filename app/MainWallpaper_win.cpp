// The wallpaper change: choosing the picture, loading it, and handing it to the system.
#include <algorithm>
#include <memory>
#include <vector>

#include "app/Change.h"
#include "app/LoadPicture.h"
#include "app/Main.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Text.h"

namespace {

std::vector<std::string> Entries(const TStrings& Items) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(Items.Count()));
    for (int i = 0; i < Items.Count(); ++i) entries.push_back(Items[i]);
    return entries;
}

} // namespace

void TLVMAIN::TMainChangeHost::FillInput(lv::TSelectionInput& In) {
    In.IsDir = F.IsDir->GetChecked();
    In.DirName = F.DirName->GetText();
    In.RRandom = F.RRandom->GetChecked();
    In.RRandom2 = F.RRandom2->GetChecked();
    In.RUp = F.RUP->GetChecked();
    In.RDown = F.RDOWN->GetChecked();
    In.Subfolders = F.Subfolders->GetChecked();
    In.Excluded = F.FExcluded;
}

std::uint64_t TLVMAIN::TMainChangeHost::ListVersion() {
    return F.ListBox->ItemsVersion();
}

std::vector<std::string> TLVMAIN::TMainChangeHost::ListEntries() {
    return Entries(F.ListBox->Items());
}

bool TLVMAIN::TMainChangeHost::SkipsUnreadable() {
    return F.SkipUnreadable->GetChecked();
}

std::unique_ptr<sys::TRegKey> TLVMAIN::TMainChangeHost::CurrentUserKey() {
    return F.FServices.CurrentUserKey();
}

bool TLVMAIN::TMainChangeHost::MakeWallpaper(const std::string& Name, lv::TPictureKind Kind,
                                             std::string& Wallpaper, std::string& Failure) {
    lv::TChangeSettings s = F.ChangeSettings();
    s.ForceSize = F.ForceSize->GetChecked();
    s.Width = F.UpDown2->GetPosition();
    s.Height = F.UpDown3->GetPosition();
    return lv::MakeWallpaper(Name, Kind, s, F.SusiePlugIn, Wallpaper, Failure);
}

void TLVMAIN::TMainChangeHost::SetDeskWallpaper(const std::string& File) {
    if (!F.FServices.SetDeskWallpaper(File))
        throw Exception(lv::Text("Wallpaper.CannotSet", File));
}

void TLVMAIN::TMainChangeHost::SkippedChanged() {
    F.ShowSkipLog();
}

void TLVMAIN::TMainChangeHost::AllTriesFailed(const std::string& Failure) {
    // The user hears of it once, without a box that would stall the slideshow.
    if (F.TaskTray) F.TaskTray->ShowBalloon("Lorvandel", lv::Text("Balloon.Failed") + Failure);
}

void TLVMAIN::TMainChangeHost::PictureInHandChanged() {
    F.UpdatePictureInHand();
}

void TLVMAIN::TMainChangeHost::ProcessMessages() {
    Application->ProcessMessages();
}

lv::TChangeSettings TLVMAIN::ChangeSettings() {
    lv::TChangeSettings s;
    s.More256 = more256->GetChecked();
    s.Extended = GetExtendedSettings();
    s.Background = GetSysColor(COLOR_BACKGROUND);
    s.WindowsDirectory = FServices.WindowsDirectory();
    return s;
}

void TLVMAIN::StartWarmUp() {
    FChange.ReadAhead();
}

void TLVMAIN::GetFileName(std::string& Result, std::vector<std::string>* Offered) {
    Result = FChange.Select(Offered);
}

bool TLVMAIN::DecodePicture(const std::string& FileName, TBitmap* Bitmap) {
    return LoadPicture(FileName, Bitmap, SusiePlugIn, lv::LoadOptions(GetExtendedSettings()));
}

void TLVMAIN::SetWall(TObject*) {
    if (PerMonitor->GetChecked() && SetWallPerMonitor({})) return;
    FChange.ChangeNow();
}

void TLVMAIN::PreviousWallClick(TObject*) {
    // The current one leaves the list; a picture that can no longer be shown (when skipping)
    // is passed by, further back.
    for (std::string name = FRecent.Back(FLastWall); !name.empty(); name = FRecent.Back(FLastWall))
        if (FChange.PutUp(name)) return;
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
