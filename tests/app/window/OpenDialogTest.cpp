// The main window's open dialog for pictures, driven on the real system dialog: its preview pane
// beside the file list shows the chosen file as the program decodes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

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

void CALLBACK DriveStep(HWND, UINT, UINT_PTR Id, DWORD) {
    Drive& d = *GDrive;
    HWND dialog = FileDialog();
    if (!dialog) return;
    HWND list = FindChild(dialog, [](HWND W) { return ClassOf(W) == L"SysListView32"; });
    HWND pane = FindChild(dialog, [](HWND W) {
        return ClassOf(W) == L"Static" && (GetWindowLongW(W, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
    });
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

    Drive d;
    d.Stems = {"wide", "broken", "small", "strange"};
    GDrive = &d;
    form->OpenDialog->InitialDir = folder;
    form->OpenDialog->Filter = "all|*.*";
    SetTimer(nullptr, 0, 200, &DriveStep);
    EXPECT_FALSE(form->OpenDialog->Execute());
    GDrive = nullptr;

    ASSERT_TRUE(d.Found) << "no dialog with a file list and a preview pane";
    EXPECT_TRUE(d.ReadOnlyHidden);
    EXPECT_TRUE(d.MultiSelect);
    ASSERT_EQ(d.Seen.size(), 4u);
    const Seen &wide = d.Seen[0], &broken = d.Seen[1], &small = d.Seen[2], &strange = d.Seen[3];
    EXPECT_EQ(wide.Stem, "wide");
    ASSERT_TRUE(wide.Picture);
    // Five times as wide as high, as the picture, and no larger than the pane.
    EXPECT_NEAR(wide.Bitmap.bmWidth, 5 * wide.Bitmap.bmHeight, 5);
    EXPECT_LT(wide.Bitmap.bmWidth, 1000);
    EXPECT_EQ(wide.Left, RGB(255, 0, 0));
    EXPECT_EQ(wide.Right, RGB(0, 0, 255));
    EXPECT_EQ(wide.SizeText, "1000 x 200");

    EXPECT_EQ(broken.Stem, "broken");
    EXPECT_FALSE(broken.Picture);
    EXPECT_EQ(broken.SizeText, "");

    EXPECT_EQ(small.Stem, "small");
    ASSERT_TRUE(small.Picture);
    EXPECT_EQ(small.Bitmap.bmWidth, 8);
    EXPECT_EQ(small.Bitmap.bmHeight, 6);
    EXPECT_EQ(small.SizeText, "8 x 6");

    EXPECT_EQ(strange.Stem, "strange");
    EXPECT_FALSE(strange.Picture);
    EXPECT_EQ(strange.SizeText, "");

    // Neither the broken bitmap nor the unknown file came up as an error.
    EXPECT_TRUE(wt::Errors().empty()) << wt::Errors()[0];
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
