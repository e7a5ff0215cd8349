#pragma once
// What the tray component asks of the shell: the notification area's calls. Handed to the
// component when it is made; the default is the system's own (Windows only).
#include <windows.h>

#include <shellapi.h>

namespace shell {

class TShellNotify {
public:
    virtual ~TShellNotify() = default;
    // Shell_NotifyIconA: every change of the icon (add, modify, delete). False when refused.
    virtual bool NotifyIcon(DWORD Message, NOTIFYICONDATAA& Data) = 0;
    // Shell_NotifyIconW with the full record: balloons, and a tip in any script. False when
    // refused.
    virtual bool NotifyWide(DWORD Message, NOTIFYICONDATAW& Data) = 0;
};

// The system's shell.
TShellNotify& SystemShellNotify();

} // namespace shell
