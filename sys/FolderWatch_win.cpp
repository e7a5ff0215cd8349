#include "sys/FolderWatch.h"

#include <windows.h>

#include "sys/Text.h"

namespace sys {

namespace {

std::int64_t FileTimeValue(const FILETIME& T) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(T.dwHighDateTime) << 32) |
                                     T.dwLowDateTime);
}

} // namespace

bool FolderTime(const std::string& Folder, std::int64_t& Time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(FileNameToWide(Folder).c_str(), GetFileExInfoStandard, &data)) return false;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    Time = FileTimeValue(data.ftLastWriteTime);
    return true;
}

struct TFolderWatch::TState {
    HANDLE Change = INVALID_HANDLE_VALUE;
};

TFolderWatch::TFolderWatch(const std::string& Folder, bool Subtree)
    : FState(std::make_unique<TState>()) {
    FState->Change =
        FindFirstChangeNotificationW(FileNameToWide(Folder).c_str(), Subtree ? TRUE : FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
}

TFolderWatch::~TFolderWatch() {
    if (FState->Change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(FState->Change);
}

void TFolderWatch::AddFolder(const std::string& Folder, std::int64_t Time) {
    // Stamps come from a coarse clock (and the notification a moment late): a folder stamped in
    // the last moments could hide a change that follows at once, so it is read again next time.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    if (FileTimeValue(ft) - Time < 20000000) FChanged = true;
    // The stamps are exact where the notification may come late, and not every system gives
    // one for the folders beneath (wine reports only the top folder's own entries).
    FFolders.emplace_back(Folder, Time);
}

bool TFolderWatch::Changed() {
    if (FChanged) return true;
    // Without a notification (a share that gives none) the stamps alone tell.
    if (FState->Change != INVALID_HANDLE_VALUE &&
        WaitForSingleObject(FState->Change, 0) != WAIT_TIMEOUT)
        return FChanged = true;
    for (const auto& [folder, time] : FFolders) {
        std::int64_t now;
        if (!FolderTime(folder, now) || now != time) return FChanged = true;
    }
    return false;
}

} // namespace sys
