#include "app/Main.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/Instance.h"

TLVMAIN* LVMAIN = nullptr;

TFont MainFont() {
    TFont f;
    f.Name = "ＭＳ Ｐゴシック";
    f.Height = -12;
    f.Charset = SHIFTJIS_CHARSET;
    return f;
}

namespace {

template <class T>
T* Make(TLVMAIN* Form, TWinControl* Parent, const char* Name, TBounds Bounds,
        const std::string& Caption = {}) {
    return MakeControl<T>(Form, {Parent, Name, Bounds, Caption});
}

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
    else if (FindResourceA(GetModuleHandleW(nullptr), "MAINICON", RT_GROUP_ICON))
        icon->LoadFromResourceName(GetModuleHandleW(nullptr), L"MAINICON");
    return icon;
}

TLabel* TitleLabel(TLabel* Label, int Height, bool Black) {
    TFont f = MainFont();
    f.Height = Height;
    f.Bold = true;
    if (Black) f.Color = clBlack;
    Label->SetFont(f);
    return Label;
}

} // namespace

TLVMAIN::TLVMAIN(TComponent* AOwner) : TForm(AOwner) {
    LVMAIN = this;
    Name = "LVMAIN";
    ComponentState |= csLoading;
    SetCaption("Lorvandel");
    BorderStyle = bsSingle;
    Position = poScreenCenter;
    Color = clBtnFace;
    SetFont(MainFont());
    SetClientSize(569, 344);

    PageControl = Make<TPageControl>(this, this, "PageControl", {8, 0, 553, 337});

    // The basic settings.
    TabSheet1 = Make<TTabSheet>(this, PageControl, "TabSheet1", {}, "基本設定");
    TWinControl* p = TabSheet1;
    Label1 = Make<TLabel>(this, p, "Label1", {16, 24, 48, 12}, "変更周期");
    IntTime = Make<TNumEdit>(this, p, "IntTime", {80, 18, 121, 20});
    UpDown = Make<TUpDown>(this, p, "UpDown", {201, 18, 15, 20});
    Label2 = Make<TLabel>(this, p, "Label2", {224, 22, 12, 12}, "分");
    CBTN = Make<TButton>(this, p, "CBTN", {352, 8, 83, 25}, "タイマーリセット");
    Button3 = Make<TButton>(this, p, "Button3", {448, 8, 83, 25}, "今すぐ張り替え");
    Stopping = Make<TButton>(this, p, "Stopping", {352, 40, 81, 25}, "一時停止");
    Label3 = Make<TLabel>(this, p, "Label3", {24, 56, 114, 12}, "次の張り替えまで あと");
    Label4 = Make<TLabel>(this, p, "Label4", {144, 56, 33, 12}, "Label4");
    RadioGroup = Make<TRadioGroup>(this, p, "RadioGroup", {8, 88, 521, 89}, "ファイルの選択方式");
    RRandom = Make<TRadioButton>(this, p, "RRandom", {16, 104, 113, 17}, "ランダム");
    RDOWN = Make<TRadioButton>(this, p, "RDOWN", {16, 120, 113, 17}, "降順");
    RUP = Make<TRadioButton>(this, p, "RUP", {16, 136, 113, 17}, "昇順");
    RRandom2 = Make<TRadioButton>(this, p, "RRandom2", {16, 152, 281, 17},
                                  "ランダム（１巡するまでおなじ物は選択されません）");
    more256 = Make<TCheckBox>(this, p, "more256", {16, 208, 241, 17},
                              "256色より多色の場合に 256色に減色する");
    ForceSize = Make<TCheckBox>(this, p, "ForceSize", {16, 234, 81, 17}, "サイズ矯正");
    FWidth = Make<TNumEdit>(this, p, "FWidth", {104, 232, 41, 20});
    UpDown2 = Make<TUpDown>(this, p, "UpDown2", {145, 232, 15, 20});
    Label6 = Make<TLabel>(this, p, "Label6", {168, 234, 6, 12}, "x");
    FHeight = Make<TNumEdit>(this, p, "FHeight", {184, 232, 41, 20});
    UpDown3 = Make<TUpDown>(this, p, "UpDown3", {225, 232, 15, 20});
    Button2 = Make<TButton>(this, p, "Button2", {256, 230, 65, 25}, "画面サイズ");
    Button4 = Make<TButton>(this, p, "Button4", {328, 230, 65, 25}, "画面に４枚");
    IconBoot = Make<TCheckBox>(this, p, "IconBoot", {16, 256, 129, 17}, "起動時にアイコン化");

    // The files.
    TabSheet2 = Make<TTabSheet>(this, PageControl, "TabSheet2", {}, "ファイル");
    p = TabSheet2;
    IsDir = Make<TCheckBox>(this, p, "IsDir", {8, 8, 137, 17}, "ディレクトリで指定する");
    SelectDir = Make<TButton>(this, p, "SelectDir", {464, 2, 75, 25}, "↓参照(&S)");
    DirName = Make<TEdit>(this, p, "DirName", {8, 32, 529, 20});
    Label5 = Make<TLabel>(this, p, "Label5", {8, 72, 69, 12}, "ファイルリスト");
    ListBox = Make<TListBox>(this, p, "ListBox", {0, 88, 369, 185});
    ADDBTN = Make<TButton>(this, p, "ADDBTN", {112, 280, 75, 25}, "追加");
    DELBTN = Make<TButton>(this, p, "DELBTN", {200, 280, 75, 25}, "削除");
    GroupBox1 = Make<TGroupBox>(this, p, "GroupBox1", {376, 96, 161, 121}, "Preview");
    LMImage = Make<TImage>(this, GroupBox1, "LMImage", {8, 16, 145, 97});
    Label13 =
        Make<TLabel>(this, p, "Label13", {376, 224, 166, 12}, "ファイル名をダブルクリックすると");
    Label14 =
        Make<TLabel>(this, p, "Label14", {376, 240, 168, 12}, "すぐに壁紙にすることが出来ます");

    // About.
    TabSheet3 = Make<TTabSheet>(this, PageControl, "TabSheet3", {}, "Lorvandelについて");
    p = TabSheet3;
    Bevel1 = Make<TBevel>(this, p, "Bevel1", {24, 24, 33, 33});
    IconMark = Make<TImage>(this, p, "IconMark", {24, 24, 33, 33});
    Label7 = TitleLabel(Make<TLabel>(this, p, "Label7", {80, 24, 162, 37}, "Lorvandel"), -37, true);
    Label8 = TitleLabel(
        Make<TLabel>(this, p, "Label8", {24, 80, 167, 15}, "Lorvandel version 1.11"), -15, false);
    Label9 = Make<TLabel>(this, p, "Label9", {24, 104, 225, 12}, "Programmed by Varnholt Software");
    Label10 =
        Make<TLabel>(this, p, "Label10", {24, 120, 227, 12}, "Icon designed by Varnholt Software");
    Label11 = Make<TLabel>(this, p, "Label11", {24, 152, 99, 12}, "Support web-page :");
    Label12 = Make<TLabel>(this, p, "Label12", {48, 168, 168, 12}, "http://lorvandel.example.org/");

    // Without windows of their own on the pages.
    Lst = Make<TListBox>(this, this, "Lst", {176, 368, 17, 17});
    Timer = new TTimer(this);
    Timer->Name = "Timer";
    PopupMenu = new TPopupMenu(this);
    PopupMenu->Name = "PopupMenu";
    NextWall = MakeItem(this, PopupMenu, "NextWall", "今すぐ張り替え", "壁紙を今すぐ張り替えます");
    K1 = MakeItem(this, PopupMenu, "K1", "設定メニュー", "設定メニューを呼び出します");
    ActionF = MakeItem(this, PopupMenu, "ActionF", "動作一時停止", "一時的に動作を停止させます");
    OpenDialog = new TOpenDialog(this);
    OpenDialog->Name = "OpenDialog";
    BrowseDialog = new TBrowseDialog(this);
    BrowseDialog->Name = "BrowseDialog";
    SusiePlugIn = new TSusiePlugIn(this);
    SusiePlugIn->Name = "SusiePlugIn";
    SusiePlugIn->ComponentState |= csLoading;
    TaskTray = new TTaskTray(this);
    TaskTray->Name = "TaskTray";
    TaskTray->ComponentState |= csLoading;

    // Settings beyond place and caption.
    UpDown->SetMin(1);
    UpDown->SetMax(32767);
    UpDown->SetPosition(10);
    UpDown->SetAssociate(IntTime);
    UpDown2->SetMin(1);
    UpDown2->SetMax(32767);
    UpDown2->SetPosition(1);
    UpDown2->SetAssociate(FWidth);
    UpDown3->SetMin(0);
    UpDown3->SetMax(32767);
    UpDown3->SetPosition(0);
    UpDown3->SetAssociate(FHeight);
    RRandom->SetChecked(true); // before any handler is wired: the designed state raises nothing
    ListBox->SetItemHeight(12);
    ListBox->MultiSelect = true;
    Lst->SetItemHeight(12);
    Lst->SetVisible(false);
    LMImage->SetStretch(true);
    std::unique_ptr<TIcon> icon = ProgramIcon();
    if (!icon->GetEmpty()) {
        auto mark = std::make_unique<TIcon>();
        mark->Assign(icon.get());
        IconMark->SetGraphic(std::move(mark));
    }
    Timer->SetEnabled(false);
    Timer->SetInterval(1000);
    OpenDialog->Filter = "ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)|*.bmp";
    OpenDialog->Options = ofHideReadOnly | ofAllowMultiSelect;
    PageControl->SetActivePage(TabSheet2);
    SusiePlugIn->CustomCode = 0;
    SusiePlugIn->AutoSusie = SpiFalse;
    TaskTray->SetPopupMenuR(PopupMenu);
    TaskTray->SetTipString("Lorvandel");
    TaskTray->SetIcon(icon.get());
    TaskTray->SetIconID(1);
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

    EndLoading();
}

