#include "app/Selection.h"

#include <chrono>
#include <optional>

#include "app/Settings.h"
#include "sys/AnsiText.h"
#include "sys/FindFile.h"

namespace lv {

namespace {

const std::vector<std::string> NoFiles;

} // namespace

void TRandomSource::SeedFromClock() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    FGen.seed(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

int TRandomSource::Next(int Range) {
    if (Range < 2) return 0;
    // Draws past the last whole multiple of Range are thrown back, so every index is as likely.
    const std::uint64_t range = static_cast<std::uint64_t>(Range);
    const std::uint64_t span = std::uint64_t{1} << 32;
    const std::uint64_t limit = span - span % range;
    for (;;) {
        const std::uint64_t x = FGen();
        if (x < limit) return static_cast<int>(x % range);
    }
}

const std::vector<std::string>& TSelector::Source(const TSelectionInput& in,
                                                  std::unique_ptr<sys::TFolderWatch> Watch) {
    if (in.IsDir) {
        // An empty folder name names no folder: searching the drive's root instead would
        // offer pictures the user never chose.
        if (in.DirName.empty())
            FListing.Drop();
        else
            FListing.Update(AppendBackslash(in.DirName), in.Subfolders, std::move(Watch));
        if (!FSourceIsDir || FListing.Version() != FListingVersion) ++FSourceVersion;
        FSourceIsDir = true;
        FListingVersion = FListing.Version();
        return in.DirName.empty() ? NoFiles : FListing.Paths();
    }
    if (FSourceIsDir || in.ListEntries != FList) {
        FList = in.ListEntries;
        ++FSourceVersion;
    }
    FSourceIsDir = false;
    return FList;
}

std::uint64_t TSelector::HashOf(sys::TRegKey& Root, const std::string& Path) const {
    return NameHash(Root.NameKey(Path));
}

void TSelector::UpdateFlags(sys::TRegKey& Root, const TSelectionInput& in, TRegIniFile* Store) {
    const bool History = Store != nullptr;
    const std::vector<std::string>& paths = in.IsDir ? FListing.Paths() : FList;
    const std::size_t n = in.IsDir && in.DirName.empty() ? 0 : paths.size();
    const auto keys = [&Root](const std::vector<std::string>& Names) {
        std::unordered_set<std::string> k;
        for (const std::string& e : Names) k.insert(Root.NameKey(e));
        return k;
    };
    if (in.Excluded != FExcluded) {
        FExcluded = in.Excluded;
        FExcludedKeys = keys(FExcluded);
        ++FExcludedVersion;
    }
    if (in.Skipped != FSkipped) {
        FSkipped = in.Skipped;
        FSkippedKeys = keys(FSkipped);
        ++FExcludedVersion;
    }
    const bool needKeys = History || !FExcludedKeys.empty() || !FSkippedKeys.empty();
    if (FFlagsFor != FSourceVersion) {
        FFlags.assign(n, 0);
        FFlagsFor = FSourceVersion;
        FExcludedFor = 0;
        FHistoryValid = false;
    }
    if (needKeys && FHashesFor != FSourceVersion) {
        FHashes.resize(n);
        for (std::size_t i = 0; i < n; ++i) FHashes[i] = HashOf(Root, paths[i]);
        FHashesFor = FSourceVersion;
    }
    if (FExcludedFor != FExcludedVersion) {
        std::unordered_set<std::uint64_t> hashes;
        for (const std::string& k : FExcludedKeys) hashes.insert(NameHash(k));
        for (const std::string& k : FSkippedKeys) hashes.insert(NameHash(k));
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t f = FFlags[i] & ~(FlagExcluded | FlagSkipped);
            if (!hashes.empty() && hashes.count(FHashes[i])) {
                const std::string key = Root.NameKey(paths[i]);
                if (FExcludedKeys.count(key)) f |= FlagExcluded;
                if (FSkippedKeys.count(key)) f |= FlagSkipped;
            }
            FFlags[i] = f;
        }
        FExcludedFor = FExcludedVersion;
    }
    if (History && (!FHistoryValid || FHistoryFor != FHistory.Version())) {
        // Not read whole (far more values than candidates): each candidate's own value.
        std::unique_ptr<sys::TRegKey> section;
        if (!FHistory.Complete()) section = Store->OpenSectionKey(HistorySection);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t f = FFlags[i] & ~(FlagShown | FlagBad);
            THistorySet::TState state = THistorySet::NotShown;
            if (!FHistory.Complete()) {
                if (section) state = THistorySet::Read(*section, paths[i]);
                if (state == THistorySet::NotShown && FHistory.MayHave(FHashes[i]))
                    state = FHistory.Test(Root.NameKey(paths[i]));
            } else if (FHistory.MayHave(FHashes[i])) {
                state = FHistory.Test(Root.NameKey(paths[i]));
            }
            if (state == THistorySet::Shown) f |= FlagShown;
            if (state == THistorySet::BadType) f |= FlagBad;
            FFlags[i] = f;
        }
        FHistoryFor = FHistory.Version();
        FHistoryValid = true;
    }
}

const std::vector<std::string>& TSelector::Update(sys::TRegKey& Root, const TSelectionInput& Input,
                                                  TRegIniFile* Store,
                                                  std::unique_ptr<sys::TFolderWatch> Watch) {
    const std::vector<std::string>& paths = Source(Input, std::move(Watch));
    if (Store) FHistory.Sync(*Store, paths.size());
    UpdateFlags(Root, Input, Store);
    return paths;
}

