/*
 * Passes both notification-area calls straight to the Windows shell, turning its BOOL into bool,
 * through one stateless object that is built on first use and shared.
 */
#include "shell/ShellNotify_win.h"

namespace shell {

namespace {

class TSystemShellNotify : public TShellNotify {
public:
    bool NotifyIcon(DWORD Message, NOTIFYICONDATAA& Data) override {
        return Shell_NotifyIconA(Message, &Data) != FALSE;
    }
    bool NotifyWide(DWORD Message, NOTIFYICONDATAW& Data) override {
        return Shell_NotifyIconW(Message, &Data) != FALSE;
    }
};

} // namespace

TShellNotify& SystemShellNotify() {
    static TSystemShellNotify shell;
    return shell;
}

} // namespace shell
