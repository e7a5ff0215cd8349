#pragma once
// The folder browse dialog component. Its properties and the handling of the dialog's callback
// are portable (the shell is reached through TBrowseShell); Execute runs the shell's dialog and
// exists on Windows only.
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>

#include "toolkit/Classes.h"

#ifdef _WIN32
#include <windows.h>
#endif

// The window handle type as the system declares it, without the system's header.
struct HWND__;
typedef HWND__* HWND;

enum TBrowseOption {
    biBrowseForComputer,
    biBrowseForPrinter,
    biDontGoBelowDomain,
    biReturnFSAncestors,
    biReturnOnlyFSDirs,
    biStatusText
};

// A set of TBrowseOption; bit n stands for the option of ordinal n.
class TBrowseOptions {
public:
    constexpr TBrowseOptions() = default;
    constexpr TBrowseOptions(std::initializer_list<TBrowseOption> Options) {
        for (TBrowseOption o : Options) Include(o);
    }
    constexpr bool Contains(TBrowseOption O) const { return (FBits >> O) & 1u; }
    constexpr void Include(TBrowseOption O) {
        FBits = static_cast<std::uint8_t>(FBits | (1u << O));
    }
    constexpr void Exclude(TBrowseOption O) {
        FBits = static_cast<std::uint8_t>(FBits & ~(1u << O));
    }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TBrowseOptions&) const = default;

private:
    std::uint8_t FBits = 0;
};

// The shell's BROWSEINFO flags for a set of options.
std::uint32_t BrowseFlags(TBrowseOptions Options);

enum TOKButtonState { obNoChange, obEnable, obDisable };

using TBrowseDialogEvent =
    std::function<void(TObject* Sender, HWND Wnd, const std::string& Path, std::string& ShowText,
                       TOKButtonState& OKButtonState)>;

inline constexpr unsigned BFFM_INITIALIZED_MSG = 1, BFFM_SELCHANGED_MSG = 2;
inline constexpr unsigned BFFM_SETSTATUSTEXTA_MSG = 0x0464, BFFM_ENABLEOK_MSG = 0x0465,
                          BFFM_SETSELECTIONA_MSG = 0x0466;

// What the dialog's callback needs from the shell.
class TBrowseShell {
public:
    virtual ~TBrowseShell() = default;
    // The file-system path of an item identifier list, empty when the item has none.
    virtual std::string PathOf(std::intptr_t ItemList) = 0;
    virtual void Send(HWND Wnd, unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) = 0;
    // Sends a message whose lParam is the zero-terminated text.
    virtual void SendText(HWND Wnd, unsigned Msg, std::uintptr_t WParam,
                          const std::string& Text) = 0;
    // Ends the dialog as Cancel does.
    virtual void Cancel(HWND Wnd) = 0;
};

// The folder to preselect for Directory: one trailing "\" removed unless the path is a drive
// root (UTF-8).
std::string BrowseSelectionPath(const std::string& Directory);

class TBrowseDialog : public TComponent {
public:
    explicit TBrowseDialog(TComponent* AOwner);
    std::string ClassName() const override { return "TBrowseDialog"; }

    std::string Directory;
    std::string Caption;
    std::string Root;
    TBrowseOptions Options{biReturnOnlyFSDirs};
    TBrowseDialogEvent OnInitialized;
    TBrowseDialogEvent OnSelectionChanged;

    // The application's main-window messages while the dialog runs; none is handled here.
    virtual bool MainWindowHook(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam);
#ifdef _WIN32
    // Runs the dialog: true when a folder was chosen with OK (Directory then holds its path, or is
    // empty for an item outside the file system), false on cancel or without the shell's allocator.
    virtual bool Execute();
#endif

    // The dialog's callback; Data is the component that runs the dialog. Always answers 0. An
    // error of a handler cannot pass through the shell's dialog: it ends the dialog, and Execute
    // raises it once the dialog is gone.
    static int Callback(HWND Wnd, unsigned Msg, std::intptr_t LParam, std::intptr_t Data,
                        TBrowseShell& Shell);
#ifdef _WIN32
    // The callback as the shell calls it.
    static int CALLBACK ShellCallback(HWND Wnd, UINT Msg, LPARAM LParam, LPARAM Data);
#endif
    // The handler error that ended the dialog, until Execute raises it.
    std::exception_ptr CallbackError() const {
        return FCallbackError;
    }

private:
    std::exception_ptr FCallbackError;
};
