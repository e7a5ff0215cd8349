#include "app/ChangeLoop.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "sys/FolderWatch.h"

namespace lv {

namespace {

bool Contains(const std::vector<std::string>& List, const std::string& Name) {
    return std::find(List.begin(), List.end(), Name) != List.end();
}

// What the read-ahead's thread holds: nothing of the window's.
struct TReadAheadJob {
    std::promise<std::unique_ptr<TSelector>> Promise;
    std::unique_ptr<sys::TRegKey> Root;
    TSelectionInput Input;
    std::unique_ptr<sys::TFolderWatch> Watch;
};

} // namespace

void TChangeHost::RunAside(std::function<void()> Work) {
    // Detached: closing the window never waits for it.
    std::thread(std::move(Work)).detach();
}

TChange::TChange(TChangeHost& Host, std::string& LastWall, std::string& ForcedName,
                 TSkipLog& SkipLog, TRecentWalls& Recent)
    : FHost(Host), FLastWall(LastWall), FForcedName(ForcedName), FSkipLog(SkipLog),
      FRecent(Recent) {
    FRandom.SeedFromClock();
}

TSelectionInput TChange::Input() {
    TSelectionInput in;
    FHost.FillInput(in);
    in.LastWall = FLastWall;
    if (FHost.SkipsUnreadable()) in.Skipped = FPassedOver;
    // The file list is copied only when it changed: a list of 100,000 pictures costs nothing
    // at a change that does not touch it.
    if (!in.IsDir) {
        const std::uint64_t version = FHost.ListVersion();
        if (FListFor != version) {
            FList = FHost.ListEntries();
            FListFor = version;
        }
    }
    return in;
}

// Whether the read-ahead for Before serves a selection for Now: the same folder, or a list whose
// history it read.
bool ReadAheadServes(const TSelectionInput& Before, const TSelectionInput& Now) {
    if (Now.IsDir)
        return Before.IsDir && !Now.DirName.empty() && Before.DirName == Now.DirName &&
               Before.Subfolders == Now.Subfolders;
    return !Before.IsDir && Before.RRandom2 && Now.RRandom2;
}

void TChange::ReadAhead() {
    // The first change after a start would read a large folder and history while the window
    // waits: a thread of its own reads them now, into a selector of its own. What changes
    // meanwhile is seen at the first change, which checks it anyway.
    auto job = std::make_shared<TReadAheadJob>();
    job->Input = Input();
    // A list outside the no-repeat mode has nothing to read.
    if (!ReadAheadServes(job->Input, job->Input)) return;
    if (!job->Input.IsDir) job->Input.ListEntries = FList;
    // The folder's watch is made here: the system would end it with the reading thread.
    if (job->Input.IsDir && !job->Input.DirName.empty())
        job->Watch = std::make_unique<sys::TFolderWatch>(AppendBackslash(job->Input.DirName),
                                                         job->Input.Subfolders);
    job->Root = FHost.CurrentUserKey();
    FReadAhead = job->Promise.get_future();
    FReadAheadFor = job->Input;
    FReadAheadFor.ListEntries.clear();
    try {
        FHost.RunAside([job] {
            try {
                auto selector = std::make_unique<TSelector>();
                selector->Prepare(*job->Root, job->Input, std::move(job->Watch));
                job->Promise.set_value(std::move(selector));
            } catch (...) {
                job->Promise.set_value(nullptr); // the first change reads everything itself
            }
        });
    } catch (const std::system_error&) {
        FReadAhead = {}; // no thread to be had: the first change reads everything itself
    }
}

void TChange::TakeReadAhead(const TSelectionInput& In) {
    // A forced pick reads nothing: the read-ahead waits for the next selection.
    if (!FReadAhead.valid() || !FForcedName.empty()) return;
    // Read for another source (the folder was changed since): let it go without waiting.
    if (!ReadAheadServes(FReadAheadFor, In)) {
        FReadAhead = {};
        return;
    }
    std::unique_ptr<TSelector> ready = FReadAhead.get();
    if (ready) FSelector = std::move(*ready);
}

std::string TChange::Select(std::vector<std::string>* Offered) {
    TSelectionInput in = Input();
    TakeReadAhead(in);
    // The file list is lent to the selection and comes back after it.
    std::uint64_t listFor = 0;
    if (!in.IsDir) {
        in.ListEntries = std::move(FList);
        listFor = FListFor;
        FListFor = 0; // back below, unless the selection raises
    }
    // The candidates stay in memory: a list box would cost a window message per file.
    auto root = FHost.CurrentUserKey();
    std::string result = FSelector.GetFileName(*root, in, FForcedName, FRandom, Offered);
    if (!in.IsDir) {
        FList = std::move(in.ListEntries);
        FListFor = listFor;
    }
    return result;
}

bool TChange::Choose(std::string& Name, int& Tries, std::vector<std::string>* Offered,
                     const std::function<bool(const std::string&)>& Again) {
    Name = FLastWall;
    for (; (Name == FLastWall || (Again && Again(Name))) && Tries > 0; --Tries) {
        Name = Select(Offered);
        if (Name.empty() && FSelector.OnlySkippedLeft()) {
            // Every candidate is a picture that failed and has not changed since: the change
            // fails as when every try failed, without reading them again.
            const auto& entries = FSkipLog.Entries();
            FHost.AllTriesFailed(entries.empty() ? std::string() : entries.back().second);
            return false;
        }
    }
    return true;
}

void TChange::Skip(const std::string& Name, const std::string& Failure) {
    FSkipLog.Add(Name, Failure);
    FSkippedStamps[Name] = FHost.Stamp(Name);
    FPassedOver.push_back(Name);
    FHost.SkippedChanged();
}

void TChange::FindPassedOver() {
    FPassedOver.clear();
    if (!FHost.SkipsUnreadable()) return;
    // Only what the list still shows: a cleared list tries everything again.
    std::map<std::string, std::optional<TFileStamp>> kept;
    for (const auto& entry : FSkipLog.Entries()) {
        const auto at = FSkippedStamps.find(entry.first);
        if (at == FSkippedStamps.end()) continue;
        // A file that changed is tried again; one still missing stays passed over.
        if (FHost.Stamp(entry.first) != at->second) continue;
        FPassedOver.push_back(entry.first);
        kept.insert(*at);
    }
    FSkippedStamps = std::move(kept);
}

bool TChange::ChangeNow() {
    // Ten selections in all, as the design counts them; when skipping, a picture that cannot be
    // read costs its try and the change goes on with the next one.
    FindPassedOver();
    int tries = 10;
    std::string name, wallpaper, failure;
    for (;;) {
        if (!Choose(name, tries, nullptr, {})) return false;
        FLastWall = name;
        if (FHost.MakeWallpaper(name, PictureKind(name), wallpaper, failure)) break;
        Skip(name, failure);
        if (tries == 0) {
            // Every try failed: the wallpaper stays and the countdown goes on.
            FHost.AllTriesFailed(failure);
            return false;
        }
    }
    Show(wallpaper, true);
    return true;
}

bool TChange::PutUp(const std::string& Name) {
    FLastWall = Name;
    std::string wallpaper, failure;
    if (!FHost.MakeWallpaper(Name, PictureKind(Name), wallpaper, failure)) {
        Skip(Name, failure);
        FHost.PictureInHandChanged();
        return false;
    }
    Show(wallpaper, false);
    return true;
}

std::optional<std::vector<std::string>>
TChange::PickPerMonitor(std::size_t Count, const std::vector<std::string>& Keep,
                        TMonitorPictures& Pictures) {
    FindPassedOver();
    std::vector<std::string> names;
    std::string failure;
    for (std::size_t i = 0; i < Count; ++i) {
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
                const bool chosen = Choose(name, tries, &offered, [&](const std::string& n) {
                    return (Contains(names, n) && othersLeft()) ||
                           (PreferForMonitor && !PreferForMonitor(i, n));
                });
                if (!chosen) return std::nullopt;
                // Ten random draws that all hit pictures already shown: one of the others,
                // drawn from what the last selection offered.
                if (Contains(names, name) && othersLeft()) {
                    std::vector<std::string> others;
                    for (const std::string& c : offered)
                        if (!Contains(names, c)) others.push_back(c);
                    name = others[static_cast<std::size_t>(
                        FRandom.Next(static_cast<int>(others.size())))];
                }
                FLastWall = name;
            }
            if (Pictures.Draw(i, name, PictureKind(name), failure)) break;
            Skip(name, failure);
            kept = false;
            if (tries == 0) {
                FHost.AllTriesFailed(failure);
                return std::nullopt;
            }
        }
        names.push_back(name);
    }
    return names;
}

void TChange::Show(const std::string& File, bool Recent) {
    FHost.SetDeskWallpaper(File);
    if (Recent) FRecent.Push(FLastWall);
    FHost.PictureInHandChanged();
    FHost.ProcessMessages();
}

} // namespace lv
