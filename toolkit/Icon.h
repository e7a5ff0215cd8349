#pragma once
// An icon graphic over an HICON it owns (Windows only).
#include <windows.h>

#include "toolkit/Graphics.h"

class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    HICON GetHandle() const { return FHandle; }
    // Takes the handle over (destroys the one held before) and raises OnChange.
    void SetHandle(HICON Value);
    // Loads an icon resource of the module at the system's large-icon size.
    void LoadFromResourceName(HINSTANCE Instance, const wchar_t* ResName);
    void Assign(TPersistent* Source) override;

    bool GetEmpty() override { return FHandle == nullptr; }
    int GetHeight() override;
    int GetWidth() override;
    // An icon's size is the picture's own; these raise EInvalidGraphic.
    void SetHeight(int Value) override;
    void SetWidth(int Value) override;
    // Icon files and clipboard blocks are not read or written by this program: these raise
    // EInvalidGraphic.
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    void LoadFromClipboardFormat(std::uint16_t AFormat, sys::TGlobalHandle AData,
                                 sys::TPaletteHandle APalette) override;
    void SaveToClipboardFormat(std::uint16_t& AFormat, sys::TGlobalHandle& AData,
                               sys::TPaletteHandle& APalette) override;
    // Draws the icon stretched to the rectangle.
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    std::string ClassName() const override { return "TIcon"; }

private:
    HICON FHandle = nullptr;
};
