#pragma once
// What the main window asks of the system: the Windows directory, the desktop wallpaper, the
// current user's registry and (on Windows) the shell's notification area. Handed to the window
// when it is made; the default is the system's own.
#include <memory>
#include <string>
#include <vector>

#include "app/Dpi.h"
#include "app/Monitors.h"
#include "app/Schedule.h"
#include "sys/Registry.h"

#ifdef _WIN32
#include "shell/ShellNotify_win.h"
#endif

namespace lv {

// Where the computer's power comes from.
struct TPowerState {
    bool OnBattery = false;
    bool BatterySaver = false;
};

class TSystemServices {
public:
    virtual ~TSystemServices() = default;
    virtual std::string WindowsDirectory() = 0;
    // False when the system refuses the file.
    virtual bool SetDeskWallpaper(const std::string& FileName) = 0;
    // HKEY_CURRENT_USER, opened afresh for each use of the store.
    // Also called, and its key used, on the thread that reads the selection ahead.
    virtual std::unique_ptr<sys::TRegKey> CurrentUserKey() = 0;
    // The monitors as the system reports them, in physical pixels; by default the system's own
    // (Windows only).
    virtual std::vector<TMonitor> Monitors();
    // Whether the desktop can span one picture over all monitors (Windows 8 and later); where
    // it cannot, the picture is tiled from the primary monitor's corner.
    virtual bool SpansWallpaper();
#ifdef _WIN32
    // The size of the monitor the window is on (the nearest when it is on none), in real pixels.
    virtual TPixelSize WindowMonitorSize(HWND Window);
    // The tray icon's calls: the system's shell unless a stand-in wants to see them.
    virtual shell::TShellNotify& ShellNotify() {
        return shell::SystemShellNotify();
    }
#endif
    // The shell, by default the system's: the file opened with its associated program, and
    // Explorer showing the file selected in its folder. False when the shell refuses.
    virtual bool OpenFile(const std::string& FileName);
    virtual bool ShowInFolder(const std::string& FileName);
    // The clock of the times of day, by default the system's (Windows only): the local time,
    // and milliseconds since the start that run on through sleep.
    virtual TLocalTime LocalTime();
    virtual std::uint64_t Milliseconds();
    // What holds a change, as the system tells it now (Windows only): whether a full-screen
    // program is in front (its window covers its monitor, or the shell says the user is busy,
    // in a Direct3D full-screen program or presenting), and the power state.
    virtual bool ForegroundFullScreen();
    virtual TPowerState PowerState();
};

#ifdef _WIN32
// The system's own services.
TSystemServices& SystemServices();
#endif

} // namespace lv
