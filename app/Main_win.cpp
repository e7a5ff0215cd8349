/*
 * Builds the main window from the rows of MainLayout() and keeps it in step with the monitor's DPI
 * and the chosen language. The constructor makes and places the controls, applies their settings,
 * adds the menu, dialogs, timer and tray icon, and connects the handlers near its end. FormCreate
 * then loads plug-ins and settings and starts the countdown. ApplyDpi and ApplyLanguage walk the
 * same rows again and find the controls by name, with FDpi holding the DPI last applied. WndProc
 * offers messages to the instance, schedule and hotkey code before the form's own handling.
 */
#include "app/Main.h"

#include <memory>

#include "app/Countdown.h"
#include "app/HoldSensors_win.h"
#include "app/Instance.h"
#include "app/LoadPicture.h"
#include "app/MainLayout.h"
#include "toolkit/Text.h"

// Set at the start of the constructor's body and cleared by the destructor, but only while it
// still points to the window being destroyed.
TLVMAIN* LVMAIN = nullptr;

// The Japanese texts' font at 96 DPI. A negative height measures the characters without the line's
// internal leading: -12 pixels is 9 points at 96 DPI.
TFont MainFont() {
    TFont f;
    f.Name = "ＭＳ Ｐゴシック";
    f.Height = -12;
    f.Charset = SHIFTJIS_CHARSET;
    return f;
}

namespace {

// The system's message font with its height at 96 DPI: the font of the English texts.
TFont MessageFont() {
    TFont f = MainFont();
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    // If the query fails, the Japanese font goes back unchanged, so the caller still gets a usable
    // name and height.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return f;
    const LOGFONTW& lf = m.lfMessageFont;
    f.Name = WideToUtf8(lf.lfFaceName);
    // The system gives this height for its own DPI: -18 at 144 DPI becomes -18 * 96 / 144 = -12. A
    // height of 0 names no size, so MainFont's -12 stays.
    if (lf.lfHeight != 0) f.Height = MulDiv(lf.lfHeight, lv::DesignDpi, lv::SystemDpi());
    f.Charset = DEFAULT_CHARSET;
    return f;
}

// The client area at 96 DPI.
constexpr int DesignClientWidth = 569, DesignClientHeight = 344;

// Name doubles as the key of the item's texts: ApplyLanguage looks up the caption under Name and
// the hint under Name + ".Hint", so a renamed item needs renamed texts.
TMenuItem* MakeItem(TLVMAIN* Form, TPopupMenu* Menu, const char* Name, const std::string& Caption,
                    const std::string& Hint) {
    auto* item = new TMenuItem(Form);
    item->Name = Name;
    item->SetCaption(Caption);
    item->Hint = Hint;
    Menu->Add(item);
    return item;
}

// The program's icon: the application's when it has one, else the module's own resource.
std::unique_ptr<TIcon> ProgramIcon() {
    auto icon = std::make_unique<TIcon>();
    if (Application->Icon.GetHandle())
        icon->Assign(&Application->Icon);
    else if (FindResourceW(GetModuleHandleW(nullptr), L"MAINICON", MAKEINTRESOURCEW(14)))
        icon->LoadFromResourceName(GetModuleHandleW(nullptr), L"MAINICON");
    // With neither source the icon is still empty; the constructor tests for that before it fills
    // IconMark.
    return icon;
}

// A missing control and one of another type both end in the exception, since the cast gives null
// either way. Callers therefore use the result without a test.
template <class T> T* Part(TLVMAIN* Form, const char* Name) {
    auto* part = dynamic_cast<T*>(Form->FindComponent(Name));
    if (!part) throw Exception(std::string("The window has no control ") + Name + ".");
    return part;
}

// The settings of one row; its buddies and radio siblings exist by now.
void Apply(TLVMAIN* Form, TControl* C, const TControlSettings& S) {
    if (auto* upDown = dynamic_cast<TUpDown*>(C)) {
        // The range goes in before the position, so the position meets the row's own limits and
        // not the ones the control was made with.
        upDown->SetMin(S.Min);
        upDown->SetMax(S.Max);
        upDown->SetPosition(S.Position);
        if (S.Buddy) upDown->SetAssociate(Part<TWinControl>(Form, S.Buddy));
    }
    // Before any handler is wired: the designed state raises nothing.
    if (auto* radio = dynamic_cast<TRadioButton*>(C); radio && S.Checked) radio->SetChecked(true);
    // A false or zero setting leaves the control as it was made: a row can switch one of these
    // options on, but not off.
    if (auto* box = dynamic_cast<TCheckBox*>(C); box && S.Checked) box->SetChecked(true);
    if (auto* box = dynamic_cast<TListBox*>(C)) {
        if (S.ItemHeight) box->SetItemHeight(S.ItemHeight);
        if (S.MultiSelect) box->MultiSelect = true;
        if (S.HorizontalScroll) box->HorizontalScroll = true;
    }
    if (auto* image = dynamic_cast<TImage*>(C); image && S.Stretch) image->SetStretch(true);
    if (S.Hidden) C->SetVisible(false);
    // Without a height of its own a row keeps the form's font, and its Bold and Black settings
    // have no effect. The height set here is the 96 DPI one; ApplyDpi scales it afterwards.
    if (S.FontHeight) {
        TFont f = Form->LanguageFont();
        f.Height = S.FontHeight;
        f.Bold = S.Bold;
        if (S.Black) f.Color = clBlack;
        C->SetFont(f);
    }
}

} // namespace

