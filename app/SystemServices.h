#pragma once
// What the main window asks of the system: the Windows directory, the desktop wallpaper, the
// current user's registry and (on Windows) the shell's notification area. Handed to the window
// when it is made; the default is the system's own.
#include <memory>
#include <string>
#include <vector>

#include "app/Dpi.h"
#include "sys/Registry.h"

#ifdef _WIN32
#include "shell/ShellNotify_win.h"
#endif

namespace lv {

class TSystemServices {
public:
    virtual ~TSystemServices() = default;
    virtual std::string WindowsDirectory() = 0;
    // False when the system refuses the file.
    virtual bool SetDeskWallpaper(const std::string& FileName) = 0;
    // HKEY_CURRENT_USER, opened afresh for each use of the store.
    virtual std::unique_ptr<sys::TRegKey> CurrentUserKey() = 0;
#ifdef _WIN32
    // The monitors in real pixels: each one's size, and that of the one the window is on (the
    // nearest when it is on none). The system's own unless a stand-in says otherwise.
    virtual std::vector<TPixelSize> MonitorSizes();
    virtual TPixelSize WindowMonitorSize(HWND Window);
    // The tray icon's calls: the system's shell unless a stand-in wants to see them.
    virtual shell::TShellNotify& ShellNotify() {
        return shell::SystemShellNotify();
    }
#endif
};

#ifdef _WIN32
// The system's own services.
TSystemServices& SystemServices();
#endif

} // namespace lv
