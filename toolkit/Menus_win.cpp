/*
 * Keeps a popup menu's items in a list and mirrors them in a Win32 menu, created on the first call
 * of Handle. From then on, a change to an item or to the list empties that menu and refills it
 * from the list. A choice comes back as a command number, which is looked up in the list to run
 * the item's Click.
 */
#include "toolkit/Menus.h"

#include <algorithm>

#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Text.h"

namespace {
// Starts above 0, the value TrackPopupMenuEx returns when nothing is chosen.
UINT NextCommand = 100;
} // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(NextCommand++) {}

TMenuItem::~TMenuItem() {
    if (FMenu) FMenu->Remove(this);
}

void TMenuItem::SetCaption(const std::string& V) {
    FCaption = V;
    Update();
}

void TMenuItem::SetChecked(bool V) {
    FChecked = V;
    Update();
}

void TMenuItem::SetEnabled(bool V) {
    FEnabled = V;
    Update();
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

void TMenuItem::Update() {
    // Before Handle has created the native menu there is nothing to refresh; it will be filled
    // from the fields as they are then.
    if (FMenu && FMenu->FHandle) FMenu->Rebuild();
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

TPopupMenu::~TPopupMenu() {
    // Items may outlive the menu; with the pointer left set, their destructors would call Remove
    // on a destroyed object.
    for (TMenuItem* item : FItems) item->FMenu = nullptr;
    if (FHandle) DestroyMenu(FHandle);
}

void TPopupMenu::Add(TMenuItem* Item) {
    // An item sits in one menu at a time; adding it again to the same menu moves it to the end.
    if (Item->FMenu) Item->FMenu->Remove(Item);
    FItems.push_back(Item);
    Item->FMenu = this;
    if (FHandle) Rebuild();
}

void TPopupMenu::Remove(TMenuItem* Item) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
    Item->FMenu = nullptr;
    if (FHandle) Rebuild();
}

HMENU TPopupMenu::Handle() {
    if (!FHandle) {
        FHandle = CreatePopupMenu();
        if (!FHandle) throw EOutOfResources("Cannot create a menu");
        Rebuild();
    }
    return FHandle;
}

void TPopupMenu::Rebuild() {
    while (GetMenuItemCount(FHandle) > 0) DeleteMenu(FHandle, 0, MF_BYPOSITION);
    for (TMenuItem* item : FItems) {
        std::wstring text = Utf8ToWide(item->FCaption);
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
        // A caption of "-" is a separator line.
        if (item->FCaption == "-") {
            // This mask leaves out text and state, so the values set for them below are ignored
            // for a separator.
            mi.fMask = MIIM_ID | MIIM_FTYPE;
            mi.fType = MFT_SEPARATOR;
        }
        mi.wID = item->FCommand;
        mi.dwTypeData = text.data();
        mi.fState = (item->FChecked ? MFS_CHECKED : 0u) | (item->FEnabled ? 0u : MFS_DISABLED);
        InsertMenuItemW(FHandle, static_cast<UINT>(GetMenuItemCount(FHandle)), TRUE, &mi);
    }
}

bool TPopupMenu::DispatchCommand(UINT Command) {
    for (TMenuItem* item : FItems)
        if (item->FCommand == Command) {
            item->Click();
            return true;
        }
    return false;
}

void TPopupMenu::Popup(int X, int Y) {
    // Runs before the menu is shown, so items the handler changes appear already updated.
    if (OnPopup) OnPopup(this);
    HWND owner = Window ? Window : Application->Handle();
    UINT cmd = static_cast<UINT>(TrackPopupMenuEx(
        Handle(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, X, Y, owner, nullptr));
    // The menu closes properly only when its owner gets a message after it.
    PostMessageW(owner, WM_NULL, 0, 0);
    if (cmd) DispatchCommand(cmd);
}
