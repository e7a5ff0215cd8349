#pragma once
// The parts of a wallpaper change that need no window system: where the temporary wallpaper
// file lives, and whether a picture can be handed to the system as it is.
#include <string>

// The temporary wallpaper file beneath the Windows directory: the directory, a "\" unless it
// already ends in one (a drive root such as "C:\"), then "TEMP\Lorvande.bmp".
std::string TempWallpaperPath(const std::string& WindowsDir);

// A picture that went through a toolkit bitmap (Decoded) must be written out; a bitmap file is
// written only when it carries more than three colour-table entries and is to be reduced.
bool WritesTempWallpaper(int PaletteSize, bool More256, bool Decoded);
