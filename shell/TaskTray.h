#pragma once
// The tray icon component. The identifier bookkeeping shared by all tray icons of the process,
// the filling of the icon's shell record and the routing of the shell's mouse messages need no
// window and are declared first; the component itself (Windows only) follows.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/Classes.h"

// One entry per live tray component, in the order of creation: the component's identifier in
// decimal and the component. Lookups return the first entry with the text asked for.
class TTrayIconList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int Index) const { return FItems.at(Index).first; }
    TObject* Objects(int Index) const { return FItems.at(Index).second; }
    void SetString(int Index, std::string S) { FItems.at(Index).first = std::move(S); }
    void Add(std::string S, TObject* Object) { FItems.emplace_back(std::move(S), Object); }
    void Delete(int Index) { FItems.erase(FItems.begin() + Index); }
    // -1 when no entry has this text.
    int IndexOf(const std::string& S) const;
    int IndexOfObject(const TObject* Object) const;

private:
    std::vector<std::pair<std::string, TObject*>> FItems;
};

TTrayIconList& TrayIcons();

// True while a callback message is being handled; further ones are dropped meanwhile.
bool InNotify();

// The identifier of a new component: one more than the entry that stands last, 1 for the first.
// An identifier some live component already holds (after IconID was changed) is skipped, so two
// components never share one; past the largest integer the lowest free identifier is taken.
int NewIconID(const TTrayIconList& List);

// The part of the shell's icon record that changes on every update.
inline constexpr unsigned TrayTipSize = 64; // szTip, zero byte included
inline constexpr std::uint32_t NIF_MESSAGE_FLAG = 1, NIF_ICON_FLAG = 2, NIF_TIP_FLAG = 4;
inline constexpr unsigned WM_TRAYNOTIFY = 0x0466;

struct TTrayIconFields {
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    char szTip[TrayTipSize] = {};
};

// At most 63 bytes of Tip followed by a zero byte; a Shift-JIS double-byte character that would
// not fit whole is left out rather than split.
void CopyTrayTip(const std::string& Tip, char (&szTip)[TrayTipSize]);
TTrayIconFields TrayIconFields(int IconID, const std::string& TipString);

// What a mouse message of the shell's callback turns into. Button and Shift use the toolkit's
// values (mbLeft 0, mbRight 1, mbMiddle 2; ssLeft 8, ssRight 16, ssMiddle 32).
enum class TTrayMouseKind { None, Move, Down, Up, DblClick };
struct TTrayMouseAction {
    TTrayMouseKind Kind = TTrayMouseKind::None;
    int Button = 0;
    unsigned Shift = 0;
};
TTrayMouseAction TrayMouseAction(std::uintptr_t LParam);

// Routes one callback message: finds the component whose identifier is WParam and hands it the
// action of LParam, with InNotify set around the call (and cleared when an error passes through).
// Returns false when the message was dropped: no such component, re-entry, or an ignored message.
using TTrayDispatch = std::function<void(TObject* Component, const TTrayMouseAction& Action)>;
bool DispatchTrayNotify(std::uintptr_t WParam, std::uintptr_t LParam, const TTrayDispatch& Call);

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "shell/ShellNotify_win.h"
#include "toolkit/Controls.h"
#include "toolkit/Icon.h"
#include "toolkit/Menus.h"

using TButtonDblClick = std::function<void(TObject* Seft, TMouseButton Button)>;

// The hidden window shared by all tray components: it receives the shell's callback message and
// hands it to the component that owns the icon.
class TNotifyWindow : public TWinControl {
public:
    explicit TNotifyWindow(TComponent* AOwner);
    ~TNotifyWindow() override;
    std::string ClassName() const override { return "TNotifyWindow"; }

protected:
    void WndProc(TMessage& Message) override;
    void WMNotifyIcon(TMessage& Message);
};

// The shared window, null until a tray component first needs it and after it is destroyed.
TNotifyWindow* NotifyWindow();

// One icon in the notification area. TipString is an ANSI string. Shell: where the icon's
// changes and balloons go.
class TTaskTray : public TComponent {
public:
    explicit TTaskTray(TComponent* AOwner, shell::TShellNotify& Shell = shell::SystemShellNotify());
    ~TTaskTray() override;
    std::string ClassName() const override { return "TTaskTray"; }

    TPopupMenu* GetPopupMenuL() const { return FPopupMenuL; }
    void SetPopupMenuL(TPopupMenu* Value);
    TPopupMenu* GetPopupMenuR() const { return FPopupMenuR; }
    void SetPopupMenuR(TPopupMenu* Value);
    const std::string& GetTipString() const { return FTipString; }
    void SetTipString(const std::string& Value);
    // The tip in any script (UTF-8, at most 127 characters shown), sent after TipString in a wide
    // record that names the same icon; empty leaves the ANSI tip alone.
    const std::string& GetWideTip() const { return FWideTip; }
    void SetWideTip(const std::string& Value);
    TIcon* GetIcon() const { return FIcon.get(); }
    // Copies Value's picture; null clears the picture and takes the icon out of the tray.
    void SetIcon(TIcon* Value);
    int GetIconID() const { return FIconID; }
    void SetIconID(int Value);
    bool GetRegistered() const { return FRegistered; }
    void SetRegistered(bool Value);
    bool GetAdded() const { return FAdded; }
    const NOTIFYICONDATAA& GetIconData() const { return *FIconData; }

    TButtonDblClick OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    virtual void RemoveIcon();
    virtual void UpdateIcon();
    virtual void DblClick(TMouseButton Button);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The shell's task bar was created again (Explorer restarted): a wanted icon is added anew
    // with its tip and identifier. The shell's "TaskbarCreated" broadcast calls this.
    void TaskbarCreated();

    // A balloon beside the shown icon with Title and Text (UTF-8); false when the icon is not
    // shown or the shell refuses it. Raises nothing.
    bool ShowBalloon(const std::string& Title, const std::string& Text);

private:
    void IconChanged(TObject* Sender);
    bool Notify(DWORD Message);

    shell::TShellNotify& FShell;

    TPopupMenu* FPopupMenuL = nullptr;
    TPopupMenu* FPopupMenuR = nullptr;
    std::string FTipString;
    std::string FWideTip;
    std::unique_ptr<TIcon> FIcon;
    int FIconID = 1;
    std::unique_ptr<NOTIFYICONDATAA> FIconData;
    bool FRegistered = false;
    bool FAdded = false;
};
#endif
