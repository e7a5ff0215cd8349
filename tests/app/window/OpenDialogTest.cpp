// The main window's open dialog for pictures, driven on the real system dialog: its preview pane
// beside the file list shows the chosen file as the program decodes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include "PictureBytes.h"
#include "WindowTestSupport.h"
#include "app/Main.h"
#include "toolkit/Dialogs.h"

namespace {

// A bitmap file of Width x Height, 24 bits, red on the left half and blue on the right.
std::string RedBlueBitmap(int Width, int Height) {
    const int row = (Width * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int y = 0; y < Height; ++y) {
        std::string r;
        for (int x = 0; x < Width; ++x)
            r += x < Width / 2 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
        r.resize(static_cast<size_t>(row), '\0');
        pixels += r;
    }
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(pixels.size());
    return "BM" + le(size, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(Width, 4) + le(Height, 4) +
           le(1, 2) + le(24, 2) + le(0, 4) + le(static_cast<std::uint32_t>(pixels.size()), 4) +
           le(0, 16) + pixels;
}

HWND FindChild(HWND Parent, const std::function<bool(HWND)>& Match) {
    HWND found = nullptr;
    wt::ForEachChild(Parent, [&](HWND W) {
        if (!Match(W)) return true;
        found = W;
        return false;
    });
    return found;
}

std::wstring ClassOf(HWND W) {
    wchar_t buf[64] = {};
    GetClassNameW(W, buf, 64);
    return buf;
}

std::string TextOf(HWND W) {
    char buf[64] = {};
    GetWindowTextA(W, buf, sizeof buf);
    return buf;
}

// The open dialog of this thread, once it is shown.
HWND FileDialog() {
    HWND found = nullptr;
    wt::ForEachThreadWindow(GetCurrentThreadId(), [&](HWND W) {
        if (ClassOf(W) != L"#32770" || !IsWindowVisible(W)) return true;
        found = W;
        return false;
    });
    return found;
}

// What the pane showed after one file was chosen in the list.
struct Seen {
    std::string Stem;
    bool Picture = false;
    BITMAP Bitmap{};
    COLORREF Left = 0, Right = 0;
    // Its corner, and two pixels either side of its centre.
    COLORREF Corner = 0, CentreLeft = 0, CentreRight = 0;
    std::string SizeText;
};

struct Drive {
    std::vector<std::string> Stems; // the files to choose, one after the other
    std::vector<Seen> Seen;
    bool ReadOnlyHidden = false, MultiSelect = false, Found = false;
    size_t Step = 0;
};
Drive* GDrive = nullptr;

// Chooses the list entry whose name starts with Stem, as a click on it does.
bool Choose(HWND List, const std::string& Stem) {
    const int n = static_cast<int>(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0));
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(List, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    for (int i = 0; i < n; ++i) {
        wchar_t text[MAX_PATH] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        SendMessageW(List, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&item));
        std::wstring name = text;
        if (name.rfind(std::wstring(Stem.begin(), Stem.end()), 0) != 0) continue;
        LVITEMW select{};
        select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(List, LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&select));
        return true;
    }
    return false;
}

