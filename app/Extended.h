#pragma once
// The settings of the fourth page ("拡張"): what the program does beyond its original design.
// They live in their own section "Extended" of the program's key, as decimal strings and
// "0"/"1" like the others, and each default keeps the original behaviour unless it only turns
// a failure into a picture.
#include <string>
#include <utility>
#include <vector>

#include "sys/Registry.h"
#include "toolkit/Registry.h"

namespace lv {

inline constexpr const char* ExtendedSection = "Extended";

// How a picture meets the forced size.
enum class TFitMode {
    Stretch = 0, // "縦横比を変えて合わせる": the whole target, shape not kept
    Contain = 1, // "全体を収める": the whole picture, centred, the rest in the background colour
    Cover = 2, // "画面を覆う": the whole target, centred, the overflow cut off
};

// The window's fourth page. "ActivePage" of "Grobal" keeps the design's meaning (1, 2 or 3, read
// by older versions too): with the fourth page open it holds the design's page shown last.
inline constexpr int ExtendedPage = 4;

struct TExtendedSettings {
    bool SystemDecoders = true;           // "SystemDecoders"
    bool ExifOrientation = true;          // "ExifOrientation"
    TFitMode FitMode = TFitMode::Stretch; // "FitMode"
    bool SkipUnreadable = false;          // "SkipUnreadable"
    // "Page4": the window closed on the fourth page, with this "ActivePage" (1..3) beside it;
    // 0 when it closed on another page. The fourth page comes back only while "ActivePage"
    // still holds that number: an older version that closed on another page since wins.
    int Page4 = 0;
    // "PerMonitor": a picture of its own on each monitor.
    bool PerMonitor = false;
    // "Language": "" automatic, "ja", "en".
    std::string Language;
    // "Subfolders": folder mode reads the folders beneath too.
    bool Subfolders = false;
};

// Whether the window opens on the fourth page, given the design's page it opens on otherwise.
bool OpensOnExtendedPage(const TExtendedSettings& Settings, int DesignPage);

// Every read of a value of section "Extended", on an open store. A value of the wrong kind (not
// a string) reads as its default, as a missing one does, and stops nothing: what goes beyond
// the design never keeps the program from starting or changing. The next write of the value
// gives it its right kind again.
std::string ReadExtendedString(TRegIniFile& Store, const std::string& Ident,
                               const std::string& Default);
int ReadExtendedInteger(TRegIniFile& Store, const std::string& Ident, int Default);
bool ReadExtendedBool(TRegIniFile& Store, const std::string& Ident, bool Default);

// Reads the section; a missing value or one of the wrong kind gives its default, and so does a
// "FitMode" outside 0..2 and a "Page4" outside 1..3.
void LoadExtendedSettings(sys::TRegKey& Root, TExtendedSettings& Settings);
TExtendedSettings LoadExtendedSettings(sys::TRegKey& Root);
void SaveExtendedSettings(sys::TRegKey& Root, const TExtendedSettings& Settings);

// Integer rectangles: where the picture's source area lands in the target.
struct TFitRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TFitRect&, const TFitRect&) = default;
};
struct TFitPlacement {
    TFitRect Source; // the part of the picture that is shown
    TFitRect Dest;   // where it is drawn in the target; outside it the background shows
};

// The placement of a SrcW x SrcH picture in a DstW x DstH target. Exact integer arithmetic,
// rounded to the nearest pixel; a shown area is never empty while both sizes are positive.
// Sizes of 0 or less give empty rectangles.
TFitPlacement FitPicture(int SrcW, int SrcH, int DstW, int DstH, TFitMode Mode);

// The files skipped since start, with the reason of each, newest last. A file skipped again
// moves to the end with its new reason, so the list is never longer than the folder.
class TSkipLog {
public:
    // File is a UTF-8 name, Reason the text of why it was skipped.
    void Add(const std::string& File, const std::string& Reason);
    void Clear() { FEntries.clear(); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return FEntries; }

private:
    std::vector<std::pair<std::string, std::string>> FEntries;
};

} // namespace lv
