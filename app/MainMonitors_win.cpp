// A picture for every monitor: the main window's side of the change that gives each monitor a
// picture of its own, and of the desktop's position values that show them.
#include <algorithm>

#include "app/Compose.h"
#include "app/Language.h"
#include "app/Main.h"
#include "app/Orientation.h"
#include "app/Selection.h"
#include "toolkit/Text.h"

namespace {

bool Contains(const std::vector<std::string>& List, const std::string& Name) {
    return std::find(List.begin(), List.end(), Name) != List.end();
}

} // namespace

std::string TLVMAIN::OtherCandidate(const std::vector<std::string>& Offered,
                                    const std::vector<std::string>& Shown) {
    static lv::TRandomSource random = [] {
        lv::TRandomSource r;
        r.SeedFromClock();
        return r;
    }();
    std::vector<std::string> others;
    for (const std::string& c : Offered)
        if (!Contains(Shown, c)) others.push_back(c);
    return others.empty()
               ? std::string()
               : others[static_cast<std::size_t>(random.Next(static_cast<int>(others.size())))];
}

bool TLVMAIN::SetWallPerMonitor(const std::vector<std::string>& Keep) {
    // Refused before anything is picked or written when the screens are too large.
    const std::vector<lv::TMonitor> monitors = FServices.Monitors();
    const lv::TMonitorLayout layout = lv::ComposeLayout(monitors);
    if (layout.Monitors.empty()) return false;
    lv::TChangeSettings s;
    s.More256 = more256->GetChecked();
    s.Extended = GetExtendedSettings();
    s.Background = GetSysColor(COLOR_BACKGROUND);
    s.WindowsDirectory = FServices.WindowsDirectory();
    lv::TComposedWallpaper composed(layout, s);

    // Each monitor in turn takes a full selection, up to ten tries of its own: a picture
    // other than the last one, and while the candidates hold others, one that no monitor before
    // it shows.
    std::vector<std::string> names;
    std::string failure;
    for (std::size_t i = 0; i < layout.Monitors.size(); ++i) {
        int tries = 10;
        bool kept = i < Keep.size() && !Keep[i].empty();
        std::string name = kept ? Keep[i] : std::string();
        for (;;) {
            if (!kept) {
                std::vector<std::string> offered;
                const auto othersLeft = [&] {
                    return std::any_of(offered.begin(), offered.end(),
                                       [&](const std::string& c) { return !Contains(names, c); });
                };
                // With "画面の向きに合う画像を選ぶ", a try whose header shows the other
                // orientation is passed over too, while tries are left.
                const lv::TMonitor& m = layout.Monitors[i];
                const auto wrongShape = [&](const std::string& Name) {
                    return FBehaviour.MatchOrientation &&
                           !lv::ShapeSuits(lv::PictureShape(Name, s.Extended.ExifOrientation),
                                           m.Width, m.Height);
                };
                name = FLastWall;
                for (; (name == FLastWall || (Contains(names, name) && othersLeft()) ||
                        wrongShape(name)) &&
                       tries > 0;
                     --tries)
                    GetFileName(name, &offered);
                // Ten random draws that all hit pictures already shown: one of the others,
                // drawn from what the last selection offered.
                if (Contains(names, name) && othersLeft()) name = OtherCandidate(offered, names);
                FLastWall = name;
            }
            if (composed.Draw(i, name, SusiePlugIn, failure)) break;
            FSkipLog.Add(name, failure);
            ShowSkipLog();
            kept = false;
            if (tries == 0) {
                // As with one picture: the wallpaper stays, the countdown goes on, and the
                // user hears of it once.
                if (TaskTray)
                    TaskTray->ShowBalloon("Lorvandel", lv::Text("Balloon.Failed") + failure);
                return true;
            }
        }
        names.push_back(name);
    }

    // One monitor: its picture as the design hands it over, the user's position untouched.
    const bool spans = layout.Monitors.size() > 1;
    const bool tiled = spans && !FServices.SpansWallpaper();
    const std::string file = composed.Write(tiled);
    if (spans) {
        auto root = FServices.CurrentUserKey();
        lv::SetSpanningPosition(*root, tiled);
    }
    FMonitorWalls = names;
    FMonitorLayout = monitors;
    if (!FServices.SetDeskWallpaper(file))
        throw Exception("Cannot set the desktop wallpaper to \"" + file + "\".");
    // The picture in hand is the last monitor's; a recomposition picks nothing new.
    if (Keep.empty()) FRecent.Push(FLastWall);
    UpdatePictureInHand();
    Application->ProcessMessages();
    return true;
}

void TLVMAIN::PerMonitorClick(TObject*) {
    if (PerMonitor->GetChecked()) return;
    FMonitorWalls.clear();
    FMonitorLayout.clear();
    auto root = FServices.CurrentUserKey();
    lv::RestoreDesktopPosition(*root);
}
