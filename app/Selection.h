#pragma once
// Choosing the next wallpaper: the candidates come from the file list or from one folder, and
// one is picked at random, at random without repetition, or next to the last wallpaper.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/SelectionCache.h"
#include "sys/FindFile.h"
#include "sys/Registry.h"

namespace lv {

// The pseudo-random source of the random modes; uniform, and seedable for tests.
class TRandomSource {
public:
    explicit TRandomSource(std::uint32_t Seed = 1) : FGen(Seed) {}
    virtual ~TRandomSource() = default;
    void Seed(std::uint32_t Value) { FGen.seed(Value); }
    void SeedFromClock();
    // Uniform in 0 .. Range - 1; 0 when Range < 2.
    virtual int Next(int Range);

private:
    std::mt19937 FGen;
};

// What the window's controls say when a picture is to be chosen.
struct TSelectionInput {
    bool IsDir = false;                   // folder mode instead of the list
    std::string DirName;                  // the folder
    std::vector<std::string> ListEntries; // ListBox, in the user's order
    bool RRandom = false;                 // the four mode buttons
    bool RRandom2 = false;
    bool RUp = false;
    bool RDown = false;
    std::string LastWall; // FLastWall
    // Beyond the design (the fourth page).
    bool Subfolders = false;           // folder mode takes the folders beneath as well
    std::vector<std::string> Excluded; // files that are never candidates
    // Files passed over as if excluded: pictures that could not be read, while unchanged.
    std::vector<std::string> Skipped;
};

// GetFileName with what it learnt kept for the next call: the same picks as the design's for
// the same candidates in the same order and the same history in the store, at a cost that does
// not grow with the number of candidates once the folder has been read. The folder's listing is
// renewed when the folder changes, the history's set when its key was written from outside.
class TSelector {
public:
    // Lst, when given, receives the candidates as the design's candidate list holds them.
    std::string GetFileName(sys::TRegKey& Root, const TSelectionInput& Input,
                            std::string& ForcedName, TRandomSource& Random,
                            std::vector<std::string>* Lst = nullptr);
    // Reads ahead what GetFileName would read for Input: the folder's listing and, in the
    // no-repeat mode, the history, and the candidates' flags. Chooses nothing and writes
    // nothing (a missing store stays missing). What changes before the next GetFileName is
    // seen there as usual, so a selector prepared on another thread can be moved in and used.
    // Watch: as for TFolderListing::Update, made for the folder of Input.
    void Prepare(sys::TRegKey& Root, const TSelectionInput& Input,
                 std::unique_ptr<sys::TFolderWatch> Watch = nullptr);
    // Whether the last GetFileName found no candidate only because the skipped files were
    // passed over.
    bool OnlySkippedLeft() const { return FOnlySkippedLeft; }

private:
    enum : std::uint8_t { FlagShown = 1, FlagBad = 2, FlagExcluded = 4, FlagSkipped = 8 };
    const std::vector<std::string>& Source(const TSelectionInput& Input,
                                           std::unique_ptr<sys::TFolderWatch> Watch);
    // Source, the history's set and the flags brought up to date; Store is null outside the
    // no-repeat mode.
    const std::vector<std::string>& Update(sys::TRegKey& Root, const TSelectionInput& Input,
                                           TRegIniFile* Store,
                                           std::unique_ptr<sys::TFolderWatch> Watch = nullptr);
    // Store is the open store in the no-repeat mode, else null.
    void UpdateFlags(sys::TRegKey& Root, const TSelectionInput& Input, TRegIniFile* Store);
    std::uint64_t HashOf(sys::TRegKey& Root, const std::string& Path) const;

    TFolderListing FListing;
    std::vector<std::string> FList;
    std::uint64_t FSourceVersion = 1;
    bool FSourceIsDir = false;
    std::uint64_t FListingVersion = 0;

    std::vector<std::string> FExcluded, FSkipped;
    std::unordered_set<std::string> FExcludedKeys, FSkippedKeys;
    std::uint64_t FExcludedVersion = 0;
    bool FOnlySkippedLeft = false;

    THistorySet FHistory;
    // Per candidate: the hash of its name key and its flags, valid for these versions.
    std::vector<std::uint64_t> FHashes;
    std::vector<std::uint8_t> FFlags;
    std::uint64_t FHashesFor = 0, FFlagsFor = 0, FExcludedFor = 0, FHistoryFor = 0;
    bool FHistoryValid = false;
};

// The next picture's path, or empty when there is no candidate, as a fresh TSelector gives it.
// A pending ForcedName wins once and is cleared. Lst receives the candidates. In the no-repeat mode
// the history in the store below Root is consulted and updated; registry errors raise
// ERegistryException.
std::string GetFileName(sys::TRegKey& Root, const TSelectionInput& Input, std::string& ForcedName,
                        std::vector<std::string>& Lst, TRandomSource& Random);

// The folder separator: "\" on Windows; the native build, which exists for tests, has "/".
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// Text with a separator at its end (a Shift-JIS character whose second byte is 0x5C is none).
std::string AppendBackslash(const std::string& Text);

// Files of every kind, hidden and system ones included, but no folders and no volume label.
inline constexpr int FileMask = sys::faReadOnly | sys::faHidden | sys::faSysFile | sys::faArchive;
static_assert(FileMask == 39);

// A file's size and last write time (in the system's units).
struct TFileStamp {
    std::int64_t Size = 0;
    std::int64_t Time = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};
// The stamp of the file (not a folder) of that name; none when there is no such file.
std::optional<TFileStamp> FileStamp(const std::string& Name);
// Whether a file (not a folder) of that name exists.
bool FileExists(const std::string& Name);

} // namespace lv
