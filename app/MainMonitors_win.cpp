// A picture for every monitor: the main window's side of the change that gives each monitor a
// picture of its own, and of the desktop's position values that show them.
#include <optional>

#include "app/Compose.h"
#include "app/Main.h"
#include "app/Orientation.h"

namespace {

// The composed picture as the change's tries draw into it.
class TComposedTries : public lv::TMonitorPictures {
public:
    TComposedTries(lv::TComposedWallpaper& Composed, TSusiePlugIn* PlugIns)
        : FComposed(Composed), FPlugIns(PlugIns) {}
    bool Draw(std::size_t Index, const std::string& Name, lv::TPictureKind Kind,
              std::string& Failure) override {
        return FComposed.Draw(Index, Name, Kind, FPlugIns, Failure);
    }

private:
    lv::TComposedWallpaper& FComposed;
    TSusiePlugIn* FPlugIns;
};

} // namespace

bool TLVMAIN::SetWallPerMonitor(const std::vector<std::string>& Keep) {
    // Refused before anything is picked or written when the screens are too large.
    const std::vector<lv::TMonitor> monitors = FServices.Monitors();
    const lv::TMonitorLayout layout = lv::ComposeLayout(monitors);
    if (layout.Monitors.empty()) return false;
    const lv::TChangeSettings s = ChangeSettings();
    lv::TComposedWallpaper composed(layout, s);
    TComposedTries tries(composed, SusiePlugIn);
    // With "画面の向きに合う画像を選ぶ", a try whose header shows the other orientation costs its
    // try as well; when none of the ten suits, the last is taken.
    FChange.PreferForMonitor = nullptr;
    if (FBehaviour.MatchOrientation)
        FChange.PreferForMonitor = [monitors = layout.Monitors,
                                    exif = s.Extended.ExifOrientation](std::size_t Index,
                                                                       const std::string& Name) {
            const auto& m = monitors[Index];
            return lv::ShapeSuits(lv::PictureShape(Name, exif), m.Width, m.Height);
        };
    const std::optional<std::vector<std::string>> names =
        FChange.PickPerMonitor(layout.Monitors.size(), Keep, tries);
    if (!names) return true;

    // One monitor: its picture as the design hands it over, the user's position untouched.
    const bool spans = layout.Monitors.size() > 1;
    const bool tiled = spans && !FServices.SpansWallpaper();
    const std::string file = composed.Write(tiled);
    if (spans) {
        auto root = FServices.CurrentUserKey();
        lv::SetSpanningPosition(*root, tiled);
    }
    FMonitorWalls = *names;
    FMonitorLayout = monitors;
    // The picture in hand is the last monitor's; a recomposition picks nothing new.
    FChange.Show(file, Keep.empty());
    return true;
}

void TLVMAIN::DisplayChanged() {
    // Any process can send the message, and a box's modal loop dispatches it: the work waits
    // for the loop, one at a time however many come.
    if (!PerMonitor->GetChecked() || FMonitorWalls.empty() || FRecomposePending) return;
    FRecomposePending = true;
    Application->HookIdle(&FRecomposePending, [this] { RecomposeForScreens(); });
}

void TLVMAIN::RecomposeForScreens() {
    Application->UnhookIdle(&FRecomposePending);
    FRecomposePending = false;
    if (!PerMonitor->GetChecked() || FMonitorWalls.empty()) return;
    const std::vector<lv::TMonitor> monitors = FServices.Monitors();
    if (monitors == FMonitorLayout) return;
    // Monitors came, went, moved or turned: the same pictures for the new layout. The layout
    // is taken as done even when they cannot be composed again (a kept picture deleted), so the
    // next message for the same screens asks nothing more.
    FMonitorLayout = monitors;
    const std::vector<std::string> walls = FMonitorWalls;
    SetWallPerMonitor(walls);
}

void TLVMAIN::PerMonitorClick(TObject*) {
    if (PerMonitor->GetChecked()) return;
    FMonitorWalls.clear();
    FMonitorLayout.clear();
    auto root = FServices.CurrentUserKey();
    lv::RestoreDesktopPosition(*root);
}
