#pragma once
// Popup menus and their items (Windows only).
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/Controls.h"

class TPopupMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    const std::string& GetCaption() const { return FCaption; } // UTF-8
    void SetCaption(const std::string& V); // "-" makes the item a separator line
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool V); // raises nothing
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool V);
    std::string Hint;
    TNotifyEvent OnClick;
    UINT Command() const { return FCommand; }
    TPopupMenu* Menu() const { return FMenu; }
    // Raises OnClick.
    virtual void Click();
    std::string ClassName() const override { return "TMenuItem"; }

private:
    friend class TPopupMenu;
    void Update();
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    UINT FCommand;
    TPopupMenu* FMenu = nullptr;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int i) const { return FItems[static_cast<size_t>(i)]; }
    HMENU Handle();
    // Shows the menu at the screen point and runs the chosen item's Click.
    virtual void Popup(int X, int Y);
    // Runs the Click of the item with this command number; false when no item has it.
    bool DispatchCommand(UINT Command);
    // The window that owns the menu while it is shown (default: the application's window).
    HWND Window = nullptr;
    TNotifyEvent OnPopup;
    std::string ClassName() const override { return "TPopupMenu"; }

private:
    friend class TMenuItem;
    void Rebuild();
    HMENU FHandle = nullptr;
    std::vector<TMenuItem*> FItems;
};
