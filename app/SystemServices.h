#pragma once
// What the main window asks of the system: the Windows directory, the desktop wallpaper and the
// current user's registry. Handed to the window when it is made; the default is the system's own.
#include <memory>
#include <string>

#include "sys/Registry.h"

namespace lv {

class TSystemServices {
public:
    virtual ~TSystemServices() = default;
    virtual std::string WindowsDirectory() = 0;
    // False when the system refuses the file.
    virtual bool SetDeskWallpaper(const std::string& FileName) = 0;
    // HKEY_CURRENT_USER, opened afresh for each use of the store.
    virtual std::unique_ptr<sys::TRegKey> CurrentUserKey() = 0;
    // The shell, by default the system's: the file opened with its associated program, and
    // Explorer showing the file selected in its folder. False when the shell refuses.
    virtual bool OpenFile(const std::string& FileName);
    virtual bool ShowInFolder(const std::string& FileName);
};

#ifdef _WIN32
// The system's own services.
TSystemServices& SystemServices();
#endif

} // namespace lv
