// The main window's side of the settings store and of the plug-in start-up: the store's view of
// the real controls, loading and saving, the mode buttons' history erase, the plug-ins and the
// open dialog's filter built from them.
#include <windows.h>

#include <algorithm>
#include <exception>

#include "app/Main.h"
#include "app/Settings.h"
#include "sys/AnsiText.h"
#include "toolkit/Registry.h"
#include "toolkit/Text.h"
#include "toolkit/WicDecoder.h"

// The store's view of the window: the controls themselves, so that setting a check box or a
// mode button raises its click handler exactly as a user's click would.
class TLVMAIN::TMainSettingsView : public lv::TSettingsView {
public:
    explicit TMainSettingsView(TLVMAIN& Form) : F(Form) {}

    int GetTop() override { return F.GetTop(); }
    void SetTop(int Value) override { F.SetTop(Value); }
    int GetLeft() override { return F.GetLeft(); }
    void SetLeft(int Value) override { F.SetLeft(Value); }

    bool GetIsDir() override { return F.IsDir->GetChecked(); }
    void SetIsDir(bool Value) override { F.IsDir->SetChecked(Value); }
    std::string GetDirName() override { return F.DirName->GetText(); }
    void SetDirName(const std::string& Value) override { F.DirName->SetText(Value); }

    std::vector<std::string> GetListEntries() override {
        std::vector<std::string> entries;
        const TStrings& items = F.ListBox->Items();
        for (int i = 0; i < items.Count(); ++i) entries.push_back(items[i]);
        return entries;
    }
    void AddListEntry(const std::string& Entry) override { F.ListBox->Items().Add(Entry); }

    std::int16_t GetInterval() override { return Position(F.UpDown); }
    void SetInterval(std::int16_t Value) override { F.UpDown->SetPosition(Value); }

    bool GetRRandom() override { return F.RRandom->GetChecked(); }
    // RRandom, RUP and RDOWN have RRandomClick wired to their clicks, so restoring one of them
    // here can run the history erase. RRandom2 has no such handler.
    void SetRRandom(bool Value) override { F.RRandom->SetChecked(Value); }
    bool GetRRandom2() override { return F.RRandom2->GetChecked(); }
    void SetRRandom2(bool Value) override { F.RRandom2->SetChecked(Value); }
    bool GetRUp() override { return F.RUP->GetChecked(); }
    void SetRUp(bool Value) override { F.RUP->SetChecked(Value); }
    bool GetRDown() override { return F.RDOWN->GetChecked(); }
    void SetRDown(bool Value) override { F.RDOWN->SetChecked(Value); }

    std::string GetLastWall() override { return F.FLastWall; }
    // No control shows this field directly, so LoadSettings calls UpdatePictureInHand afterwards
    // to bring the menu items and the tray tip in line with it.
    void SetLastWall(const std::string& Value) override { F.FLastWall = Value; }

    bool GetMore256() override { return F.more256->GetChecked(); }
    void SetMore256(bool Value) override { F.more256->SetChecked(Value); }
    bool GetForceSize() override { return F.ForceSize->GetChecked(); }
    void SetForceSize(bool Value) override { F.ForceSize->SetChecked(Value); }
    bool GetIconBoot() override { return F.IconBoot->GetChecked(); }
    void SetIconBoot(bool Value) override { F.IconBoot->SetChecked(Value); }

    bool GetPaused() override { return F.ActionF->GetChecked(); }
    void SetPaused(bool Value) override { F.ActionF->SetChecked(Value); }

    std::int16_t GetFWidth() override { return Position(F.UpDown2); }
    void SetFWidth(std::int16_t Value) override { F.UpDown2->SetPosition(Value); }
    std::int16_t GetFHeight() override { return Position(F.UpDown3); }
    void SetFHeight(std::int16_t Value) override { F.UpDown3->SetPosition(Value); }
    void SetFWidthMax(int Value) override { F.UpDown2->SetMax(Value); }
    void SetFHeightMax(int Value) override { F.UpDown3->SetMax(Value); }

    int ScreenWidth() override { return Screen->Width(); }
    int ScreenHeight() override { return Screen->Height(); }
    // Width and height are searched separately and may come from different monitors: 1920x1080
    // beside 1080x1920 gives 1920 for both. With no monitors the result is 0.
    int WidestMonitor() override {
        int w = 0;
        for (const lv::TMonitor& m : F.FServices.Monitors()) w = std::max(w, m.Width);
        return w;
    }
    int TallestMonitor() override {
        int h = 0;
        for (const lv::TMonitor& m : F.FServices.Monitors()) h = std::max(h, m.Height);
        return h;
    }

