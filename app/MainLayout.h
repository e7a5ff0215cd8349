#pragma once
// The main window's controls as data (Windows only): on which page each sits, its class, name,
// place, caption and settings. The window makes its controls from these rows in this order,
// which is also their tab order; the window tests read the same rows. A new page is a run of
// rows, and scaling the window scales the bounds and font heights here.
#include <span>

#include "toolkit/Controls.h"

class TLVMAIN;

// What a control needs beyond its place and caption; zero and false leave the class's own.
struct TControlSettings {
    int Min = 0, Max = 0, Position = 0; // up-down: range and position
    const char* Buddy = nullptr;        // up-down: the field whose number it drives
    bool Checked = false;               // radio button, check box: set as designed
    int ItemHeight = 0;                 // list box
    bool MultiSelect = false;           // list box: several entries selectable at once
    bool HorizontalScroll = false;      // list box: scrolls sideways to its widest entry
    bool Hidden = false;
    bool Stretch = false; // image: the picture fills the control
    int FontHeight = 0;   // non-zero: the window's font face at this height
    bool Bold = false;
    bool Black = false;
};

struct TLayoutRow {
    const char* Page; // the parent's name (a page, a group, the page control); null: the window
    // Makes the control of the row's class, owned by the window, and sets the window's field.
    TControl* (*Class)(TLVMAIN& Form);
    const char* Name;
    TBounds Bounds;
    const char* Caption;
    TControlSettings Settings = {};
};

std::span<const TLayoutRow> MainLayout();
