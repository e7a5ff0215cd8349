#pragma once
// Choosing the next wallpaper: the candidates come from the file list or from one folder, and
// one is picked at random, at random without repetition, or next to the last wallpaper.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
};

// The next picture's path, or empty when there is no candidate. A pending ForcedName wins once
// and is cleared. Lst receives the candidates. In the no-repeat mode the history in the store
// below Root is consulted and updated; registry errors raise ERegistryException.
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

// Every file of Folder (which ends in the separator), hidden and system files included, folders
// not, as Folder + name in the order the file system gives them. None for an empty Folder.
std::vector<std::string> FolderFiles(const std::string& Folder);

// Whether a file (not a folder) of that name exists.
bool FileExists(const std::string& Name);

} // namespace lv
