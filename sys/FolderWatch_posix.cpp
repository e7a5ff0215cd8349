#include "sys/FolderWatch.h"

#include <ctime>
#include <sys/stat.h>

namespace sys {

bool FolderTime(const std::string& Folder, std::int64_t& Time) {
    struct stat st;
    if (stat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    Time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// The portable build has no notification: every folder read is watched by its stamp.
struct TFolderWatch::TState {};

TFolderWatch::TFolderWatch(const std::string&, bool) : FState(std::make_unique<TState>()) {}

TFolderWatch::~TFolderWatch() = default;

void TFolderWatch::AddFolder(const std::string& Folder, std::int64_t Time) {
    // The file system stamps with a coarse clock: a stamp of the last moments could stay the
    // same through a change that follows at once, so such a folder is read again next time.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (nowNs - Time < 2000000000) FChanged = true;
    FFolders.emplace_back(Folder, Time);
}

bool TFolderWatch::Changed() {
    if (FChanged) return true;
    for (const auto& [folder, time] : FFolders) {
        std::int64_t now;
        if (!FolderTime(folder, now) || now != time) {
            FChanged = true;
            break;
        }
    }
    return FChanged;
}

} // namespace sys
