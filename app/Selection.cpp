#include "app/Selection.h"

#include <chrono>
#include <optional>

#include "app/Settings.h"
#include "sys/AnsiText.h"
#include "sys/FindFile.h"

namespace lv {

namespace {

// Files of every kind, hidden and system ones included, but no folders and no volume label.
constexpr int FileMask = sys::faReadOnly | sys::faHidden | sys::faSysFile | sys::faArchive;
static_assert(FileMask == 39);

template <class Keep>
void BuildCandidates(const TSelectionInput& in, std::vector<std::string>& lst, Keep keep) {
    if (in.IsDir) {
        // An empty folder name names no folder: searching the drive's root instead would
        // offer pictures the user never chose.
        if (in.DirName.empty()) return;
        for (std::string& path : FolderFiles(AppendBackslash(in.DirName)))
            if (keep(path)) lst.push_back(std::move(path));
    } else {
        for (const std::string& entry : in.ListEntries)
            if (keep(entry)) lst.push_back(entry);
    }
}

std::string PickNeighbour(const TSelectionInput& in, const std::vector<std::string>& lst) {
    const auto n = static_cast<std::ptrdiff_t>(lst.size());
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (lst[static_cast<std::size_t>(i)] == in.LastWall) found = i;
    std::ptrdiff_t pick;
    if (found < 0) {
        pick = in.RUp ? n - 1 : 0;
    } else {
        pick = in.RUp ? found - 1 : found + 1;
        if (pick < 0) pick = n - 1;
        if (pick >= n) pick = 0;
    }
    return lst[static_cast<std::size_t>(pick)];
}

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

std::string GetFileName(sys::TRegKey& Root, const TSelectionInput& Input, std::string& ForcedName,
                        std::vector<std::string>& Lst, TRandomSource& Random) {
    if (!ForcedName.empty()) {
        std::string result = std::move(ForcedName);
        ForcedName.clear();
        return result;
    }

    std::optional<TRegIniFile> store;
    if (Input.RRandom2) store.emplace(Root, StoreKey);

    Lst.clear();
    BuildCandidates(Input, Lst, [&](const std::string& path) {
        return !Input.RRandom2 || !IsShown(*store, path);
    });
    if (Lst.empty()) {
        if (!Input.RRandom2) return {};
        // Every candidate has been shown: a new cycle over all of them.
        BuildCandidates(Input, Lst, [](const std::string&) { return true; });
        if (Lst.empty()) return {};
        EraseHistory(*store);
    }

    std::string result;
    if (Input.RRandom || Input.RRandom2)
        result = Lst[static_cast<std::size_t>(Random.Next(static_cast<int>(Lst.size())))];
    else
        result = PickNeighbour(Input, Lst);

    if (Input.RRandom2) MarkShown(*store, result);
    return result;
}

std::string AppendBackslash(const std::string& Text) {
    return sys::EndsWithDelimiter(Text, PathDelim) ? Text : Text + PathDelim;
}

std::vector<std::string> FolderFiles(const std::string& Folder) {
    std::vector<std::string> files;
    if (Folder.empty()) return files;
    sys::TSearchRec rec;
    if (sys::FindFirst(Folder + "*.*", FileMask, rec) != 0) return files;
    do {
        files.push_back(Folder + rec.Name);
    } while (sys::FindNext(rec) == 0);
    sys::FindClose(rec);
    return files;
}

bool FileExists(const std::string& Name) {
    // A pattern would match other files; the system's names never hold these characters.
    if (Name.empty() || Name.find_first_of("*?") != std::string::npos) return false;
    sys::TSearchRec rec;
    if (sys::FindFirst(Name, FileMask, rec) != 0) return false;
    sys::FindClose(rec);
    return true;
}

} // namespace lv
