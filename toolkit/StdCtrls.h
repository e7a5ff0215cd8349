#pragma once
// The standard controls (Windows only): labels, buttons, check boxes, radio buttons, edits, list
// boxes and group boxes.
#include "toolkit/Controls.h"

// With AutoSize (the default) the label takes the size of its text in its font whenever the
// text or the font changes, keeping its top left corner: a size set in a layout is the size the
// designer's font gave, and another font must not clip the text.
class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent* AOwner);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool V);
    void SetCaption(const std::string& V) override;
    void Loaded() override;
    std::string ClassName() const override { return "TLabel"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void FontChanged() override;

private:
    void AdjustBounds();
    bool FAutoSize = true;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    std::string ClassName() const override { return "TButton"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CNCommand(TMessage& Message) override;
};

// Setting Checked to a new value raises OnClick, as a user's click does.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool GetChecked() const;
    void SetChecked(bool V);
    std::string ClassName() const override { return "TCheckBox"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message) override;

private:
    bool FChecked = false;
};

// Becoming checked turns off the radio buttons of the same parent and raises OnClick; becoming
// unchecked raises nothing. A checked button is the group's tab stop.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool V);
    std::string ClassName() const override { return "TRadioButton"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message) override;

private:
    bool FChecked = false;
};

// A single-line edit. Text is UTF-8 (it is used as a file name).
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    std::string GetText() const;
    void SetText(const std::string& V);
    int GetSelStart() const;
    void SetSelStart(int V);
    int GetSelLength() const;
    void SetSelLength(int V);
    void SelectAll();
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    bool AutoSelect = true;
    TNotifyEvent OnChange;
    std::string ClassName() const override { return "TCustomEdit"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& Message) override;
    virtual void Change();

private:
    std::string FText;
    bool FReadOnly = false;
    bool FSettingUp = false;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TEdit"; }
};

class TListBox;

// The entries of a list box: the box's own window when it has one.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TListBox* Box) : FBox(Box) {}
    int Count() const override;
    std::string Strings(int Index) const override;
    TObject* Objects(int Index) const override;
    void SetString(int Index, const std::string& S) override;
    void SetObject(int Index, TObject* AObject) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;

private:
    TListBox* FBox;
};

// Entries are UTF-8 strings (file names). Several entries may be selected at once (MultiSelect);
// ItemIndex is then the focused entry.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    TStrings& Items() { return FItemsView; }
    const TStrings& Items() const { return FItemsView; }
    bool GetSelected(int Index) const;
    void SetSelected(int Index, bool V);
    int SelCount() const;
    int GetItemIndex() const;
    void SetItemIndex(int V);
    int GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(int V);
    // Moves with every change to the entries, so a reader can tell that its copy still holds.
    std::uint64_t ItemsVersion() const { return FItemsVersion; }
    bool MultiSelect = true;
    // Entries wider than the box scroll it sideways, as far as the widest one reaches.
    bool HorizontalScroll = false;
    std::string ClassName() const override { return "TListBox"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& Message) override;
    void FontChanged() override;

private:
    friend class TListBoxStrings;
    // The pixels Text takes in the box's font, with a margin; 0 without a window.
    int TextWidth(const std::string& Text);
    // The scrolled width: from every entry, or widened for one new entry.
    void FitExtent();
    void WidenExtent(const std::string& Text);
    int FExtent = 0;
    TStringList FItems;
    std::vector<bool> FSelected; // kept while there is no window
    int FItemIndex = -1;
    int FItemHeight = 13;
    std::uint64_t FItemsVersion = 1;
    TListBoxStrings FItemsView{this};
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    std::string ClassName() const override { return "TGroupBox"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override { FrameWndProc(Message); }
};

// A drop-down list to choose one of a few texts (UTF-8). Its height is the closed box's; the
// list opens below it with room for every item. Choosing an item raises OnChange; setting
// ItemIndex from the program raises nothing.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    const std::vector<std::string>& GetItems() const { return FItems; }
    // Replaces the items' texts, keeping the chosen index.
    void SetItems(const std::vector<std::string>& Items);
    int GetItemIndex() const;
    void SetItemIndex(int V);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TNotifyEvent OnChange;
    std::string ClassName() const override { return "TComboBox"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& Message) override;

private:
    int DropDownHeight(int Height) const;
    std::vector<std::string> FItems;
    int FItemIndex = -1;
};