TLVMAIN::~TLVMAIN() {
    if (LVMAIN == this) LVMAIN = nullptr;
}

void TLVMAIN::WndProc(TMessage& Message) {
    if (lv::HandleInstanceMessage(*this, Message)) return;
    if (Message.Msg == WM_SYSCOMMAND) {
        // The low four bits are the system's own; minimise, maximise, restore and the task list
        // send the window to the tray, close and everything else behave as usual.
        auto cmd = static_cast<unsigned>(Message.WParam);
        if ((cmd & 0xF020) == 0xF020 && (cmd & 0xF060) != 0xF060) {
            SetVisible(false);
            Message.Result = 0;
            return;
        }
    }
    TForm::WndProc(Message);
}

void TLVMAIN::FormCreate(TObject*) {
    FForcedName.clear();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    LoadPlugIns();
    LoadSettings();
    IsDirClick(this);
    CBTNClick(this);
    TimerTimer(this);
    Timer->SetEnabled(!ActionF->GetChecked());
    Stopping->SetCaption(Timer->GetEnabled() ? "一時停止" : "動作再開");
    if (!IconBoot->GetChecked()) Show();
}

void TLVMAIN::FormCloseQuery(TObject*, bool&) {
    ShutDown();
}

void TLVMAIN::FormClose(TObject*, TCloseAction&) {
    ShutDown();
}

void TLVMAIN::K1Click(TObject*) {
    Show();
}
