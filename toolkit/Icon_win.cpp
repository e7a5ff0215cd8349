/*
 * Keeps one icon handle, which the object owns and destroys. Loading from a resource and assigning
 * both end in SetHandle, the one place where the handle is replaced and listeners are told. Width
 * and height are not stored but asked of the system at each call, and are 0 without an icon.
 * Resizing, streams and clipboard blocks are refused with an exception.
 */
#include "toolkit/Icon.h"

#include "toolkit/Bitmap.h"
#include "toolkit/GdiOwners_win.h"
#include "toolkit/SysUtils.h"

namespace {

SIZE IconSize(HICON Icon) {
    SIZE s{0, 0};
    ICONINFO info;
    if (!Icon || !GetIconInfo(Icon, &info)) return s;
    // The system made both bitmaps for us.
    const TGdiBitmap color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm;
    // The colour bitmap has the icon's true size; without one, a 32 x 64 mask means a 32 x 32
    // icon.
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) {
        s = {bm.bmWidth, bm.bmHeight};
    } else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof bm, &bm)) {
        // A monochrome icon's mask holds the AND and XOR halves one above the other.
        s = {bm.bmWidth, bm.bmHeight / 2};
    }
    return s;
}

} // namespace

TIcon::~TIcon() {
    if (FHandle) DestroyIcon(FHandle);
}

void TIcon::SetHandle(HICON Value) {
    // Setting the handle already held must not destroy it, and changes nothing to report.
    if (Value == FHandle) return;
    if (FHandle) DestroyIcon(FHandle);
    FHandle = Value;
    Changed(this);
}

void TIcon::LoadFromResourceName(HINSTANCE Instance, const wchar_t* ResName) {
    auto icon = static_cast<HICON>(LoadImageW(Instance, ResName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    // Thrown before SetHandle, so a failed load keeps the previous icon.
    if (!icon) throw EInvalidGraphic("Resource not found");
    SetHandle(icon);
}

void TIcon::Assign(TPersistent* Source) {
    if (auto* other = dynamic_cast<TIcon*>(Source)) {
        // Each object destroys its own handle, so the icon is copied, not shared. An empty source,
        // or a failed copy, leaves this one empty.
        if (other != this) SetHandle(other->FHandle ? CopyIcon(other->FHandle) : nullptr);
        return;
    }
    TGraphic::Assign(Source);
}

int TIcon::GetHeight() {
    return IconSize(FHandle).cy;
}

int TIcon::GetWidth() {
    return IconSize(FHandle).cx;
}

void TIcon::SetHeight(int) {
    throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIcon::SetWidth(int) {
    throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIcon::LoadFromStream(TStream&) {
    throw EInvalidGraphic("Icon files are not supported");
}

void TIcon::SaveToStream(TStream&) {
    throw EInvalidGraphic("Icon files are not supported");
}

void TIcon::LoadFromClipboardFormat(std::uint16_t, sys::TGlobalHandle, sys::TPaletteHandle) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TIcon::SaveToClipboardFormat(std::uint16_t&, sys::TGlobalHandle&, sys::TPaletteHandle&) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!FHandle || !ACanvas) return;
    DrawIconEx(ACanvas->GetHandle(), Rect.Left, Rect.Top, FHandle, Rect.Right - Rect.Left,
               Rect.Bottom - Rect.Top, 0, nullptr, DI_NORMAL);
}
