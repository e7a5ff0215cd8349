#pragma once
// A stand-in for the window and the system as a change sees them: the controls' selection input,
// a try that fails for the names it is told, a desktop that notes what it shows, and file stamps
// and a thread beside the window that the test controls.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ChangeLoop.h"
#include "sys/RegistryMemory.h"

namespace fakechange {

struct THost : lv::TChangeHost {
    sys::TMemoryRegistry Registry;
    lv::TSelectionInput Controls; // all but the list, the last wallpaper and the passed-over
    std::vector<std::string> List;
    std::uint64_t Version = 1;
    bool Skipping = true;
    std::set<std::string> Bad;                   // tries of these fail as unreadable
    std::vector<std::string> Tried;              // every try, in order
    std::vector<std::string> Shown;              // what the desktop was given
    std::vector<std::string> Balloons;           // every failed change's reason
    std::map<std::string, lv::TFileStamp> Files; // the stamps; a name not here is not there
    std::vector<std::function<void()>> Aside;    // work handed to the read-ahead, not yet run
    int Selections = 0;

    void SetList(std::vector<std::string> Entries) {
        List = std::move(Entries);
        ++Version;
    }
    void FillInput(lv::TSelectionInput& In) override {
        ++Selections;
        In = Controls;
    }
    std::uint64_t ListVersion() override { return Version; }
    std::vector<std::string> ListEntries() override { return List; }
    bool SkipsUnreadable() override { return Skipping; }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override { return Registry.Root(); }
    bool MakeWallpaper(const std::string& Name, lv::TPictureKind, std::string& Wallpaper,
                       std::string& Failure) override {
        Tried.push_back(Name);
        if (Bad.count(Name) || Name.empty()) {
            Failure = "cannot read " + Name;
            return false;
        }
        Wallpaper = Name;
        return true;
    }
    void SetDeskWallpaper(const std::string& File) override { Shown.push_back(File); }
    void SkippedChanged() override {}
    void AllTriesFailed(const std::string& Failure) override { Balloons.push_back(Failure); }
    void PictureInHandChanged() override {}
    void ProcessMessages() override {}
    void RunAside(std::function<void()> Work) override { Aside.push_back(std::move(Work)); }
    std::optional<lv::TFileStamp> Stamp(const std::string& Name) override {
        const auto f = Files.find(Name);
        if (f == Files.end()) return std::nullopt;
        return f->second;
    }
    void RunAsideWork() {
        for (auto& w : Aside) w();
        Aside.clear();
    }
};

// A change over a host with the window's state beside it.
struct TLoop {
    THost Host;
    std::string LastWall = "*unknown*", Forced;
    lv::TSkipLog SkipLog;
    lv::TRecentWalls Recent;
    lv::TChange Change{Host, LastWall, Forced, SkipLog, Recent};
};

} // namespace fakechange