// The dialog's file list, and the preview pane (the picture's static control) beside it.
HWND ListOf(HWND Dialog) {
    return FindChild(Dialog, [](HWND W) { return ClassOf(W) == L"SysListView32"; });
}
HWND PaneOf(HWND Dialog) {
    return FindChild(Dialog, [](HWND W) {
        return ClassOf(W) == L"Static" && (GetWindowLongW(W, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
    });
}

void CALLBACK DriveStep(HWND, UINT, UINT_PTR Id, DWORD) {
    Drive& d = *GDrive;
    HWND dialog = FileDialog();
    if (!dialog) return;
    HWND list = ListOf(dialog), pane = PaneOf(dialog);
    if (!list || !pane || SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0) return;
    d.Found = true;
    if (d.Step == 0) {
        HWND readOnly = GetDlgItem(dialog, chx1);
        d.ReadOnlyHidden = !readOnly || !IsWindowVisible(readOnly);
        d.MultiSelect = !(GetWindowLongW(list, GWL_STYLE) & LVS_SINGLESEL);
    }
    // The pane as the previous choice left it.
    if (d.Step > 0) {
        Seen& s = d.Seen.back();
        auto bmp = reinterpret_cast<HBITMAP>(SendMessageW(pane, STM_GETIMAGE, IMAGE_BITMAP, 0));
        s.Picture = bmp && GetObjectW(bmp, sizeof s.Bitmap, &s.Bitmap);
        if (s.Picture) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, bmp);
            s.Left = GetPixel(dc, 0, s.Bitmap.bmHeight / 2);
            s.Right = GetPixel(dc, s.Bitmap.bmWidth - 1, s.Bitmap.bmHeight / 2);
            s.Corner = GetPixel(dc, 0, 0);
            s.CentreLeft = GetPixel(dc, s.Bitmap.bmWidth / 2 - 2, s.Bitmap.bmHeight / 2);
            s.CentreRight = GetPixel(dc, s.Bitmap.bmWidth / 2 + 2, s.Bitmap.bmHeight / 2);
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        s.SizeText = TextOf(GetWindow(pane, GW_HWNDNEXT));
    }
    if (d.Step < d.Stems.size()) {
        d.Seen.emplace_back();
        d.Seen.back().Stem = d.Stems[d.Step];
        if (!Choose(list, d.Stems[d.Step])) d.Seen.back().Stem += " (not in the list)";
        ++d.Step;
        return;
    }
    KillTimer(nullptr, Id);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST(OpenDialog, ThePreviewShowsTheChosenPictureScaledWithItsSize) {
    wt::HookErrorBox();
    wt::Errors().clear();
    wt::DeleteKey(wt::StoreKey);
    wt::DeleteKey(wt::ViewerKey);
    auto* form = new TLVMAIN(Application);

    const std::string folder = wt::ProgramFolder() + "preview";
    CreateDirectoryA(folder.c_str(), nullptr);
    auto make = [&](const std::string& Name, const std::string& Bytes) {
        HANDLE h = CreateFileA((folder + "\\" + Name).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, Bytes.data(), static_cast<DWORD>(Bytes.size()), &n, nullptr);
        CloseHandle(h);
    };
    make("wide.bmp", RedBlueBitmap(1000, 200)); // larger than the pane: scaled down
    make("small.bmp", RedBlueBitmap(8, 6));     // smaller: shown as it is
    make("broken.bmp", "BM not a bitmap at all");
    make("strange.zzz", "nothing decodes this");
    // A PNG declaring 20000 x 20000 in a few bytes: refused at once, shown as no picture.
    const picturebytes::Bytes bomb = picturebytes::PngWithData(20000, 20000, {0, 0, 0, 0});
    make("zbomb.png", std::string(bomb.begin(), bomb.end()));

    Drive d;
    d.Stems = {"wide", "broken", "small", "strange", "zbomb"};
    GDrive = &d;
    form->OpenDialog->InitialDir = folder;
    form->OpenDialog->Filter = "all|*.*";
    SetTimer(nullptr, 0, 200, &DriveStep);
    EXPECT_FALSE(form->OpenDialog->Execute());
    GDrive = nullptr;

    ASSERT_TRUE(d.Found) << "no dialog with a file list and a preview pane";
    EXPECT_TRUE(d.ReadOnlyHidden);
    EXPECT_TRUE(d.MultiSelect);
    ASSERT_EQ(d.Seen.size(), 5u);
    const Seen &wide = d.Seen[0], &broken = d.Seen[1], &small = d.Seen[2], &strange = d.Seen[3];
    EXPECT_EQ(wide.Stem, "wide");
    ASSERT_TRUE(wide.Picture);
    // The whole pane, the picture across its width, bands of the dialog's colour above and below.
    EXPECT_LT(wide.Bitmap.bmWidth, 1000);
    EXPECT_EQ(wide.Left, RGB(255, 0, 0));
    EXPECT_EQ(wide.Right, RGB(0, 0, 255));
    EXPECT_EQ(wide.Corner, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(wide.SizeText, "1000 x 200");

    EXPECT_EQ(broken.Stem, "broken");
    EXPECT_FALSE(broken.Picture);
    EXPECT_EQ(broken.SizeText, "");

    EXPECT_EQ(small.Stem, "small");
    ASSERT_TRUE(small.Picture);
    // As it is, in the middle of the pane.
    EXPECT_EQ(small.Bitmap.bmWidth, wide.Bitmap.bmWidth);
    EXPECT_EQ(small.Bitmap.bmHeight, wide.Bitmap.bmHeight);
    EXPECT_EQ(small.CentreLeft, RGB(255, 0, 0));
    EXPECT_EQ(small.CentreRight, RGB(0, 0, 255));
    EXPECT_EQ(small.Corner, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(small.Left, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(small.SizeText, "8 x 6");

    EXPECT_EQ(strange.Stem, "strange");
    EXPECT_FALSE(strange.Picture);
    EXPECT_EQ(strange.SizeText, "");

    EXPECT_EQ(d.Seen[4].Stem, "zbomb");
    EXPECT_FALSE(d.Seen[4].Picture);
    EXPECT_EQ(d.Seen[4].SizeText, "");

    // Neither the broken bitmap nor the unknown file came up as an error.
    EXPECT_TRUE(wt::Errors().empty()) << wt::Errors()[0];
    delete form;
    wt::DeleteKey(wt::StoreKey);
}

// Where the dialog, its file list, the pane and its size line stood, and what the pane showed.
struct Layout {
    bool Found = false;
    RECT Dialog{}, List{}, Pane{}, Size{}, Work{};
    COLORREF Corner = 0, Left = 0, Right = 0;
    std::string SizeText;
    int Step = 0;
};
Layout* GLayout = nullptr;

RECT ScreenRect(HWND W) {
    RECT r{};
    GetWindowRect(W, &r);
    return r;
}

void CALLBACK LayoutStep(HWND, UINT, UINT_PTR Id, DWORD) {
    Layout& l = *GLayout;
    HWND dialog = FileDialog();
    if (!dialog) return;
    HWND list = ListOf(dialog), pane = PaneOf(dialog);
    if (!list || !pane || SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0) return;
    if (l.Step++ == 0) {
        Choose(list, "wide");
        return;
    }
    l.Found = true;
    l.Dialog = ScreenRect(dialog), l.List = ScreenRect(list), l.Pane = ScreenRect(pane);
    HWND size = GetWindow(pane, GW_HWNDNEXT);
    l.Size = ScreenRect(size);
    l.SizeText = TextOf(size);
    MONITORINFO m{};
    m.cbSize = sizeof m;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &m);
    l.Work = m.rcWork;
    // The pane as the screen shows it, inside its edge.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT c;
    GetClientRect(pane, &c);
    POINT o{0, 0};
    ClientToScreen(pane, &o);
    HDC screen = GetDC(nullptr);
    l.Corner = GetPixel(screen, o.x + 1, o.y + 1);
    l.Left = GetPixel(screen, o.x + 1, o.y + c.bottom / 2);
    l.Right = GetPixel(screen, o.x + c.right - 2, o.y + c.bottom / 2);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // With LORVANDEL_SCREENSHOT_DIR set (a Windows path), the dialog as rendered, for the
    // documentation.
    if (const char* dir = std::getenv("LORVANDEL_SCREENSHOT_DIR"))
        wt::SaveWindowShot(dialog,
                           std::string(dir) + "\\open-dialog-" + std::to_string(dpi) + ".bmp");
    KillTimer(nullptr, Id);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

bool Inside(const RECT& Inner, const RECT& Outer) {
    return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
           Inner.bottom <= Outer.bottom;
}

std::string Text(const RECT& R) {
    return "(" + std::to_string(R.left) + "," + std::to_string(R.top) + ")-(" +
           std::to_string(R.right) + "," + std::to_string(R.bottom) + ")";
}

// Run at 96 DPI and, by the DPI-144 runner, at 144: the dialog opened from a window in the
// screen's bottom-right corner stays on the screen, the pane and its size line stand beside the
// file list, and the bands around the picture are the dialog's colour.
TEST(OpenDialog, ThePaneAndItsSizeLineStandBesideTheListOnTheScreen) {
    wt::HookErrorBox();
    wt::Errors().clear();
    wt::DeleteKey(wt::StoreKey);
    wt::DeleteKey(wt::ViewerKey);
    auto* form = new TLVMAIN(Application);
    const std::string folder = wt::ProgramFolder() + "layout";
    CreateDirectoryA(folder.c_str(), nullptr);
    HANDLE h = CreateFileA((folder + "\\wide.bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    const std::string wide = RedBlueBitmap(1000, 200);
    DWORD n = 0;
    WriteFile(h, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr);
    CloseHandle(h);

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND window = form->Handle();
    SetWindowPos(window, nullptr, work.right - 120, work.bottom - 90, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    wt::Pump(100);

    Layout l;
    GLayout = &l;
    form->OpenDialog->InitialDir = folder;
    form->OpenDialog->Filter = "all|*.*";
    SetTimer(nullptr, 0, 200, &LayoutStep);
    form->OpenDialog->Execute();
    GLayout = nullptr;

    ASSERT_TRUE(l.Found) << "no dialog with a file list and a preview pane";
    EXPECT_TRUE(Inside(l.Dialog, l.Work)) << Text(l.Dialog) << " on " << Text(l.Work);
    EXPECT_TRUE(Inside(l.Pane, l.Dialog)) << Text(l.Pane) << " in " << Text(l.Dialog);
    EXPECT_TRUE(Inside(l.Size, l.Dialog)) << Text(l.Size) << " in " << Text(l.Dialog);
    // Right of the list, the size line under the pane, both within the list's height.
    EXPECT_GE(l.Pane.left, l.List.right) << Text(l.Pane) << " beside " << Text(l.List);
    EXPECT_GE(l.Size.top, l.Pane.bottom);
    EXPECT_LT(l.Size.top, l.List.bottom) << Text(l.Size) << " beside " << Text(l.List);
    EXPECT_EQ(l.SizeText, "1000 x 200");
    EXPECT_EQ(l.Corner, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(l.Left, RGB(255, 0, 0));
    EXPECT_EQ(l.Right, RGB(0, 0, 255));
    EXPECT_TRUE(wt::Errors().empty());
    delete form;
    wt::DeleteKey(wt::StoreKey);
}

TEST(OpenDialog, PreviewFitsThePictureIntoThePane) {
    struct Case {
        int W, H, BoxW, BoxH, FitW, FitH;
    } cases[] = {
        {100, 50, 200, 100, 100, 50},       // fits: unchanged
        {400, 100, 200, 100, 200, 50},      // too wide
        {100, 400, 200, 100, 25, 100},      // too high
        {100000, 1, 200, 100, 200, 1},      // a line stays one pixel high
        {0, 10, 200, 100, 0, 0},            // nothing to show
        {46341, 46341, 200, 100, 100, 100}, // products past 32 bits
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        FitPreview(c.W, c.H, c.BoxW, c.BoxH, w, h);
        EXPECT_EQ(w, c.FitW) << c.W << " x " << c.H;
        EXPECT_EQ(h, c.FitH) << c.W << " x " << c.H;
    }
}

} // namespace
