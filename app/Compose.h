#pragma once
// A picture for every monitor, composed into the one bitmap that spans them (Windows only):
// each picture decoded no larger than its monitor needs and fitted to it in the fourth page's
// fit mode, straight into its place; then reduced when asked and written as the temporary
// wallpaper file. Nothing is written until every picture is in place.
#include <cstddef>
#include <string>

#include "app/Change.h"
#include "app/Monitors.h"
#include "dib/LmDIB.h"

class TSusiePlugIn;

namespace lv {

class TComposedWallpaper {
public:
    // A bitmap of the layout's size, the desktop's colour wherever no monitor shows. Settings
    // gives the fit, the reduction, the decoders, the colour and the Windows directory; the
    // forced size does not apply.
    TComposedWallpaper(const TMonitorLayout& Layout, const TChangeSettings& Settings);
    TComposedWallpaper(const TComposedWallpaper&) = delete;
    TComposedWallpaper& operator=(const TComposedWallpaper&) = delete;

    // Puts Name, fitted, in the place of the layout's monitor Index. With skipping on, a picture
    // that cannot be read gives false with the error's text in Failure; otherwise the error is
    // raised. A picture that fails may leave part of its place drawn: the next one covers it.
    // Kind is the picture's, found once for the change.
    bool Draw(std::size_t Index, const std::string& Name, TPictureKind Kind, TSusiePlugIn* PlugIns,
              std::string& Failure);
    bool Draw(std::size_t Index, const std::string& Name, TSusiePlugIn* PlugIns,
              std::string& Failure) {
        return Draw(Index, Name, PictureKind(Name), PlugIns, Failure);
    }
    // Turns the bitmap for a desktop that tiles it (Tiled), reduces it to 256 colours when
    // asked and writes the temporary wallpaper file; the file's path.
    std::string Write(bool Tiled);

private:
    const TMonitorLayout& FLayout;
    const TChangeSettings& FSettings;
    std::uint32_t FColour; // the desktop's, 0xRRGGBB
    bool FTrueColor;
    TLmDIB FDib;
};

} // namespace lv
