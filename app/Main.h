#pragma once
// The program's one window: the settings of the wallpaper changer on three pages (Windows only).
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/Behaviour.h"
#include "app/Change.h"
#include "app/ChangeLoop.h"
#include "app/Dpi.h"
#include "app/Extended.h"
#include "app/InHand.h"
#include "app/Language.h"
#include "app/Selection.h"
#include "app/SystemServices.h"
#include "plugins/SusiePlugIn.h"
#include "shell/BrowsDlg.h"
#include "shell/NumEdit.h"
#include "shell/TaskTray.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/Menus.h"
#include "toolkit/StdCtrls.h"

namespace lv {
class TWindowSchedule;
}

class TLVMAIN : public TForm {
public:
    // Services: what the window asks of the system (the desktop, the registry).
    explicit TLVMAIN(TComponent* AOwner, lv::TSystemServices& Services = lv::SystemServices());
    ~TLVMAIN() override;
    std::string ClassName() const override { return "TLVMAIN"; }

    TPageControl* PageControl;
    TTabSheet* TabSheet1;
    TLabel* Label1;
    TNumEdit* IntTime;
    TUpDown* UpDown;
    TLabel* Label2;
    TButton* CBTN;
    TButton* Button3;
    TButton* Stopping;
    TLabel* Label3;
    TLabel* Label4;
    TRadioGroup* RadioGroup;
    TRadioButton* RRandom;
    TRadioButton* RDOWN;
    TRadioButton* RUP;
    TRadioButton* RRandom2;
    TCheckBox* more256;
    TCheckBox* ForceSize;
    TNumEdit* FWidth;
    TUpDown* UpDown2;
    TLabel* Label6;
    TNumEdit* FHeight;
    TUpDown* UpDown3;
    TButton* Button2;
    TButton* Button4;
    TCheckBox* IconBoot;
    TTabSheet* TabSheet2;
    TCheckBox* IsDir;
    TButton* SelectDir;
    TEdit* DirName;
    TLabel* Label5;
    TListBox* ListBox;
    TButton* ADDBTN;
    TButton* DELBTN;
    TGroupBox* GroupBox1;
    TImage* LMImage;
    TLabel* Label13;
    TLabel* Label14;
    TTabSheet* TabSheet3;
    TBevel* Bevel1;
    TImage* IconMark;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;
    TLabel* Label10;
    TLabel* Label11;
    TLabel* Label12;
    // Beyond the design: the fourth page "拡張".
    TTabSheet* TabSheet4;
    TCheckBox* SystemDecoders;
    TCheckBox* ExifOrientation;
    TCheckBox* SkipUnreadable;
    TGroupBox* FitGroup;
    TRadioButton* FitStretch;
    TRadioButton* FitContain;
    TRadioButton* FitCover;
    TLabel* Label15;
    TListBox* SkippedList;
    TButton* ClearSkipped;
    TCheckBox* PerMonitor; // "画面ごとに別の画像"
    TLabel* Label17;
    TLabel* LanguageLabel;
    TComboBox* LanguageChoice;
    TCheckBox* Subfolders;
    TLabel* Label16;
    TListBox* ExcludedList;
    TButton* RemoveExcluded;
    // Beyond the design: the page "動作".
    TTabSheet* TabSheetBehaviour;
    TCheckBox* StartWithWindows; // the Run key's value, nothing else
    TGroupBox* HotkeyGroup;
    TLabel* HotkeyNextLabel;
    THotKey* HotkeyNext;
    TLabel* HotkeyNextNote; // says when another program holds the key
    TLabel* HotkeyPreviousLabel;
    THotKey* HotkeyPrevious;
    TLabel* HotkeyPreviousNote;
    TLabel* HotkeyPauseLabel;
    THotKey* HotkeyPause;
    TLabel* HotkeyPauseNote;
    TCheckBox* HoldFullScreen;
    TCheckBox* HoldOnBattery;
    TCheckBox* HoldLocked;
    TCheckBox* MatchOrientation;
    TLabel* TimesLabel;
    TEdit* Times;
    TLabel* TimesNote;
    TLabel* TimesMessage; // what of the text is no time
    TCheckBox* TimesAndInterval;
    TListBox* Lst;
    // Beyond the design: the page "プラグイン", the plug-ins found and why any is not loaded.
    TTabSheet* TabSheetPlugIns;
    TLabel* PlugInsLabel;
    TListBox* PlugInList;
    TTimer* Timer;
    TPopupMenu* PopupMenu;
    TMenuItem* NextWall; // beyond the design: "今すぐ張り替え" from the tray
    // Beyond the design: the picture in hand.
    TMenuItem* PreviousWall;   // "前の壁紙に戻す"
    TMenuItem* OpenPicture;    // "この画像を開く"
    TMenuItem* OpenFolder;     // "フォルダを開く"
    TMenuItem* ExcludePicture; // "この画像を今後使わない"
    TMenuItem* K1;
    TMenuItem* ActionF;
    // Beyond the design: the end of the program, last after a separator.
    TMenuItem* ExitSeparator;
    TMenuItem* ExitProgram; // "終了"
    TOpenDialog* OpenDialog;
    TBrowseDialog* BrowseDialog = nullptr;
    TTaskTray* TaskTray = nullptr;
    // Freed at shutdown; null from then on.
    TSusiePlugIn* SusiePlugIn = nullptr;

    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void K1Click(TObject* Sender);
    void TaskTrayDblClick(TObject* Sender, TMouseButton Button);
    void CBTNClick(TObject* Sender);
    void TimerTimer(TObject* Sender);
    void ActionFClick(TObject* Sender);
    void StoppingClick(TObject* Sender);
    void RRandomClick(TObject* Sender);
    // Offered, when given, receives the candidates the pick was made among.
    void GetFileName(std::string& Result, std::vector<std::string>* Offered = nullptr);
    // Reads the folder and the history ahead on another thread, for the first change.
    void StartWarmUp();
    void SetWall(TObject* Sender);
    void IsDirClick(TObject* Sender);
    void SelectDirClick(TObject* Sender);
    void ADDBTNClick(TObject* Sender);
    void DELBTNClick(TObject* Sender);
    void ListBoxClick(TObject* Sender);
    void ListBoxDblClick(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    // Reads every setting into the window; writes them back.
    void LoadSettings();
    void SaveSettings();
    // Loads the image plug-ins and builds the open dialog's filter from them.
    void LoadPlugIns();
    // The open dialog's filter: the plug-ins' patterns, and the system decoders' while
    // SystemDecoders is ticked.
    void BuildFilter();
    // The fourth page's settings as its controls hold them; and applied to the controls.
    lv::TExtendedSettings GetExtendedSettings() const;
    // LoadPicture with the window's plug-ins and the fourth page's decoding settings; whether
    // any decoder gave a picture.
    bool DecodePicture(const std::string& FileName, TBitmap* Bitmap);
    void SetExtendedSettings(const lv::TExtendedSettings& Settings);
    // The files skipped since start, as the fourth page lists them.
    const lv::TSkipLog& SkipLog() const { return FSkipLog; }
    void ClearSkippedClick(TObject* Sender);
    // Turned off: the desktop's position values go back to the user's own.
    void PerMonitorClick(TObject* Sender);
    // The pictures of the last change that gave each monitor its own, in the monitors' order.
    const std::vector<std::string>& MonitorWalls() const { return FMonitorWalls; }
    // The picture in hand: back to the wallpaper before the current one, the current picture
    // opened or shown in its folder, or never used again (and the next change at once).
    void PreviousWallClick(TObject* Sender);
    void OpenPictureClick(TObject* Sender);
    void OpenFolderClick(TObject* Sender);
    void ExcludePictureClick(TObject* Sender);
    // Takes the selected entry off the exclusion list.
    void RemoveExcludedClick(TObject* Sender);
    const std::vector<std::string>& Excluded() const { return FExcluded; }
    const lv::TRecentWalls& Recent() const { return FRecent; }
    // The tray's tip and the picture items' enabled state after the current picture changed.
    void UpdatePictureInHand();
    // Resets the countdown, runs one tick and starts the timer unless paused.
    void StartCountdown();
    // The commands "/pause" and "/resume": each only sets its state; resuming starts a countdown
    // that stands for any reason.
    void PauseCountdown();
    void ResumeCountdown();
    // Lays the window out for Dpi: every row's bounds, item height and font height and the
    // window's font and client size, scaled from the layout's 96-DPI values each time.
    void ApplyDpi(int Dpi);
    int GetDpi() const { return FDpi; }
    // Relabels every control, menu item and list the window shows in Language, with the font
    // of that language, at once.
    void ApplyLanguage(lv::TLanguage Language);
    // "表示言語": the setting chosen in the fourth page's list.
    void LanguageChoiceChange(TObject* Sender);
    // The window's font for the current language at 96 DPI: the design's Japanese font, or
    // the system's message font for English.
    TFont LanguageFont() const;
    // The page "動作"'s settings as its controls hold them; the page keeps them up to date.
    const lv::TBehaviourSettings& BehaviourSettings() const { return FBehaviour; }
    // Called after the page "動作"'s settings changed (at load and at every edit): the holds
    // and the times of day follow them.
    void ScheduleChanged();
    // The page's settings applied to its controls (raising nothing), then taken as FBehaviour.
    void SetBehaviourSettings(const lv::TBehaviourSettings& Settings);
    // The page's controls read into FBehaviour after an edit; the hotkeys registered anew.
    void BehaviourChanged();
    // Registers the page's keys for the whole desktop on this window; a key another program
    // holds gets the note beside its field and stays in the settings.
    void RegisterHotkeys();
    // "Windowsの起動時に開始": the box shows what the Run key holds now; a click writes or
    // removes the value.
    void ShowStartWithWindows();
    void StartWithWindowsClick(TObject* Sender);
    // At start: a Run value of ours that names a Lorvandel.exe elsewhere gets this one's path.
    void FollowMovedProgram();
    // The tray's "終了": the shutdown work of a close, then the end.
    void ExitProgramClick(TObject* Sender);

protected:
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;

private:
    // The countdown's and the settings store's views of the window.
    class TMainCountdownView;
    class TMainSettingsView;
    // The shutdown work of both close handlers.
    void ShutDown();
    void ShowPlugIns(); // the page "プラグイン" from the host's list of files found
    // The change's view of the window and the system.
    class TMainChangeHost : public lv::TChangeHost {
    public:
        explicit TMainChangeHost(TLVMAIN& Form) : F(Form) {}
        void FillInput(lv::TSelectionInput& Input) override;
        std::uint64_t ListVersion() override;
        std::vector<std::string> ListEntries() override;
        bool SkipsUnreadable() override;
        std::unique_ptr<sys::TRegKey> CurrentUserKey() override;
        bool MakeWallpaper(const std::string& Name, lv::TPictureKind Kind, std::string& Wallpaper,
                           std::string& Failure) override;
        void SetDeskWallpaper(const std::string& File) override;
        void SkippedChanged() override;
        void AllTriesFailed(const std::string& Failure) override;
        void PictureInHandChanged() override;
        void ProcessMessages() override;

    private:
        TLVMAIN& F;
    };
    // The change settings the controls give.
    lv::TChangeSettings ChangeSettings();
    void ShowSkipLog();
    // One change with a picture for each monitor; Keep holds pictures to show again, by
    // monitor, before new ones are picked for the rest. False when the system reports no
    // monitor (the design's change runs then).
    bool SetWallPerMonitor(const std::vector<std::string>& Keep);
    // The screens changed: the same pictures composed again for them, once, from the loop's idle
    // work, never inside a handler or a modal loop (an error box of its own included).
    void DisplayChanged();
    void RecomposeForScreens();
    bool FRecomposePending = false;

    std::string FPlugInPatterns = "*.BMP";
    lv::TSkipLog FSkipLog;

    lv::TSystemServices& FServices;
    int FDpi = lv::DesignDpi;
    std::int32_t FCountDown = 0;
    std::string FLastWall;
    std::string FForcedName;
    // The design's page (1..3) shown last: what "ActivePage" stores while the fourth is open.
    int FDesignPage = 2;
    void NoteDesignPage();
    std::vector<std::string> FMonitorWalls;
    // The monitors as they were reported for those pictures.
    std::vector<lv::TMonitor> FMonitorLayout;
    lv::TBehaviourSettings FBehaviour;
    // Set while the program itself sets the page's controls: their clicks change nothing.
    bool FSettingBehaviour = false;
    bool FHotkeyTaken[3] = {};
    // The page's notes in the current language.
    void ShowBehaviourNotes();
    // WM_HOTKEY: the key's command waits its turn as a handed-over command does.
    bool HandleHotkey(TMessage& Message);
    // The holds and the times of day beside the interval, and the sensors behind the holds.
    std::unique_ptr<lv::TWindowSchedule> FSchedule;
    lv::TRecentWalls FRecent;
    // Every change runs through this one, with the selection it keeps.
    TMainChangeHost FChangeHost{*this};
    lv::TChange FChange{FChangeHost, FLastWall, FForcedName, FSkipLog, FRecent};
    std::vector<std::string> FExcluded;
    void ShowExcluded();
    // Writes the exclusion list at once: a picture the user never wants again stays excluded
    // even when the program does not end through its close.
    void SaveExcluded();
};

extern TLVMAIN* LVMAIN;

// The window description's fonts: the form's and those of the two title labels on the about page.
TFont MainFont();