TLVMAIN::TLVMAIN(TComponent* AOwner, lv::TSystemServices& Services)
    : TForm(AOwner), FServices(Services) {
    LVMAIN = this;
    FSchedule = std::make_unique<lv::TWindowSchedule>(FServices);
    // The design's Japanese until the settings say otherwise.
    lv::SetLanguage(lv::TLanguage::Japanese);
    Name = "LVMAIN";
    ComponentState |= csLoading;
    SetCaption("Lorvandel");
    BorderStyle = bsSingle;
    Position = poScreenCenter;
    Color = clBtnFace;
    SetFont(MainFont());
    SetClientSize(DesignClientWidth, DesignClientHeight);

    // The controls, from the layout: all made first, so that buddies and radio groups find
    // their siblings when the settings are applied.
    for (const TLayoutRow& row : MainLayout()) {
        TControl* c = row.Class(*this);
        c->Name = row.Name;
        c->ComponentState |= csLoading;
        const TBounds& b = row.Bounds;
        c->SetBounds(b.Left, b.Top, b.Width, b.Height);
        // An empty caption is skipped, but the pointer itself is read and must not be null.
        if (*row.Caption) c->SetCaption(row.Caption);
        // The page is looked up among the controls made so far, so its row has to come before the
        // rows placed on it; otherwise Part throws and the window is not made.
        c->SetParent(row.Page ? Part<TWinControl>(this, row.Page) : this);
    }
    for (const TLayoutRow& row : MainLayout())
        Apply(this, Part<TControl>(this, row.Name), row.Settings);
    // The system's DPI until the window is made on its monitor (at 96 the design's layout).
    ApplyDpi(lv::SystemDpi());

    // Components without windows of their own.
    Timer = new TTimer(this);
    Timer->Name = "Timer";
    PopupMenu = new TPopupMenu(this);
    PopupMenu->Name = "PopupMenu";
    NextWall =
        MakeItem(this, PopupMenu, "NextWall", lv::Text("NextWall"), lv::Text("NextWall.Hint"));
    // Each pair joins a member to its name, and the name yields both texts: "OpenFolder" and
    // "OpenFolder.Hint". The order of the calls to MakeItem is the order in which the menu
    // receives its items.
    for (auto [item, name] : {std::pair{&PreviousWall, "PreviousWall"},
                              {&OpenPicture, "OpenPicture"},
                              {&OpenFolder, "OpenFolder"},
                              {&ExcludePicture, "ExcludePicture"}})
        *item = MakeItem(this, PopupMenu, name, lv::Text(name),
                         lv::Text((std::string(name) + ".Hint").c_str()));
    K1 = MakeItem(this, PopupMenu, "K1", lv::Text("K1"), lv::Text("K1.Hint"));
    ActionF = MakeItem(this, PopupMenu, "ActionF", lv::Text("ActionF"), lv::Text("ActionF.Hint"));
    // Left out of ApplyLanguage's list, so the "-" that makes it a separator is never replaced by
    // a text.
    ExitSeparator = MakeItem(this, PopupMenu, "ExitSeparator", "-", "");
    ExitProgram = MakeItem(this, PopupMenu, "ExitProgram", lv::Text("ExitProgram"),
                           lv::Text("ExitProgram.Hint"));
    OpenDialog = new TOpenDialog(this);
    OpenDialog->Name = "OpenDialog";
    BrowseDialog = new TBrowseDialog(this);
    BrowseDialog->Name = "BrowseDialog";
    SusiePlugIn = new TSusiePlugIn(this);
    SusiePlugIn->Name = "SusiePlugIn";
    SusiePlugIn->ComponentState |= csLoading;
    TaskTray = new TTaskTray(this, FServices.ShellNotify());
    TaskTray->Name = "TaskTray";
    TaskTray->ComponentState |= csLoading;

    // Settings beyond place and caption.
    std::unique_ptr<TIcon> icon = ProgramIcon();
    if (!icon->GetEmpty()) {
        // A second icon, because SetGraphic takes ownership of the one it is given while the first
        // is still needed for the tray.
        auto mark = std::make_unique<TIcon>();
        mark->Assign(icon.get());
        IconMark->SetGraphic(std::move(mark));
    }
    Timer->SetEnabled(false);
    Timer->SetInterval(1000);
    // ApplyLanguage fills the list with the same three entries in the same order. Change both
    // together, as the selection is made by index: 0 is the automatic choice.
    LanguageChoice->SetItems(
        {lv::Text("Language.Auto"), lv::Text("Language.Japanese"), lv::Text("Language.English")});
    LanguageChoice->SetItemIndex(0);
    OpenDialog->Filter = "ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)|*.bmp";
    OpenDialog->Options = ofHideReadOnly | ofAllowMultiSelect;
    PageControl->SetActivePage(TabSheet2);
    SusiePlugIn->CustomCode = 0;
    SusiePlugIn->AutoSusie = SpiFalse;
    TaskTray->SetPopupMenuR(PopupMenu);
    TaskTray->SetTipString("Lorvandel");
    TaskTray->SetIcon(icon.get());
    TaskTray->SetIconID(1);
    // Registered after the menu, tip, icon and number are in place, so that the tray icon does not
    // appear half set up.
    TaskTray->SetRegistered(true);

    // Events.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    K1->OnClick = [this](TObject* s) { K1Click(s); };
    TaskTray->OnDblClick = [this](TObject* s, TMouseButton b) { TaskTrayDblClick(s, b); };
    ActionF->OnClick = [this](TObject* s) { ActionFClick(s); };
    CBTN->OnClick = [this](TObject* s) { CBTNClick(s); };
    Button3->OnClick = [this](TObject* s) { SetWall(s); };
    NextWall->OnClick = [this](TObject* s) { SetWall(s); };
    Stopping->OnClick = [this](TObject* s) { StoppingClick(s); };
    for (TRadioButton* b : {RRandom, RDOWN, RUP})
        b->OnClick = [this](TObject* s) { RRandomClick(s); };
    Timer->SetOnTimer([this](TObject* s) { TimerTimer(s); });
    IsDir->OnClick = [this](TObject* s) { IsDirClick(s); };
    SelectDir->OnClick = [this](TObject* s) { SelectDirClick(s); };
    ADDBTN->OnClick = [this](TObject* s) { ADDBTNClick(s); };
    DELBTN->OnClick = [this](TObject* s) { DELBTNClick(s); };
    ListBox->OnClick = [this](TObject* s) { ListBoxClick(s); };
    ListBox->OnDblClick = [this](TObject* s) { ListBoxDblClick(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    SystemDecoders->OnClick = [this](TObject*) { BuildFilter(); };
    ClearSkipped->OnClick = [this](TObject* s) { ClearSkippedClick(s); };
    PageControl->OnChange = [this](TObject*) {
        NoteDesignPage();
        // Another tool may have changed the Run key meanwhile.
        if (PageControl->GetActivePage() == TabSheetBehaviour) ShowStartWithWindows();
    };
    PerMonitor->OnClick = [this](TObject* s) { PerMonitorClick(s); };
    LanguageChoice->OnChange = [this](TObject* s) { LanguageChoiceChange(s); };
    PreviousWall->OnClick = [this](TObject* s) { PreviousWallClick(s); };
    OpenPicture->OnClick = [this](TObject* s) { OpenPictureClick(s); };
    OpenFolder->OnClick = [this](TObject* s) { OpenFolderClick(s); };
    ExcludePicture->OnClick = [this](TObject* s) { ExcludePictureClick(s); };
    RemoveExcluded->OnClick = [this](TObject* s) { RemoveExcludedClick(s); };
    StartWithWindows->OnClick = [this](TObject* s) { StartWithWindowsClick(s); };
    for (TCheckBox* b :
         {HoldFullScreen, HoldOnBattery, HoldLocked, TimesAndInterval, MatchOrientation})
        b->OnClick = [this](TObject*) { BehaviourChanged(); };
    for (THotKey* k : {HotkeyNext, HotkeyPrevious, HotkeyPause})
        k->OnChange = [this](TObject*) { BehaviourChanged(); };
    Times->OnChange = [this](TObject*) { BehaviourChanged(); };
    ExitProgram->OnClick = [this](TObject* s) { ExitProgramClick(s); };
    UpdatePictureInHand();

    // Called once the controls exist and their handlers are connected, so code that runs at the
    // end of loading finds a complete window.
    EndLoading();
}

TLVMAIN::~TLVMAIN() {
    // The idle hook is known by this member's address, which dies with the window, so it has to be
    // removed here. Application is tested because it may already be gone.
    if (Application) Application->UnhookIdle(&FRecomposePending);
    if (LVMAIN == this) LVMAIN = nullptr;
}

// Sizes are computed from the 96 DPI rows and not from the current ones, so repeated changes add
// up no rounding errors. At 144 DPI the client height 344 becomes 516 and the font height -12
// becomes -18. A DPI of zero or less counts as 96.
void TLVMAIN::ApplyDpi(int Dpi) {
    if (Dpi <= 0) Dpi = lv::DesignDpi;
    FDpi = Dpi;
    auto scale = [Dpi](int Value) { return lv::ScaleToDpi(Value, Dpi); };
    // Places first, then fonts: a label sized to its text measures it in the new font.
    for (const TLayoutRow& row : MainLayout()) {
        const lv::TDpiRect r = lv::ScaleRect(
            {row.Bounds.Left, row.Bounds.Top, row.Bounds.Width, row.Bounds.Height}, Dpi);
        // The page control places its pages.
        if (row.Page && std::string(row.Page) == "PageControl") continue;
        Part<TControl>(this, row.Name)->SetBounds(r.Left, r.Top, r.Width, r.Height);
    }
    TFont font = LanguageFont();
    font.Height = scale(font.Height);
    SetFont(font);
    for (const TLayoutRow& row : MainLayout()) {
        TControl* c = Part<TControl>(this, row.Name);
        if (row.Settings.FontHeight) {
            // Starts from the control's present font to keep the weight and colour that Apply gave
            // it; only name, charset and height are replaced.
            TFont own = c->GetFont();
            own.Name = font.Name;
            own.Charset = font.Charset;
            own.Height = scale(row.Settings.FontHeight);
            c->SetFont(own);
        }
        // After the font: a list box takes its font's height as its item height.
        if (auto* box = dynamic_cast<TListBox*>(c); box && row.Settings.ItemHeight)
            box->SetItemHeight(scale(row.Settings.ItemHeight));
    }
    SetClientSize(scale(DesignClientWidth), scale(DesignClientHeight));
}

// The height is for 96 DPI, so a caller that shows the font at another DPI scales it, as ApplyDpi
// does.
TFont TLVMAIN::LanguageFont() const {
    return lv::Language() == lv::TLanguage::Japanese ? MainFont() : MessageFont();
}

// The language is set first because LanguageFont() asks for it when ApplyDpi runs at the end. That
// last call is needed even at an unchanged DPI: the new font alters the measured sizes.
void TLVMAIN::ApplyLanguage(lv::TLanguage Language) {
    lv::SetLanguage(Language);
    for (const TLayoutRow& row : MainLayout()) {
        // The countdown's label shows the countdown, in its own words.
        if (!*row.Caption || std::string(row.Name) == "Label4") continue;
        Part<TControl>(this, row.Name)->SetCaption(lv::Caption(row.Name, row.Caption));
    }
    for (TMenuItem* item : {NextWall, PreviousWall, OpenPicture, OpenFolder, ExcludePicture, K1,
                            ActionF, ExitProgram}) {
        item->SetCaption(lv::Text(item->Name.c_str()));
        item->Hint = lv::Text((item->Name + ".Hint").c_str());
    }
    // The button names what a click will do: while ActionF is checked it offers to resume.
    Stopping->SetCaption(lv::Text(ActionF->GetChecked() ? "Resume" : "Pause"));
    // The label is rewritten when a countdown is running or the schedule is not a plain one;
    // otherwise it keeps the text it has.
    if (lv::TSchedule& s = FSchedule->Schedule(); FCountDown > 0 || !s.Plain())
        Label4->SetCaption(s.Label(FCountDown));
    LanguageChoice->SetItems(
        {lv::Text("Language.Auto"), lv::Text("Language.Japanese"), lv::Text("Language.English")});
    BuildFilter();
    ShowSkipLog();
    ShowBehaviourNotes();
    ShowPlugIns();
    // The language's font, at the window's DPI.
    ApplyDpi(FDpi);
}

void TLVMAIN::LanguageChoiceChange(TObject*) {
    ApplyLanguage(lv::ChooseLanguage(GetExtendedSettings().Language, lv::UserLanguageIsJapanese()));
}

void TLVMAIN::CreateWnd() {
    // The window must exist first, as its DPI is read through the handle. Until now the layout
    // used the system's DPI from the constructor.
    TForm::CreateWnd();
    // Made on a monitor whose DPI is not the system's: the layout follows that monitor.
    if (const int dpi = lv::WindowDpi(Handle()); dpi != FDpi) ApplyDpi(dpi);
}

// The order matters. An instance message or a hotkey ends the handling at once, while the schedule
// only looks on and lets the message pass. Activation and display changes also go on to the form,
// but a DPI change and a command that hides the window stop here.
void TLVMAIN::WndProc(TMessage& Message) {
    if (lv::HandleInstanceMessage(*this, Message)) return;
    if (FSchedule) FSchedule->HandleMessage(Message);
    if (HandleHotkey(Message)) return;
    // The same refresh as on opening the behaviour page, for a change made while another window
    // was active.
    if (Message.Msg == WM_ACTIVATE && LOWORD(Message.WParam) != WA_INACTIVE) ShowStartWithWindows();
    if (Message.Msg == WM_DPICHANGED) {
        // Moved to a monitor of another DPI: the system's suggested place, our own layout.
        const auto* r = reinterpret_cast<const RECT*>(Message.LParam);
        // The suggested position is what lasts from this call: ApplyDpi sets the client size anew
        // right after it.
        if (r) SetBounds(r->left, r->top, r->right - r->left, r->bottom - r->top);
        ApplyDpi(LOWORD(Message.WParam));
        Message.Result = 0;
        return;
    }
    if (Message.Msg == WM_DISPLAYCHANGE) DisplayChanged();
    if (Message.Msg == WM_SYSCOMMAND) {
        // The low four bits are the system's own; minimise, maximise, restore and the task list
        // send the window to the tray, close and everything else behave as usual.
        auto cmd = static_cast<unsigned>(Message.WParam);
        // Minimise (F020), maximise (F030), restore (F120) and the task list (F130) have bit 0020
        // set and bit 0040 clear, so they pass both tests. Close (F060) has both bits and fails
        // the second; move (F010) lacks 0020 and fails the first.
        if ((cmd & 0xF020) == 0xF020 && (cmd & 0xF060) != 0xF060) {
            SetVisible(false);
            Message.Result = 0;
            return;
        }
    }
    TForm::WndProc(Message);
}

void TLVMAIN::FormCreate(TObject*) {
    OpenDialog->DecodePreview = [this](const std::string& Name, TBitmap& Bitmap) {
        return DecodePicture(Name, &Bitmap);
    };
    FForcedName.clear();
    LoadPlugIns();
    // Must come before the steps below: IsDir and IconBoot hold the design's state until the
    // user's settings are loaded. IsDirClick is then called by hand to act on the loaded value.
    LoadSettings();
    IsDirClick(this);
    StartWarmUp();
    StartCountdown();
    if (!IconBoot->GetChecked()) Show();
}

// The flag is left alone, so closing is never refused here. FormClose calls ShutDown() too, so a
// close that raises both events runs it twice, and it has to bear that.
void TLVMAIN::FormCloseQuery(TObject*, bool&) {
    ShutDown();
}

void TLVMAIN::FormClose(TObject*, TCloseAction&) {
    ShutDown();
}

// Brings back a window that WndProc hid or that FormCreate left hidden because of IconBoot.
void TLVMAIN::K1Click(TObject*) {
    Show();
}
