#include "toolkit/Dialogs.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "sys/AnsiText.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Forms.h"
#include "toolkit/GdiOwners_win.h"
#include "toolkit/Text.h"

void ParseOpenFileNames(const wchar_t* Buffer, std::size_t Size, TStringList& Files) {
    Files.Clear();
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < Size && Buffer[pos] != L'\0') {
        std::size_t end = pos;
        while (end < Size && Buffer[end] != L'\0') ++end;
        parts.push_back(WideToUtf8(std::wstring_view(Buffer + pos, end - pos)));
        pos = end + 1;
    }
    if (parts.empty()) return;
    if (parts.size() == 1) {
        Files.Add(parts[0]);
        return;
    }
    const std::string& dir = parts[0];
    std::string prefix = sys::EndsWithDelimiter(dir) ? dir : dir + "\\";
    for (size_t i = 1; i < parts.size(); ++i) Files.Add(prefix + parts[i]);
}

std::wstring OpenDialogFilter(const std::string& Filter) {
    std::wstring out = Utf8ToWide(Filter);
    for (wchar_t& c : out)
        if (c == L'|') c = L'\0';
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

void FitPreview(int Width, int Height, int BoxWidth, int BoxHeight, int& FitWidth, int& FitHeight) {
    FitWidth = FitHeight = 0;
    if (Width <= 0 || Height <= 0 || BoxWidth <= 0 || BoxHeight <= 0) return;
    if (Width <= BoxWidth && Height <= BoxHeight) {
        FitWidth = Width;
        FitHeight = Height;
        return;
    }
    // Whichever side is tighter decides; 64-bit products, as pictures may be large.
    const std::int64_t w = Width, h = Height;
    if (w * BoxHeight >= h * BoxWidth) {
        FitWidth = BoxWidth;
        FitHeight = static_cast<int>(std::max<std::int64_t>(1, h * BoxWidth / w));
    } else {
        FitHeight = BoxHeight;
        FitWidth = static_cast<int>(std::max<std::int64_t>(1, w * BoxHeight / h));
    }
}

namespace {

// Controls of the preview's part of the dialog.
constexpr WORD PreviewPaneId = 0x5001, PreviewSizeId = 0x5002;

// Posted to the hook once the dialog is up, to bring it onto its screen.
constexpr UINT KeepOnScreenMsg = WM_APP + 1;

// The part of the dialog that the system places beside its own controls: stc32 stands for the
// standard controls, the pane and its size line go to the right of them. Dialog units. The
// system moves right what lies right of stc32 and down what lies below it by as much as the
// standard controls outgrow it; stc32 spans the whole height, so the pane and its size line stay
// at the top, beside the file list, where LayBesideList then gives them the list's height. The
// template stays lower than the standard controls (whose units may differ from ours at another
// DPI), so that it never makes the dialog taller.
class TPreviewTemplate {
public:
    TPreviewTemplate() {
        DLGTEMPLATE t{};
        t.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL;
        t.cdit = 3;
        t.cx = 140;
        t.cy = 90;
        Put(&t, sizeof t);
        Words({0, 0, 0}); // no menu, the standard class, no title
        Item(stc32, 0, 0, 8, 90, SS_LEFT);
        Item(PreviewPaneId, 12, 6, 124, 70, SS_BITMAP | SS_CENTERIMAGE | SS_SUNKEN | WS_VISIBLE);
        Item(PreviewSizeId, 12, 78, 124, 10, SS_CENTER | WS_VISIBLE);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(FData.data()); }

private:
    void Put(const void* P, std::size_t N) {
        const auto* b = static_cast<const std::uint8_t*>(P);
        FBytes.insert(FBytes.end(), b, b + N);
        FData.assign((FBytes.size() + 3) / 4, 0);
        std::copy(FBytes.begin(), FBytes.end(), reinterpret_cast<std::uint8_t*>(FData.data()));
    }
    void Words(std::initializer_list<WORD> W) {
        for (WORD w : W) Put(&w, sizeof w);
    }
    void Item(WORD Id, short X, short Y, short Cx, short Cy, DWORD Style) {
        while (FBytes.size() % 4) Put("", 1); // items start on a DWORD
        DLGITEMTEMPLATE i{};
        i.style = WS_CHILD | Style;
        i.x = X;
        i.y = Y;
        i.cx = Cx;
        i.cy = Cy;
        i.id = Id;
        Put(&i, sizeof i);
        Words({0xFFFF, 0x0082, 0, 0}); // the static class, no text, no creation data
    }
    std::vector<std::uint8_t> FBytes;
    std::vector<DWORD> FData; // aligned copy of FBytes
};

// The pane's picture, owned here: the static control only shows it.
struct TPreviewState {
    const std::function<bool(const std::string&, TBitmap&)>* Decode;
    std::unique_ptr<TBitmap> Shown;
};

// The file that the dialog's list has chosen: with several chosen, the first of them.
std::string ChosenFile(HWND Dialog) {
    wchar_t spec[MAX_PATH * 4] = {}, folder[MAX_PATH * 4] = {};
    if (SendMessageW(Dialog, CDM_GETSPEC, std::size(spec), reinterpret_cast<LPARAM>(spec)) <= 0 ||
        spec[0] == L'\0')
        return {};
    std::string name = WideToUtf8(spec);
    if (name[0] == '"') {
        std::size_t end = name.find('"', 1);
        name = name.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    if (name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0) return name;
    if (SendMessageW(Dialog, CDM_GETFOLDERPATH, std::size(folder),
                     reinterpret_cast<LPARAM>(folder)) <= 0)
        return {};
    std::string path = WideToUtf8(folder);
    if (!sys::EndsWithDelimiter(path)) path += '\\';
    return path + name;
}

void ShowPreview(HWND Hook, TPreviewState& State, TBitmap* Picture) {
    HWND pane = GetDlgItem(Hook, PreviewPaneId);
    std::unique_ptr<TBitmap> shown;
    std::string size;
    if (Picture && pane) {
        RECT box;
        GetClientRect(pane, &box);
        int w = 0, h = 0;
        FitPreview(Picture->GetWidth(), Picture->GetHeight(), box.right, box.bottom, w, h);
        if (w > 0 && h > 0) {
            // The whole pane, the bands around the picture in the dialog's colour: a smaller
            // bitmap would have the control fill them with the picture's top-left pixel.
            shown = std::make_unique<TBitmap>();
            shown->SetSize(box.right, box.bottom);
            TCanvas* canvas = shown->Canvas();
            canvas->BrushColor = static_cast<TColor>(GetSysColor(COLOR_3DFACE));
            canvas->FillRect(TRect{0, 0, box.right, box.bottom});
            const int left = (box.right - w) / 2, top = (box.bottom - h) / 2;
            canvas->StretchDraw(TRect{left, top, left + w, top + h}, Picture);
            // The control draws the bitmap through a device context of its own.
            shown->Dormant();
            size =
                std::to_string(Picture->GetWidth()) + " x " + std::to_string(Picture->GetHeight());
        }
    }
    if (pane)
        SendMessageW(pane, STM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(shown ? shown->GetHandle() : nullptr));
    SetDlgItemTextW(Hook, PreviewSizeId, Utf8ToWide(size).c_str());
    State.Shown = std::move(shown); // the old picture goes once the pane no longer shows it
}

void UpdatePreview(HWND Hook, TPreviewState& State) {
    const std::string name = ChosenFile(GetParent(Hook));
    const DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES
                                          : GetFileAttributesW(sys::FileNameToWide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ShowPreview(Hook, State, nullptr);
        return;
    }
    TBitmap picture;
    bool decoded = false;
    try {
        decoded = (*State.Decode)(name, picture) && !picture.GetEmpty();
    } catch (...) {
        // A file that nothing reads is shown as no picture, never as an error box.
        decoded = false;
    }
    ShowPreview(Hook, State, decoded ? &picture : nullptr);
}

// The pane from the top of the file list down to its size line, which ends with the list.
void LayBesideList(HWND Hook) {
    const HWND dialog = GetParent(Hook);
    HWND list = GetDlgItem(dialog, lst2);
    if (!list) list = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    // The list inside the shell's view, where the view is larger than what it shows.
    if (HWND inner = list ? FindWindowExW(list, nullptr, WC_LISTVIEWW, nullptr) : nullptr)
        list = inner;
    const HWND pane = GetDlgItem(Hook, PreviewPaneId), size = GetDlgItem(Hook, PreviewSizeId);
    RECT l, p, t;
    if (!list || !pane || !size || !GetWindowRect(list, &l) || !GetWindowRect(pane, &p) ||
        !GetWindowRect(size, &t))
        return;
    for (RECT* r : {&l, &p, &t}) MapWindowPoints(nullptr, Hook, reinterpret_cast<POINT*>(r), 2);
    // One line of the control's own font: the template's units may be another font's.
    int lineHeight = t.bottom - t.top;
    if (const TWindowDC dc(size); dc.Get()) {
        const TSelectObject font(dc.Get(),
                                 reinterpret_cast<HGDIOBJ>(SendMessageW(size, WM_GETFONT, 0, 0)));
        TEXTMETRICW m{};
        if (GetTextMetricsW(dc.Get(), &m)) lineHeight = m.tmHeight + 2;
    }
    const int gap = std::max(2, lineHeight / 3);
    const int paneBottom = l.bottom - lineHeight - gap;
    if (paneBottom - l.top < lineHeight) return;
    MoveWindow(pane, p.left, l.top, p.right - p.left, paneBottom - l.top, TRUE);
    MoveWindow(size, t.left, paneBottom + gap, t.right - t.left, lineHeight, TRUE);
}

// The dialog moved, where it reaches past the work area of the monitor it opens on, back onto
// it; one larger than the work area keeps its size at the area's top-left corner.
void KeepOnScreen(HWND Dialog) {
    RECT r;
    MONITORINFO m{};
    m.cbSize = sizeof m;
    if (!GetWindowRect(Dialog, &r) ||
        !GetMonitorInfoW(MonitorFromWindow(Dialog, MONITOR_DEFAULTTONEAREST), &m))
        return;
    const RECT& work = m.rcWork;
    const int x = std::max(std::min(r.left, work.right - (r.right - r.left)), work.left);
    const int y = std::max(std::min(r.top, work.bottom - (r.bottom - r.top)), work.top);
    if (x != r.left || y != r.top)
        SetWindowPos(Dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT_PTR CALLBACK PreviewHook(HWND Hook, UINT Msg, WPARAM, LPARAM LParam) {
    switch (Msg) {
    case KeepOnScreenMsg:
        LayBesideList(Hook);
        KeepOnScreen(GetParent(Hook));
        return TRUE;
    case WM_SIZE: // the dialog sized by the system, or by the user: the list grew or shrank
        LayBesideList(Hook);
        break;
    case WM_INITDIALOG: {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(LParam);
        SetWindowLongPtrW(Hook, DWLP_USER, static_cast<LONG_PTR>(ofn->lCustData));
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* state = reinterpret_cast<TPreviewState*>(GetWindowLongPtrW(Hook, DWLP_USER));
        const auto* n = reinterpret_cast<const NMHDR*>(LParam);
        if (!state) break;
        // Laid out now, but the system may still place it: once more when the dialog is up.
        if (n->code == CDN_INITDONE) {
            LayBesideList(Hook);
            KeepOnScreen(GetParent(Hook));
            PostMessageW(Hook, KeepOnScreenMsg, 0, 0);
        }
        if (n->code == CDN_SELCHANGE) UpdatePreview(Hook, *state);
        if (n->code == CDN_FOLDERCHANGE) ShowPreview(Hook, *state, nullptr);
        break;
    }
    case WM_DESTROY:
        if (auto* state = reinterpret_cast<TPreviewState*>(GetWindowLongPtrW(Hook, DWLP_USER)))
            ShowPreview(Hook, *state, nullptr);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

bool TOpenDialog::Execute() {
    std::vector<wchar_t> buffer(64 * 1024, L'\0');
    const std::wstring first = Utf8ToWide(FileName);
    first.copy(buffer.data(), std::min(first.size(), buffer.size() - 1));
    const std::wstring filter = Filter.empty() ? std::wstring() : OpenDialogFilter(Filter);
    const std::wstring title = Utf8ToWide(Title);
    const std::wstring initialDir = Utf8ToWide(InitialDir);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND active = GetActiveWindow();
    ofn.hwndOwner = active ? active : Application->Handle();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
    if (Options & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    if (Options & ofAllowMultiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
    static const TPreviewTemplate preview;
    TPreviewState state{&DecodePreview, nullptr};
    if (DecodePreview) {
        ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
        ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DLGTEMPLATE*>(preview.Get()));
        ofn.lpfnHook = &PreviewHook;
        ofn.lCustData = reinterpret_cast<LPARAM>(&state);
    }
    if (!GetOpenFileNameW(&ofn)) return false;
    FilterIndex = static_cast<int>(ofn.nFilterIndex);
    ParseOpenFileNames(buffer.data(), buffer.size(), FFiles);
    FileName = FFiles.Count() > 0 ? FFiles[0] : std::string();
    return true;
}
