#pragma once
// The common controls (Windows only): page control with its pages, the up-down and the hotkey
// field.
#include <cstdint>
#include <vector>

#include "toolkit/Controls.h"

class TPageControl;

// One page; its Caption is the tab's text. Made a child of a page control, it becomes its page.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    TPageControl* PageControl() const;
    int PageIndex() const;
    void SetCaption(const std::string& V) override;
    std::string ClassName() const override { return "TTabSheet"; }

protected:
    void CreateParams(TCreateParams& Params) override;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int i) const { return FPages[static_cast<size_t>(i)]; }
    TTabSheet* GetActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* Page);
    TNotifyEvent OnChange;
    std::string ClassName() const override { return "TPageControl"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNNotify(TMessage& Message) override;
    void InsertControl(TControl* AControl) override;
    void RemoveControl(TControl* AControl) override;
    void WndProc(TMessage& Message) override;

private:
    friend class TTabSheet;
    void PlacePages();
    void ShowActive();
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
};

// An up-down; Associate is its buddy, whose text shows the position. The position is a signed
// 16-bit number: a value outside -32768..32767 keeps its low 16 bits.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    TWinControl* GetAssociate() const { return FAssociate; }
    void SetAssociate(TWinControl* V);
    int GetMin() const { return FMin; }
    void SetMin(int V);
    int GetMax() const { return FMax; }
    void SetMax(int V);
    int GetPosition() const;
    void SetPosition(int V);
    bool Wrap = false;
    std::string ClassName() const override { return "TUpDown"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TWinControl* FAssociate = nullptr;
    int FMin = 0, FMax = 100;
    mutable int FPosition = 0;
};

// The system's hotkey control. Its value is the control's own: the key in the low byte and
// HOTKEYF_* flags in the high byte, 0 for none. A user's edit raises OnChange; SetValue raises
// nothing. A key typed without Ctrl, Alt or Shift becomes Ctrl+Alt with it: a plain letter
// held for the whole desktop would take that letter from every program.
class THotKey : public TWinControl {
public:
    explicit THotKey(TComponent* AOwner);
    std::uint16_t GetValue() const;
    void SetValue(std::uint16_t V);
    TNotifyEvent OnChange;
    std::string ClassName() const override { return "THotKey"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& Message) override;

private:
    mutable std::uint16_t FValue = 0;
};