    int GetActivePage() override {
        TTabSheet* page = F.PageControl->GetActivePage();
        const int n = page ? page->PageIndex() + 1 : 0;
        // Any page after the design's three keeps the design page shown last.
        return n >= lv::ExtendedPage ? F.FDesignPage : n;
    }
    void SetActivePage(int Page) override {
        F.PageControl->SetActivePage(F.PageControl->Pages(Page - 1));
    }

private:
    // The stored values are 16 bits wide, so an up-down's position has to stay within -32768 to
    // 32767 to survive the cast.
    static std::int16_t Position(const TUpDown* UpDown) {
        return static_cast<std::int16_t>(UpDown->GetPosition());
    }
    TLVMAIN& F;
};

void TLVMAIN::LoadSettings() {
    auto root = FServices.CurrentUserKey();
    TMainSettingsView view(*this);
    // The design's values first; a value of the wrong kind there is reported only after the
    // fourth page's settings are loaded as well, so the close keeps them too. Those of
    // "Extended" read as their defaults and report nothing.
    std::exception_ptr error;
    try {
        lv::LoadSettings(*root, view, lv::FileExists);
    } catch (const ERegistryException&) {
        error = std::current_exception();
    }
    lv::TExtendedSettings extended;
    lv::LoadExtendedSettings(*root, extended);
    SetExtendedSettings(extended);
    // The page "動作" reads its own values quietly: a wrong kind there is its default.
    SetBehaviourSettings(lv::LoadBehaviourSettings(*root));
    FollowMovedProgram();
    ShowStartWithWindows();
    NoteDesignPage();
    if (lv::OpensOnExtendedPage(extended, FDesignPage)) PageControl->SetActivePage(TabSheet4);
    std::vector<std::string> recent;
    lv::LoadNameList(*root, "Recent", lv::RecentLimit, recent);
    FRecent.Assign(std::move(recent));
    lv::LoadNameList(*root, "Excluded", lv::ExcludedLimit, FExcluded);
    ShowExcluded();
    UpdatePictureInHand();
    // The filter was built before the settings were known.
    BuildFilter();
    if (error) std::rethrow_exception(error);
}

void TLVMAIN::SaveSettings() {
    auto root = FServices.CurrentUserKey();
    TMainSettingsView view(*this);
    lv::SaveSettings(*root, view);
    lv::SaveExtendedSettings(*root, GetExtendedSettings());
    lv::SaveBehaviourSettings(*root, FBehaviour);
    lv::SaveNameList(*root, "Recent", FRecent.Items());
    SaveExcluded();
}

// Separate from SaveSettings so that excluding a picture or removing an exclusion can store the
// list at once, without writing the other settings.
void TLVMAIN::SaveExcluded() {
    auto root = FServices.CurrentUserKey();
    lv::SaveNameList(*root, "Excluded", FExcluded);
}

// Reads the controls afresh at each call, so decoding and wallpaper changes follow what the window
// shows now, saved or not.
lv::TExtendedSettings TLVMAIN::GetExtendedSettings() const {
    lv::TExtendedSettings s;
    s.SystemDecoders = SystemDecoders->GetChecked();
    s.ExifOrientation = ExifOrientation->GetChecked();
    s.SkipUnreadable = SkipUnreadable->GetChecked();
    s.PerMonitor = PerMonitor->GetChecked();
    s.Subfolders = Subfolders->GetChecked();
    // Stretch is also the answer when none of the three buttons is checked.
    s.FitMode = FitContain->GetChecked() ? lv::TFitMode::Contain
                : FitCover->GetChecked() ? lv::TFitMode::Cover
                                         : lv::TFitMode::Stretch;
    // Nonzero only while the fourth page is open, and then it holds the design page last seen:
    // second page, then fourth, gives 2. LoadSettings hands this to OpensOnExtendedPage to decide
    // whether to reopen the fourth page.
    s.Page4 = PageControl->GetActivePage() == TabSheet4 ? FDesignPage : 0;
    // The order must match the items given to LanguageChoice in the constructor and in
    // ApplyLanguage, and the indexes 0, 1 and 2 set in SetExtendedSettings.
    const char* languages[] = {lv::LanguageAuto, lv::LanguageJapanese, lv::LanguageEnglish};
    const int choice = LanguageChoice->GetItemIndex();
    s.Language = choice >= 0 && choice < 3 ? languages[choice] : lv::LanguageAuto;
    return s;
}

