#pragma once
// The Windows directory and the desktop wallpaper setting (Windows only), names in UTF-8.
#include <string>

namespace sys {

// The Windows directory as the system reports it, without changes (no "\" added).
std::string WindowsDirectory();
// Makes FileName the desktop wallpaper, stores it in the user's profile and tells every
// top-level window; false when the system refused it.
bool SetDeskWallpaper(const std::string& FileName);
// The current desktop wallpaper's file name, as the system reports it.
std::string GetDeskWallpaper();

} // namespace sys
