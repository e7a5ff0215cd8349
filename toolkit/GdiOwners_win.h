#pragma once
// Scoped owners for GDI: objects and device contexts that are freed, and device-context state
// (selected objects, palettes, stretch modes) that is put back, when the scope ends - also when
// it ends by an exception. Owners move; the scoped selections neither move nor copy.
#include <windows.h>

#include <utility>

// A GDI object (bitmap, brush, font, palette) deleted with DeleteObject.
template <class T> class TGdiObject {
public:
    TGdiObject() = default;
    explicit TGdiObject(T Handle) : FHandle(Handle) {}
    ~TGdiObject() { Reset(); }
    TGdiObject(TGdiObject&& Other) noexcept : FHandle(std::exchange(Other.FHandle, nullptr)) {}
    TGdiObject& operator=(TGdiObject&& Other) noexcept {
        if (this != &Other) Reset(std::exchange(Other.FHandle, nullptr));
        return *this;
    }
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    T Get() const { return FHandle; }
    // Reads as the bare handle wherever GDI takes one.
    operator T() const { return FHandle; }
    // Hands the object to a new owner.
    T Release() { return std::exchange(FHandle, nullptr); }
    // Deletes the object held, unless it is the one that takes its place.
    void Reset(T Handle = nullptr) {
        if (FHandle && FHandle != Handle) DeleteObject(FHandle);
        FHandle = Handle;
    }

private:
    T FHandle = nullptr;
};

using TGdiBitmap = TGdiObject<HBITMAP>;
using TGdiBrush = TGdiObject<HBRUSH>;
using TGdiFont = TGdiObject<HFONT>;
using TGdiPalette = TGdiObject<HPALETTE>;

// A memory device context deleted with DeleteDC.
class TMemoryDC {
public:
    TMemoryDC() = default;
    // Compatible with Other; with the screen when Other is null. Check the result with Get().
    explicit TMemoryDC(HDC Other) : FDC(CreateCompatibleDC(Other)) {}
    ~TMemoryDC() { Reset(); }
    TMemoryDC(TMemoryDC&& Other) noexcept : FDC(std::exchange(Other.FDC, nullptr)) {}
    TMemoryDC& operator=(TMemoryDC&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FDC = std::exchange(Other.FDC, nullptr);
        }
        return *this;
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;

    HDC Get() const { return FDC; }
    void Reset() {
        if (FDC) DeleteDC(std::exchange(FDC, nullptr));
    }

private:
    HDC FDC = nullptr;
};

// A window's device context (the screen's for a null window), given back with ReleaseDC.
class TWindowDC {
public:
    explicit TWindowDC(HWND Window = nullptr) : FWindow(Window), FDC(GetDC(Window)) {}
    ~TWindowDC() {
        if (FDC) ReleaseDC(FWindow, FDC);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Get() const { return FDC; }

private:
    HWND FWindow;
    HDC FDC;
};

// Selects an object into a device context and selects the previous one back. A null object
// selects nothing.
class TSelectObject {
public:
    TSelectObject(HDC DC, HGDIOBJ Object)
        : FDC(DC), FOld(Object ? SelectObject(DC, Object) : nullptr) {}
    ~TSelectObject() {
        if (FOld) SelectObject(FDC, FOld);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// Selects a palette into a device context as a background palette and realises it; selects the
// previous palette back. A null palette selects nothing.
class TSelectPalette {
public:
    TSelectPalette(HDC DC, HPALETTE Palette) : FDC(DC) {
        if (!Palette) return;
        FOld = SelectPalette(DC, Palette, TRUE);
        RealizePalette(DC);
    }
    ~TSelectPalette() {
        if (FOld) SelectPalette(FDC, FOld, TRUE);
    }
    TSelectPalette(const TSelectPalette&) = delete;
    TSelectPalette& operator=(const TSelectPalette&) = delete;

private:
    HDC FDC;
    HPALETTE FOld = nullptr;
};

// Sets a device context's stretch mode and puts the previous one back.
class TStretchMode {
public:
    TStretchMode(HDC DC, int Mode) : FDC(DC), FOld(SetStretchBltMode(DC, Mode)) {}
    ~TStretchMode() {
        if (FOld) SetStretchBltMode(FDC, FOld);
    }
    TStretchMode(const TStretchMode&) = delete;
    TStretchMode& operator=(const TStretchMode&) = delete;

private:
    HDC FDC;
    int FOld;
};
