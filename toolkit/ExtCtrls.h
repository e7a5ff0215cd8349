#pragma once
// Frames, images and the window-message timer (Windows only).
#include <memory>

#include "toolkit/Controls.h"

class TBitmap;

// The frame and caption of a group of radio buttons; the buttons themselves are not its items.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);
    std::string ClassName() const override { return "TRadioGroup"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override { FrameWndProc(Message); }
};

// A sunken box.
class TBevel : public TWinControl {
public:
    explicit TBevel(TComponent* AOwner);
    std::string ClassName() const override { return "TBevel"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Paint(HDC DC) override;
};

// Shows one graphic, drawn at its own size from the top left or stretched to fit (Stretch).
class TImage : public TWinControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TGraphic* Graphic() const { return FGraphic.get(); }
    // Takes the graphic over and repaints.
    void SetGraphic(std::unique_ptr<TGraphic> G);
    // The bitmap held, made (empty) when the image holds none or holds another kind of graphic.
    TBitmap* Bitmap();
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool V);
    void Invalidate();
    std::string ClassName() const override { return "TImage"; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint(HDC DC) override;

private:
    std::unique_ptr<TGraphic> FGraphic;
    bool FStretch = false;
};

// A timer driven by WM_TIMER on a window of its own. It ticks only while Enabled, Interval > 0
// and OnTimer is set; changing any of them restarts the period.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool V);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned V);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent V);
    // Raises OnTimer (what a tick does).
    virtual void Timer();
    std::string ClassName() const override { return "TTimer"; }

private:
    void UpdateTimer();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    std::unique_ptr<TWinControl> FWindow;
};
