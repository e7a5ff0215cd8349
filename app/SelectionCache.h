#pragma once
// What the selection keeps between changes so that one change costs the same among 100,000
// pictures as among 100: the folder's listing, renewed when the folder changes, and the
// no-repeat history as a set, read again when its registry key was written from outside.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sys/FolderWatch.h"
#include "sys/Registry.h"
#include "toolkit/Registry.h"

namespace lv {

// The files of one folder (and of the folders beneath, when asked), as the selection's
// candidates: Folder + relative path, in the file system's order, depth first.
class TFolderListing {
public:
    // Brings the listing up to date for Folder (ending in the separator); reads the folder
    // again only when it is another one, or when it may have changed. A folder that is gone
    // leaves the listing empty. True when the listing was read anew. Watch, when given, is one
    // made for Folder and Subfolders, to be used if the folder is read now: made on a thread
    // that lives on, it outlasts a reading thread (the system ends a thread's notifications
    // with the thread).
    bool Update(const std::string& Folder, bool Subfolders,
                std::unique_ptr<sys::TFolderWatch> Watch = nullptr);
    const std::vector<std::string>& Paths() const { return FPaths; }
    // Changes whenever the listing is read anew.
    std::uint64_t Version() const { return FVersion; }
    void Drop();

private:
    void Read(std::unique_ptr<sys::TFolderWatch> Watch);

    std::string FFolder;
    bool FSubfolders = false;
    bool FValid = false;
    std::int64_t FTime = 0;
    std::unique_ptr<sys::TFolderWatch> FWatch;
    std::vector<std::string> FPaths;
    std::uint64_t FVersion = 0;
};

// Every file of Folder (ending in the separator), hidden and system files included, folders
// not, as Folder + name in the order the file system gives them; with Subfolders also the files
// of every folder beneath, each where its folder comes, as Folder + relative path. Junctions and
// symbolic links to folders are not followed, unreadable folders and paths longer than the
// system takes are passed over. Watch, when given, is told each folder read and its stamp.
std::vector<std::string> ListFolder(const std::string& Folder, bool Subfolders,
                                    sys::TFolderWatch* Watch = nullptr);

// A name key's hash: a quick first test before the keys are compared.
inline std::uint64_t NameHash(const std::string& Key) {
    return std::hash<std::string>{}(Key);
}

// The "History" section as a set of the registry's name keys (TRegKey::NameKey).
class THistorySet {
public:
    enum TState : std::uint8_t { NotShown = 0, Shown = 1, BadType = 2 };

    // Reads the section again when its last write time moved, or when the key cannot tell;
    // true when the set may have changed. A section of more values than there are Candidates
    // is not read whole: the set then holds only what is marked from now on, and each
    // candidate's own value is read instead (Complete is false).
    bool Sync(TRegIniFile& Store, std::size_t Candidates);
    bool Complete() const { return FComplete; }
    TState Test(const std::string& Key) const;
    // One path's value, read as the design reads it.
    static TState Read(sys::TRegKey& Section, const std::string& Path);
    // False when no key of that hash is in the set: then Test gives NotShown.
    bool MayHave(std::uint64_t Hash) const { return FHashes.count(Hash) != 0; }
    // Writes the value as the design does and keeps the set in step.
    void Mark(TRegIniFile& Store, const std::string& Path, const std::string& Key);
    void Erase(TRegIniFile& Store);
    std::size_t Size() const { return FShown.size(); }
    // Changes whenever the set is read again or erased.
    std::uint64_t Version() const { return FVersion; }

private:
    // A value's state as the design reads it.
    static TState StateOf(const sys::TRegData& Data);
    // Empties the set for a section that is (Present) or is not there, and moves the version.
    void Clear(bool Present);
    void TakeTime(TRegIniFile& Store);

    bool FLoaded = false;
    bool FPresent = false;
    bool FTimeKnown = false;
    bool FComplete = true;
    std::uint64_t FTime = 0;
    std::unordered_set<std::string> FShown;
    std::unordered_set<std::string> FBad;
    std::unordered_set<std::uint64_t> FHashes; // of both sets' keys
    std::uint64_t FVersion = 0;
};

} // namespace lv
