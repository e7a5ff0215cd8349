// The main window's event handlers.
#include "app/Countdown.h"
#include "app/Dpi.h"
#include "app/HoldSensors_win.h"
#include "app/Main.h"

// The countdown's view of the window.
class TLVMAIN::TMainCountdownView : public lv::TCountdownView {
public:
    explicit TMainCountdownView(TLVMAIN& Form) : F(Form) {}
    std::int32_t& CountDown() override { return F.FCountDown; }
    std::int16_t GetInterval() override {
        return static_cast<std::int16_t>(F.UpDown->GetPosition());
    }
    void SetLabel(const std::string& Text) override {
        // A held countdown shows the same text each tick: the label is not redrawn for it.
        if (F.Label4->GetCaption() != Text) F.Label4->SetCaption(Text);
    }
    bool GetTimerEnabled() override { return F.Timer->GetEnabled(); }
    void SetTimerEnabled(bool Value) override { F.Timer->SetEnabled(Value); }
    bool GetPaused() override { return F.ActionF->GetChecked(); }
    void SetPaused(bool Value) override { F.ActionF->SetChecked(Value); }
    void SetStoppingCaption(const std::string& Text) override { F.Stopping->SetCaption(Text); }
    void SetWall() override { F.SetWall(&F); }
    lv::TSchedule* Schedule() override { return &F.FSchedule->Schedule(); }

private:
    TLVMAIN& F;
};

void TLVMAIN::CBTNClick(TObject*) {
    TMainCountdownView view(*this);
    lv::CBTNClick(view);
}

void TLVMAIN::TimerTimer(TObject*) {
    FSchedule->Poll();
    TMainCountdownView view(*this);
    lv::TimerTimer(view);
}

void TLVMAIN::ActionFClick(TObject*) {
    TMainCountdownView view(*this);
    lv::ActionFClick(view);
}

void TLVMAIN::StoppingClick(TObject*) {
    TMainCountdownView view(*this);
    lv::StoppingClick(view);
}

void TLVMAIN::StartCountdown() {
    TMainCountdownView view(*this);
    lv::StartCountdown(view);
}

void TLVMAIN::PauseCountdown() {
    TMainCountdownView view(*this);
    lv::Pause(view);
}

void TLVMAIN::ResumeCountdown() {
    TMainCountdownView view(*this);
    lv::Resume(view);
}

void TLVMAIN::TaskTrayDblClick(TObject*, TMouseButton) {
    Show();
}

void TLVMAIN::IsDirClick(TObject*) {
    bool folder = IsDir->GetChecked();
    SelectDir->SetEnabled(folder);
    DirName->SetEnabled(folder);
    for (TControl* c : {static_cast<TControl*>(Label5), static_cast<TControl*>(ListBox),
                        static_cast<TControl*>(ADDBTN), static_cast<TControl*>(DELBTN)})
        c->SetEnabled(!folder);
}

namespace {

// A size for a field whose range holds every monitor's since the start; a monitor attached
// later may be larger still.
void SetSize(TUpDown* UpDown, int Value) {
    if (Value > UpDown->GetMax()) UpDown->SetMax(Value);
    UpDown->SetPosition(Value);
}

} // namespace

// The real pixels of the monitor the window is on, not a scaled or the primary one.
void TLVMAIN::Button2Click(TObject*) {
    const lv::TPixelSize s = FServices.WindowMonitorSize(Handle());
    SetSize(UpDown2, s.Width);
    SetSize(UpDown3, s.Height);
    ForceSize->SetChecked(true);
}

void TLVMAIN::Button4Click(TObject*) {
    const lv::TPixelSize s = FServices.WindowMonitorSize(Handle());
    SetSize(UpDown2, s.Width / 2);
    SetSize(UpDown3, s.Height / 2);
    ForceSize->SetChecked(true);
}

void TLVMAIN::ADDBTNClick(TObject*) {
    if (!OpenDialog->Execute()) return;
    TStrings& files = OpenDialog->Files();
    for (int i = 0; i < files.Count(); ++i) {
        if (ListBox->SelCount() == 1)
            ListBox->Items().Insert(ListBox->GetItemIndex(), files[i]);
        else
            ListBox->Items().Add(files[i]);
    }
}

void TLVMAIN::DELBTNClick(TObject*) {
    if (ListBox->Items().Count() == 0) return;
    int i = 0;
    while (i < ListBox->Items().Count()) {
        if (ListBox->GetSelected(i))
            ListBox->Items().Delete(i);
        else
            ++i;
    }
}

void TLVMAIN::ListBoxDblClick(TObject*) {
    int index = ListBox->GetItemIndex();
    if (index == -1) return;
    FForcedName = ListBox->Items()[index];
    bool noRepeat = RRandom2->GetChecked();
    if (noRepeat) {
        RRandom->SetChecked(true);
        RRandom2->SetChecked(false);
    }
    SetWall(this);
    if (noRepeat) {
        RRandom->SetChecked(false);
        RRandom2->SetChecked(true);
    }
}

void TLVMAIN::ShutDown() {
    // The close query and the close both come here: the second time the host is gone already.
    // It stays gone when the program runs on after a cancelled end of the logon; picture loading
    // then finds no plug-ins.
    if (SusiePlugIn) {
        TSusiePlugIn* host = SusiePlugIn;
        SusiePlugIn = nullptr;
        delete host;
    }
    SaveSettings();
}

void TLVMAIN::SelectDirClick(TObject*) {
    if (BrowseDialog->Execute()) DirName->SetText(BrowseDialog->Directory);
}
