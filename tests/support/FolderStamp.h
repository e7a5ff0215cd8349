#pragma once
// A folder's stamp set an hour back: a folder not written in the last moments, whose stamp the
// selection trusts (a fresh stamp makes it read the folder again). Shared by the selection's
// tests and its benchmark.
#include <chrono>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace folderstamp {

// False when the folder's stamp cannot be set.
inline bool SetFolderBack(const std::filesystem::path& Dir) {
#ifdef _WIN32
    HANDLE h = CreateFileW(Dir.wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 36000000000ull;
    const FILETIME back{t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &back);
    CloseHandle(h);
#else
    std::filesystem::last_write_time(
        Dir, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
#endif
    return true;
}

} // namespace folderstamp
