#pragma once
// File search with attribute masks: FindFirstFileW on Windows (UTF-8 names), opendir elsewhere.
//
// An entry is returned when its name matches the pattern in the last path component ("*" and
// "?", ASCII letters compared without regard to case) and each of its special attributes
// (faHidden, faSysFile, faVolumeID, faDirectory) is also in the requested mask. On POSIX a name
// starting with "." counts as hidden and "." and ".." are directories.
#include <cstdint>
#include <string>

namespace sys {

inline constexpr int faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08,
                     faDirectory = 0x10, faArchive = 0x20, faAnyFile = 0x3F;
// In Attr of an entry that is a junction or a symbolic link (never a search criterion).
inline constexpr int faReparsePoint = 0x400;

struct TSearchRec {
    std::string Name; // the bare name, no folder
    int Attr = 0;
    std::int64_t Size = 0;
    std::int64_t Time = 0; // last write, in the system's own units

    TSearchRec() = default;
    ~TSearchRec();
    TSearchRec(TSearchRec&& Other) noexcept;
    TSearchRec& operator=(TSearchRec&& Other) noexcept;
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;

    // Search state, used only by FindFirst, FindNext and FindClose.
    void* FindHandle = nullptr;
    int ExcludeAttr = 0;
    std::string Pattern;
};

// 0 when an entry was found (and F describes it), otherwise a system error code; a failed
// FindFirst leaves nothing open.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
// Ends the search; harmless when nothing is open. The record's destructor also ends it.
void FindClose(TSearchRec& F);

} // namespace sys