void TSelector::Prepare(sys::TRegKey& Root, const TSelectionInput& Input,
                        std::unique_ptr<sys::TFolderWatch> Watch) {
    // The store is opened for reading only: the read-ahead must not make it, nor make it again
    // when it is deleted meanwhile. Without one there is no history to read ahead.
    std::optional<TRegIniFile> store;
    std::unique_ptr<sys::TRegKey> key;
    if (Input.RRandom2 && Root.OpenKey(StoreKey, false, true, key) == sys::regSuccess)
        store.emplace(std::move(key), StoreKey);
    Update(Root, Input, store ? &*store : nullptr, std::move(Watch));
}

std::string TSelector::GetFileName(sys::TRegKey& Root, const TSelectionInput& Input,
                                   std::string& ForcedName, TRandomSource& Random,
                                   std::vector<std::string>* Lst) {
    FOnlySkippedLeft = false;
    if (!ForcedName.empty()) {
        std::string result = std::move(ForcedName);
        ForcedName.clear();
        return result;
    }

    const bool noRepeat = Input.RRandom2;
    std::optional<TRegIniFile> store;
    if (noRepeat) store.emplace(Root, StoreKey);

    if (Lst) Lst->clear();
    const std::vector<std::string>& paths = Update(Root, Input, noRepeat ? &*store : nullptr);
    const std::size_t n = paths.size();

    // The candidates, as the design's list would hold them: every file that is not excluded
    // (nor skipped), and in the no-repeat mode not yet shown.
    const std::uint8_t passed = FlagExcluded | FlagSkipped;
    std::uint8_t skip = passed;
    if (noRepeat) {
        skip |= FlagShown;
        // The design reads each candidate's value in turn: the first of a wrong kind fails.
        for (std::size_t i = 0; i < n; ++i)
            if ((FFlags[i] & (FlagBad | passed)) == FlagBad) tk::RaiseInvalidType(paths[i]);
    }
    const auto none = [&] {
        for (std::size_t i = 0; i < n; ++i)
            if ((FFlags[i] & passed) == FlagSkipped) FOnlySkippedLeft = true;
        return std::string();
    };
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += !(FFlags[i] & skip);
    if (count == 0) {
        if (!noRepeat) return none();
        // Every candidate has been shown: a new cycle over all of them.
        skip = passed;
        for (std::size_t i = 0; i < n; ++i) count += !(FFlags[i] & skip);
        if (count == 0) return none();
        FHistory.Erase(*store);
        for (std::uint8_t& f : FFlags) f &= ~(FlagShown | FlagBad);
        FHistoryFor = FHistory.Version();
    }
    if (Lst) {
        Lst->reserve(count);
        for (std::size_t i = 0; i < n; ++i)
            if (!(FFlags[i] & skip)) Lst->push_back(paths[i]);
    }

    std::size_t pick = n;
    if (Input.RRandom || noRepeat) {
        // The k-th candidate, k drawn as the design draws it.
        std::size_t k = static_cast<std::size_t>(Random.Next(static_cast<int>(count)));
        for (pick = 0; pick < n; ++pick)
            if (!(FFlags[pick] & skip) && k-- == 0) break;
    } else {
        // Next to the last occurrence of the last wallpaper (exact comparison). An excluded
        // last wallpaper still marks the place, so the step goes on from there.
        std::size_t found = n;
        for (std::size_t i = 0; i < n; ++i)
            if (paths[i] == Input.LastWall) found = i;
        const bool up = Input.RUp;
        if (found == n) {
            pick = up ? n : static_cast<std::size_t>(-1);
            found = pick;
        }
        for (std::size_t step = 0; step < n; ++step) {
            found = up ? (found == 0 || found == static_cast<std::size_t>(-1) ? n - 1 : found - 1)
                       : (found + 1 >= n ? 0 : found + 1);
            if (!(FFlags[found] & skip)) {
                pick = found;
                break;
            }
        }
    }
    std::string result = paths[pick];

    if (noRepeat) {
        const std::string key = Root.NameKey(result);
        FHistory.Mark(*store, result, key);
        const std::uint64_t h = NameHash(key);
        // Every candidate under that name (the same path twice, or in another case) is shown.
        for (std::size_t i = 0; i < n; ++i)
            if (FHashes[i] == h && (paths[i] == result || Root.NameKey(paths[i]) == key))
                FFlags[i] = static_cast<std::uint8_t>((FFlags[i] | FlagShown) & ~FlagBad);
        FHistoryFor = FHistory.Version();
    }
    return result;
}

std::string GetFileName(sys::TRegKey& Root, const TSelectionInput& Input, std::string& ForcedName,
                        std::vector<std::string>& Lst, TRandomSource& Random) {
    const bool forced = !ForcedName.empty();
    TSelector selector;
    std::vector<std::string> candidates;
    std::string result = selector.GetFileName(Root, Input, ForcedName, Random, &candidates);
    if (!forced) Lst = std::move(candidates);
    return result;
}

std::string AppendBackslash(const std::string& Text) {
    return sys::EndsWithDelimiter(Text, PathDelim) ? Text : Text + PathDelim;
}

std::optional<TFileStamp> FileStamp(const std::string& Name) {
    // A pattern would match other files; the system's names never hold these characters.
    if (Name.empty() || Name.find_first_of("*?") != std::string::npos) return std::nullopt;
    sys::TSearchRec rec;
    if (sys::FindFirst(Name, FileMask, rec) != 0) return std::nullopt;
    return TFileStamp{rec.Size, rec.Time};
}

bool FileExists(const std::string& Name) {
    return FileStamp(Name).has_value();
}

} // namespace lv