void TLVMAIN::NoteDesignPage() {
    const TTabSheet* page = PageControl->GetActivePage();
    if (page && page->PageIndex() + 1 < lv::ExtendedPage) FDesignPage = page->PageIndex() + 1;
}

void TLVMAIN::SetExtendedSettings(const lv::TExtendedSettings& Settings) {
    // Once the handlers are wired, a click raised here rebuilds the dialog's filter.
    SystemDecoders->SetChecked(Settings.SystemDecoders);
    ExifOrientation->SetChecked(Settings.ExifOrientation);
    SkipUnreadable->SetChecked(Settings.SkipUnreadable);
    PerMonitor->SetChecked(Settings.PerMonitor);
    Subfolders->SetChecked(Settings.Subfolders);
    switch (Settings.FitMode) {
    case lv::TFitMode::Stretch:
        FitStretch->SetChecked(true);
        break;
    case lv::TFitMode::Contain:
        FitContain->SetChecked(true);
        break;
    case lv::TFitMode::Cover:
        FitCover->SetChecked(true);
        break;
    }
    const std::string language = lv::NormalLanguageSetting(Settings.Language);
    LanguageChoice->SetItemIndex(language == lv::LanguageJapanese  ? 1
                                 : language == lv::LanguageEnglish ? 2
                                                                   : 0);
    // Comes after the check boxes because ApplyLanguage rebuilds the filter, which reads
    // SystemDecoders.
    ApplyLanguage(lv::ChooseLanguage(language, lv::UserLanguageIsJapanese()));
}

void TLVMAIN::RRandomClick(TObject*) {
    auto root = FServices.CurrentUserKey();
    lv::RRandomClick(*root);
}

void TLVMAIN::LoadPlugIns() {
    std::string folder;
    {
        auto root = FServices.CurrentUserKey();
        folder = lv::ReadViewerPluginPath(*root);
    }
    if (!folder.empty() && !sys::EndsWithDelimiter(folder)) folder += '\\';
    std::string& list = FPlugInPatterns;
    list = "*.BMP";
    if (SusiePlugIn) {
        // A plug-in that fails while it reads a picture is named in the user's language.
        SusiePlugIn->OnFailureText = [](const std::string& PlugIn, TPlugInFailure Why) {
            std::string text =
                lv::Text(Why == TPlugInFailure::Hung ? "PlugIn.Hung" : "PlugIn.Crashed");
            const std::size_t at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, PlugIn);
            return text;
        };
        for (const std::string& at : {std::string(".\\"), folder}) {
            if (at.empty()) continue;
            SusiePlugIn->LoadPlugIns(at + "*.SPI");
#ifdef _WIN64
            // The 64-bit plug-ins' own extension, after the folder's classic ones.
            SusiePlugIn->LoadPlugIns(at + "*.sph");
#endif
        }
        // The patterns are the plug-ins' own ANSI text; the filter is UTF-8.
        for (int i = 0; i < SusiePlugIn->PlugInCount(); ++i)
            list += ";" + AnsiToUtf8(SusiePlugIn->GetPlugIn(i)->Extension);
    }
    BuildFilter();
    ShowPlugIns();
}

void TLVMAIN::BuildFilter() {
    std::string list = FPlugInPatterns;
    if (SystemDecoders->GetChecked()) {
        // The system's patterns after the plug-ins', each once whatever its letter case.
        const std::string wic = WicFilePatterns();
        for (std::size_t at = 0; at < wic.size();) {
            std::size_t end = wic.find(';', at);
            if (end == std::string::npos) end = wic.size();
            const std::string pattern = wic.substr(at, end - at);
            if (!pattern.empty() &&
                (";" + sys::AsciiUpper(list) + ";").find(";" + sys::AsciiUpper(pattern) + ";") ==
                    std::string::npos)
                list += ";" + pattern;
            at = end + 1;
        }
    }
    OpenDialog->Filter = lv::Text("Filter.Pictures") + "(" + list + ")|" + list;
}
