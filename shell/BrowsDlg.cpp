/*
 * Handles the folder dialog's callback without calling the system directly. On the initial and the
 * selection-change message it runs the component's handlers, then sends their status text and
 * OK-button choice back through TBrowseShell.
 */
#include "shell/BrowsDlg.h"

#include "shell/TaskTray.h"
#include "sys/AnsiText.h"

std::uint32_t BrowseFlags(TBrowseOptions Options) {
    // Indexed by the option's ordinal, so the order must follow TBrowseOption: biBrowseForComputer
    // with biStatusText gives 0x1000 | 0x0004 = 0x1004.
    static constexpr std::uint32_t flags[] = {0x1000, 0x2000, 0x0002, 0x0008, 0x0001, 0x0004};
    std::uint32_t result = 0;
    for (int o = biBrowseForComputer; o <= biStatusText; ++o)
        if (Options.Contains(static_cast<TBrowseOption>(o))) result |= flags[o];
    return result;
}

// "C:\" has three characters and keeps its backslash, while "C:\Data\" becomes "C:\Data".
std::string BrowseSelectionPath(const std::string& Directory) {
    std::string path = Directory;
    // UTF-8: a "\\" byte is always a character of its own.
    if (path.size() > 3 && sys::EndsWithDelimiter(path)) path.pop_back();
    return path;
}

TBrowseDialog::TBrowseDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TBrowseDialog::MainWindowHook(unsigned, std::uintptr_t, std::intptr_t) {
    return false;
}

int TBrowseDialog::Callback(HWND Wnd, unsigned Msg, std::intptr_t LParam, std::intptr_t Data,
                            TBrowseShell& Shell) {
    // Null when Data is null or points to an object of another class; the message is then ignored.
    auto* self = dynamic_cast<TBrowseDialog*>(reinterpret_cast<TObject*>(Data));
    if (!self) return 0;
    std::string showText;
    TOKButtonState okState = obNoChange;
    try {
        if (Msg == BFFM_SELCHANGED_MSG) {
            const std::string path = Shell.PathOf(LParam);
            if (self->OnSelectionChanged)
                self->OnSelectionChanged(self, Wnd, path, showText, okState);
        } else if (Msg == BFFM_INITIALIZED_MSG) {
            std::string path;
            if (!self->Directory.empty()) {
                path = BrowseSelectionPath(self->Directory);
                Shell.SendText(Wnd, BFFM_SETSELECTIONA_MSG, 1, path);
            }
            if (self->OnInitialized) self->OnInitialized(self, Wnd, path, showText, okState);
        }
    } catch (...) {
        // The first error is kept if a later message fails too before the dialog has closed.
        if (!self->FCallbackError) self->FCallbackError = std::current_exception();
        Shell.Cancel(Wnd);
        return 0;
    }
    // A handler that leaves showText empty sends an empty status text.
    Shell.SendText(Wnd, BFFM_SETSTATUSTEXTA_MSG, 0, showText);
    if (okState == obEnable)
        Shell.Send(Wnd, BFFM_ENABLEOK_MSG, 0, 1);
    else if (okState == obDisable)
        Shell.Send(Wnd, BFFM_ENABLEOK_MSG, 0, 0);
    return 0;
}
