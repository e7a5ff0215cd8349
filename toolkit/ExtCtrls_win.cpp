/*
 * Implements the controls that draw themselves, a group frame, a sunken edge and a picture, and a
 * timer that ticks through a hidden window. Each control adjusts the base class's creation
 * parameters and keeps its drawing in Paint. The picture owns its graphic, whose change event
 * leads back to Invalidate and so to a repaint. The timer's setters all end in UpdateTimer, which
 * alone starts the system timer; ticks return through the window's WndProc to Timer.
 */
#include "toolkit/ExtCtrls.h"

#include "toolkit/Bitmap.h"
#include "toolkit/SysUtils.h"

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner) {
    FFrame = true;
}

void TRadioGroup::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"BUTTON";
    Params.Style |= BS_GROUPBOX;
}

void TRadioGroup::CreateWnd() {
    // At the bottom of the sibling order the group box does not cover the radio buttons lying
    // inside its frame.
    SetWindowPos(Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- TBevel ----

TBevel::TBevel(TComponent* AOwner) : TWinControl(AOwner) {}

void TBevel::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"TBevel";
    // Makes the system paint the siblings beneath first, so the edge lands on top of them.
    Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TBevel::WndProc(TMessage& Message) {
    // Only the edge is drawn: what lies beneath shows through.
    if (Message.Msg == WM_ERASEBKGND) {
        Message.Result = 1;
        return;
    }
    TWinControl::WndProc(Message);
}

void TBevel::Paint(HDC DC) {
    RECT r;
    GetClientRect(Handle(), &r);
    DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT);
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TWinControl(AOwner) {}

TImage::~TImage() = default;

void TImage::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WinClassName = L"TImage";
}

void TImage::SetGraphic(std::unique_ptr<TGraphic> G) {
    FGraphic = std::move(G);
    // The handler captures this image, so later changes to the graphic repaint it without another
    // SetGraphic.
    if (FGraphic) FGraphic->OnChange = [this](TObject*) { Invalidate(); };
    Invalidate();
}

// A graphic of another kind is destroyed here, so pointers from Graphic() go stale.
TBitmap* TImage::Bitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get());
    if (!bitmap) {
        auto made = std::make_unique<TBitmap>();
        bitmap = made.get();
        SetGraphic(std::move(made));
    }
    return bitmap;
}

void TImage::SetStretch(bool V) {
    FStretch = V;
    Invalidate();
}

void TImage::Invalidate() {
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

void TImage::Paint(HDC DC) {
    if (!FGraphic || FGraphic->GetEmpty()) return;
    TRect r{0, 0, FGraphic->GetWidth(), FGraphic->GetHeight()};
    if (FStretch) {
        RECT c;
        GetClientRect(Handle(), &c);
        // Stretching fills the client area and ignores proportions: a 100 x 50 graphic in a 200 x
        // 200 image is drawn 200 x 200.
        r = {0, 0, c.right, c.bottom};
    }
    TCanvas canvas;
    canvas.SetHandle(DC);
    canvas.StretchDraw(r, FGraphic.get());
    canvas.SetHandle(nullptr);
}

// ---- TTimer ----

namespace {

// The timer's own message-only window.
class TTimerWindow : public TWinControl {
public:
    explicit TTimerWindow(TTimer* Timer) : TWinControl(nullptr), FTimer(Timer) {}
    std::string ClassName() const override { return "TTimerWindow"; }

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        Params.Style = 0;
        Params.WndParent = HWND_MESSAGE;
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_TIMER) {
            FTimer->Timer();
            return;
        }
        TWinControl::WndProc(Message);
    }

private:
    TTimer* FTimer;
};

} // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    if (FWindow && FWindow->HandleAllocated()) KillTimer(FWindow->Handle(), 1);
}

void TTimer::SetEnabled(bool V) {
    if (V == FEnabled) return;
    FEnabled = V;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned V) {
    if (V == FInterval) return;
    FInterval = V;
    UpdateTimer();
}

// Has no equality test, unlike the other setters, so assigning even the same handler restarts the
// period.
void TTimer::SetOnTimer(TNotifyEvent V) {
    FOnTimer = std::move(V);
    UpdateTimer();
}

// Stops the old timer first, so a disabled, zero-interval or handlerless timer stays stopped.
void TTimer::UpdateTimer() {
    if (FWindow && FWindow->HandleAllocated()) KillTimer(FWindow->Handle(), 1);
    if (!FEnabled || FInterval == 0 || !FOnTimer) return;
    if (!FWindow) FWindow = std::make_unique<TTimerWindow>(this);
    if (!SetTimer(FWindow->Handle(), 1, FInterval, nullptr))
        throw EOutOfResources("Not enough timers available");
}

void TTimer::Timer() {
    // KillTimer leaves a WM_TIMER already queued, so a tick can still arrive after disabling; this
    // test drops it.
    if (FEnabled && FOnTimer) FOnTimer(this);
}
