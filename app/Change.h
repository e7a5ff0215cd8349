#pragma once
// One try of a wallpaper change without the window (Windows only): the picture decoded as the
// settings say, fitted to the forced size, reduced to 256 colours when asked and written to the
// temporary wallpaper file. The window's change and the benchmarks run this same path.
#include <cstdint>
#include <string>

#include "app/Extended.h"
#include "app/LoadPicture.h"
#include "app/PictureNames.h"
#include "toolkit/SysUtils.h"

class TSusiePlugIn;

namespace lv {

// What the window's controls and the fourth page say about one change.
struct TChangeSettings {
    bool More256 = false;   // reduce to 256 colours
    bool ForceSize = false; // stretch to Width x Height
    int Width = 0, Height = 0;
    TExtendedSettings Extended;
    std::uint32_t Background = 0; // the desktop's colour (COLORREF) where a fit leaves room
    std::string WindowsDirectory; // beneath it the temporary wallpaper file
};

// Decodes Name and writes the wallpaper file when the picture cannot be handed over as it is.
// True with Wallpaper set to the file the desktop should show. With skipping on, a picture that
// cannot be read gives false with the error's text in Failure; with it off the error is raised.
// Every decoding step comes before the wallpaper file is touched: a picture that fails leaves
// the old file as it was.
// Kind is the picture's, found once for the change.
bool MakeWallpaper(const std::string& Name, TPictureKind Kind, const TChangeSettings& Settings,
                   TSusiePlugIn* PlugIns, std::string& Wallpaper, std::string& Failure);
// The same, the kind found from Name.
bool MakeWallpaper(const std::string& Name, const TChangeSettings& Settings, TSusiePlugIn* PlugIns,
                   std::string& Wallpaper, std::string& Failure);

// The picture's own failure (its file cannot be read, or nothing decodes it), raised inside a
// try of a change that skips what it cannot read. Any other error is not the picture's and is
// raised as it came.
class EUnreadablePicture : public Exception {
public:
    using Exception::Exception;
};

// Raises E as the picture's own failure.
[[noreturn]] void ReadPictureFailed(const Exception& E);

// Runs Read, which reads or decodes the picture. With skipping on, its error is the picture's.
template <class F> void Reading(const TExtendedSettings& X, F&& Read) {
    if (!X.SkipUnreadable) return Read();
    try {
        Read();
    } catch (const EUnreadablePicture&) {
        throw;
    } catch (const Exception& e) {
        ReadPictureFailed(e);
    }
}

// A picture that no decoder reads, when the change skips it.
void NothingDecodes(const TExtendedSettings& X, bool Got);

// What the fourth page's settings change in LoadPicture.
TLoadOptions LoadOptions(const TExtendedSettings& Settings);

// Whether a picture decoded into a device bitmap of this display comes back unchanged (24 and
// 32 bits per pixel hold every colour), so that it may skip the device bitmap altogether.
bool DisplayKeepsTrueColor();

} // namespace lv
