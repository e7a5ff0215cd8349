#include "shell/BrowsDlg.h"

#include <windows.h>

#include <shlobj.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Text.h"

namespace {

// A folder's file-system path, as long as the system takes (past MAX_PATH); empty when the item
// has none.
std::string FileSystemPath(LPCITEMIDLIST List) {
    std::wstring buf(32768, L'\0');
    if (!List ||
        !SHGetPathFromIDListEx(List, buf.data(), static_cast<DWORD>(buf.size()), GPFIDL_DEFAULT))
        return {};
    buf.resize(wcslen(buf.c_str()));
    return WideToUtf8(buf);
}

class TWin32BrowseShell : public TBrowseShell {
public:
    std::string PathOf(std::intptr_t ItemList) override {
        return FileSystemPath(reinterpret_cast<LPCITEMIDLIST>(ItemList));
    }
    void Send(HWND Wnd, unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) override {
        SendMessageW(Wnd, Msg, WParam, LParam);
    }
    // The texts are UTF-8: the dialog gets them through the wide forms of its messages.
    void SendText(HWND Wnd, unsigned Msg, std::uintptr_t WParam, const std::string& Text) override {
        if (Msg == BFFM_SETSELECTIONA_MSG) Msg = BFFM_SETSELECTIONW;
        if (Msg == BFFM_SETSTATUSTEXTA_MSG) Msg = BFFM_SETSTATUSTEXTW;
        const std::wstring text = Utf8ToWide(Text);
        SendMessageW(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Cancel(HWND Wnd) override { PostMessageW(Wnd, WM_COMMAND, IDCANCEL, 0); }
};

template <class T> struct TReleaser {
    T* P = nullptr;
    ~TReleaser() {
        if (P) P->Release();
    }
};

// Memory of the shell's allocator, freed with it.
struct TShellBlock {
    IMalloc* Malloc;
    void* P = nullptr;
    ~TShellBlock() {
        if (P) Malloc->Free(P);
    }
};

// The thread's other windows are disabled while the dialog runs, and the active one is active
// again afterwards.
class TModalScope {
public:
    TModalScope() : FActive(GetActiveWindow()) {
        EnumThreadWindows(GetCurrentThreadId(), &Disable, reinterpret_cast<LPARAM>(this));
    }
    ~TModalScope() {
        // The windows are enabled before the activation because FActive may be one of them.
        for (HWND w : FDisabled) EnableWindow(w, TRUE);
        if (FActive) SetActiveWindow(FActive);
    }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    static BOOL CALLBACK Disable(HWND Wnd, LPARAM Self) {
        // Only windows disabled here are recorded, so one that was already disabled stays disabled
        // afterwards.
        if (IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
            reinterpret_cast<TModalScope*>(Self)->FDisabled.push_back(Wnd);
            EnableWindow(Wnd, FALSE);
        }
        return TRUE;
    }
    HWND FActive;
    std::vector<HWND> FDisabled;
};

// The component's MainWindowHook sees the application window's messages for the scope's life.
class TMainWindowHookScope {
public:
    explicit TMainWindowHookScope(TBrowseDialog* Dialog) : FDialog(Dialog) {
        if (!Application) return;
        Application->HookMainWindow(Dialog, [Dialog](TMessage& m) {
            return Dialog->MainWindowHook(m.Msg, m.WParam, m.LParam);
        });
    }
    ~TMainWindowHookScope() {
        if (Application) Application->UnhookMainWindow(FDialog);
    }
    TMainWindowHookScope(const TMainWindowHookScope&) = delete;
    TMainWindowHookScope& operator=(const TMainWindowHookScope&) = delete;

private:
    TBrowseDialog* FDialog;
};

} // namespace

int CALLBACK TBrowseDialog::ShellCallback(HWND Wnd, UINT Msg, LPARAM LParam, LPARAM Data) {
    TWin32BrowseShell shell;
    return Callback(Wnd, Msg, LParam, Data, shell);
}

bool TBrowseDialog::Execute() {
    TReleaser<IMalloc> malloc;
    if (FAILED(SHGetMalloc(&malloc.P)) || !malloc.P) return false;
    HWND appWnd = Application ? Application->Handle() : nullptr;

    TShellBlock root{malloc.P};
    if (!Root.empty()) {
        TReleaser<IShellFolder> desktop;
        if (FAILED(SHGetDesktopFolder(&desktop.P)) || !desktop.P)
            throw Exception("TBrowseDialog: SHGetDesktopFolder Failed.");
        std::wstring wide = Utf8ToWide(Root);
        ULONG eaten = 0;
        LPITEMIDLIST list = nullptr;
        if (SUCCEEDED(
                desktop.P->ParseDisplayName(appWnd, nullptr, wide.data(), &eaten, &list, nullptr)))
            root.P = list;
    }

    TShellBlock buffer{malloc.P, malloc.P->Alloc(MAX_PATH * sizeof(wchar_t))};
    if (!buffer.P) throw Exception("TBrowseDialog: ppmem.Alloc Failed.");

    const std::wstring title = Utf8ToWide(Caption);
    BROWSEINFOW info{};
    info.hwndOwner = appWnd;
    info.pidlRoot = static_cast<LPCITEMIDLIST>(root.P);
    info.pszDisplayName = static_cast<wchar_t*>(buffer.P);
    info.lpszTitle = title.c_str();
    info.ulFlags = BrowseFlags(Options);
    info.lpfn = &TBrowseDialog::ShellCallback;
    info.lParam = reinterpret_cast<LPARAM>(static_cast<TObject*>(this));

    FCallbackError = nullptr;
    LPITEMIDLIST chosen = nullptr;
    {
        TModalScope modal;
        TMainWindowHookScope hook(this);
        chosen = SHBrowseForFolderW(&info);
    }
    TShellBlock result{malloc.P, chosen};
    if (FCallbackError) std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    if (!chosen) return false;
    Directory = FileSystemPath(chosen);
    return true;
}
