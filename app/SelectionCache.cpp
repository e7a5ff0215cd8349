#include "app/SelectionCache.h"

#include "app/Selection.h"
#include "app/Settings.h"
#include "sys/FindFile.h"

namespace lv {

namespace {

#ifdef _WIN32
// The longest path the system opens, in UTF-16 units: 32,767 with the terminating zero, less
// the "\\?\UNC\" in place of "\\" that a long path goes to the system with.
constexpr std::size_t MaxPath = 32767 - 1 - 6;

// UTF-16 units of a UTF-8 text: one per character, two for one beyond the basic plane.
std::size_t PathLength(const std::string& Path) {
    std::size_t units = 0;
    for (const char c : Path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) ++units; // a lead byte or ASCII
        if (b >= 0xF0) ++units;          // four bytes: a surrogate pair
    }
    return units;
}
#else
// The longest path the system opens, in bytes (without its terminating zero).
constexpr std::size_t MaxPath = 4095;

std::size_t PathLength(const std::string& Path) {
    return Path.size();
}
#endif

bool IsDots(const std::string& Name) {
    return Name == "." || Name == "..";
}

} // namespace

std::vector<std::string> ListFolder(const std::string& Folder, bool Subfolders,
                                    sys::TFolderWatch* Watch) {
    std::vector<std::string> files;
    if (Folder.empty()) return files;
    const int mask = Subfolders ? FileMask | sys::faDirectory : FileMask;
    // One open search per level: a folder's files and folders come in the file system's order,
    // and the files of a folder beneath come where that folder does.
    struct TLevel {
        std::string Folder;
        sys::TSearchRec Rec;
        bool More;
    };
    std::vector<TLevel> stack;
    const auto enter = [&](std::string folder) {
        TLevel level{std::move(folder), {}, false};
        level.More = sys::FindFirst(level.Folder + "*.*", mask, level.Rec) == 0;
        if (level.More) stack.push_back(std::move(level));
    };
    enter(Folder);
    while (!stack.empty()) {
        TLevel& top = stack.back();
        if (!top.More) {
            stack.pop_back();
            continue;
        }
        const std::string name = top.Rec.Name;
        std::string path = top.Folder + name;
        const int attr = top.Rec.Attr;
        const std::int64_t time = top.Rec.Time;
        top.More = sys::FindNext(top.Rec) == 0;
        if (PathLength(path) > MaxPath) continue;
        if (!(attr & sys::faDirectory)) {
            files.push_back(std::move(path));
            continue;
        }
        // Junctions and links are not followed, so no folder is read twice and none loops.
        if (IsDots(name) || (attr & sys::faReparsePoint)) continue;
        path += PathDelim;
        if (Watch) Watch->AddFolder(path, time);
        enter(std::move(path)); // may move the stack: top is not used after this
    }
    return files;
}

void TFolderListing::Drop() {
    if (FValid || !FPaths.empty()) ++FVersion;
    FValid = false;
    FWatch.reset();
    FPaths.clear();
    FPaths.shrink_to_fit();
}

bool TFolderListing::Update(const std::string& Folder, bool Subfolders,
                            std::unique_ptr<sys::TFolderWatch> Watch) {
    std::int64_t time;
    if (!sys::FolderTime(Folder, time)) {
        // Gone (or never there): no candidates, and nothing kept that could come back stale.
        Drop();
        FFolder = Folder;
        return false;
    }
    if (FValid && Folder == FFolder && Subfolders == FSubfolders && time == FTime &&
        !FWatch->Changed())
        return false;
    FFolder = Folder;
    FSubfolders = Subfolders;
    FTime = time;
    Read(std::move(Watch));
    return true;
}

void TFolderListing::Read(std::unique_ptr<sys::TFolderWatch> Watch) {
    // Watch first: what changes while the folder is read shows at the next change.
    FWatch = Watch ? std::move(Watch) : std::make_unique<sys::TFolderWatch>(FFolder, FSubfolders);
    FWatch->AddFolder(FFolder, FTime);
    FPaths = ListFolder(FFolder, FSubfolders, FWatch.get());
    FValid = true;
    ++FVersion;
}

bool THistorySet::Sync(TRegIniFile& Store, std::size_t Candidates) {
    std::unique_ptr<sys::TRegKey> key = Store.OpenSectionKey(HistorySection);
    if (!key) {
        // Missing (or unreadable, which reads as missing): nothing is shown.
        const bool changed = !FLoaded || FPresent;
        if (changed)
            Clear(false);
        else
            FComplete = true;
        return changed;
    }
    std::uint64_t time = 0;
    const bool known = key->LastWriteTime(time) == sys::regSuccess;
    if (FLoaded && FPresent && known && FTimeKnown && time == FTime) return false;
    // The time is taken before the values: a write in between shows at the next question.
    Clear(true);
    FTimeKnown = known;
    FTime = time;
    // Each value costs the system a call: with fewer candidates than values, asking for each
    // candidate's own is less.
    std::size_t count = 0;
    FComplete = key->ValueCount(count) != sys::regSuccess || count <= Candidates;
    if (!FComplete) return true;
    std::vector<std::pair<std::string, sys::TRegData>> values;
    key->Values(values);
    FShown.reserve(values.size());
    FHashes.reserve(values.size());
    for (const auto& [name, data] : values) {
        const TState state = StateOf(data);
        if (state == NotShown) continue;
        auto& set = state == BadType ? FBad : FShown;
        FHashes.insert(NameHash(*set.insert(key->NameKey(name)).first));
    }
    return true;
}

THistorySet::TState THistorySet::StateOf(const sys::TRegData& Data) {
    std::string text;
    int v = 0;
    if (!tk::StringFromData(Data, text)) return BadType;
    return tk::TryStrToInt(text, v) && v != 0 ? Shown : NotShown;
}

THistorySet::TState THistorySet::Read(sys::TRegKey& Section, const std::string& Path) {
    sys::TRegData data;
    // A value that is missing or cannot be read is not shown.
    if (Section.QueryValue(Path, data) != sys::regSuccess) return NotShown;
    return StateOf(data);
}

void THistorySet::Clear(bool Present) {
    FShown.clear();
    FBad.clear();
    FHashes.clear();
    FLoaded = true;
    FPresent = Present;
    FComplete = true;
    ++FVersion;
}

THistorySet::TState THistorySet::Test(const std::string& Key) const {
    if (FBad.count(Key)) return BadType;
    return FShown.count(Key) ? Shown : NotShown;
}

void THistorySet::TakeTime(TRegIniFile& Store) {
    std::unique_ptr<sys::TRegKey> key = Store.OpenSectionKey(HistorySection);
    FPresent = key != nullptr;
    FTimeKnown = key && key->LastWriteTime(FTime) == sys::regSuccess;
}

void THistorySet::Mark(TRegIniFile& Store, const std::string& Path, const std::string& Key) {
    MarkShown(Store, Path);
    FBad.erase(Key);
    FShown.insert(Key);
    FHashes.insert(NameHash(Key));
    // Our own write moved the key's time: take the new one, so only others' writes count.
    TakeTime(Store);
}

void THistorySet::Erase(TRegIniFile& Store) {
    EraseHistory(Store);
    Clear(false);
}

} // namespace lv
