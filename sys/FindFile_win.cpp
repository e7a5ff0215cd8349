/*
 * Runs a masked file search on the Windows find functions, which match the names themselves.
 * FindFirst and FindNext each fetch one entry and pass it to FindMatching, which moves on past
 * unwanted attributes and then fills the record. The handle stays in the record until FindClose.
 */
#include "sys/FindFile.h"

#include <windows.h>

#include "sys/Text.h"

namespace sys {

namespace {

constexpr int SpecialAttrs = faHidden | faSysFile | faVolumeID | faDirectory;

// Skips entries whose special attributes were not asked for; 0 when one is left in Data.
int FindMatching(TSearchRec& F, WIN32_FIND_DATAW& Data) {
    while (static_cast<int>(Data.dwFileAttributes) & F.ExcludeAttr) {
        if (!FindNextFileW(F.FindHandle, &Data)) return static_cast<int>(GetLastError());
    }
    F.Name = WideToUtf8(Data.cFileName);
    F.Attr = static_cast<int>(Data.dwFileAttributes);
    F.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) |
                                       Data.nFileSizeLow);
    F.Time = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(Data.ftLastWriteTime.dwHighDateTime) << 32) |
        Data.ftLastWriteTime.dwLowDateTime);
    return 0;
}

} // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
    FindClose(F);
    // With Attr 0 all four special attributes exclude an entry; read-only and archive files still
    // pass.
    F.ExcludeAttr = ~Attr & SpecialAttrs;
    WIN32_FIND_DATAW Data;
    HANDLE h = FindFirstFileW(FileNameToWide(Path).c_str(), &Data);
    // The invalid handle is not stored: FindHandle stays null, as FindClose left it.
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    F.FindHandle = h;
    int result = FindMatching(F, Data);
    // The error code is already in result, so closing the search cannot disturb it.
    if (result != 0) FindClose(F);
    return result;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle) return ERROR_NO_MORE_FILES;
    WIN32_FIND_DATAW Data;
    if (!FindNextFileW(F.FindHandle, &Data)) return static_cast<int>(GetLastError());
    return FindMatching(F, Data);
}

void FindClose(TSearchRec& F) {
    // The "::" picks the Windows function, not this one.
    if (F.FindHandle) ::FindClose(F.FindHandle);
    F.FindHandle = nullptr;
}

} // namespace sys
