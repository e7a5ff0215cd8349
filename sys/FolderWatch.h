#pragma once
// Whether the entries of a folder may have changed: the system's change notification where it
// has one, and the folders' time stamps, which move when an entry is added, removed or renamed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sys {

// The folder's last write time in the system's own units; false when Folder names no folder.
bool FolderTime(const std::string& Folder, std::int64_t& Time);

class TFolderWatch {
public:
    // Watches Folder, and with Subtree every folder beneath it as well. Made before the
    // folder is read, so that what changes while it is read counts as a change.
    TFolderWatch(const std::string& Folder, bool Subtree);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // A folder read, with the time stamp it had before it was read: the watched folder itself
    // first, then (with Subtree) each folder beneath as it is read.
    void AddFolder(const std::string& Folder, std::int64_t Time);
    // True when something may have changed since the watch was made; also when a watched
    // folder is gone. Stays true once it was.
    bool Changed();

private:
    struct TState;
    std::unique_ptr<TState> FState;
    std::vector<std::pair<std::string, std::int64_t>> FFolders;
    bool FChanged = false;
};

} // namespace sys
