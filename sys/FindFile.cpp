/*
 * Makes a search record the sole owner of its open search. Destruction ends the search, and a move
 * takes the handle and leaves null behind, so the source's destructor has nothing to close.
 */
#include "sys/FindFile.h"

#include <utility>

namespace sys {

TSearchRec::~TSearchRec() {
    FindClose(*this);
}

TSearchRec::TSearchRec(TSearchRec&& Other) noexcept
    : Name(std::move(Other.Name)), Attr(Other.Attr), Size(Other.Size), Time(Other.Time),
      FindHandle(std::exchange(Other.FindHandle, nullptr)), ExcludeAttr(Other.ExcludeAttr),
      Pattern(std::move(Other.Pattern)) {}

TSearchRec& TSearchRec::operator=(TSearchRec&& Other) noexcept {
    if (this != &Other) {
        // The search this record already holds must end before its handle is overwritten, or
        // nothing could close it.
        FindClose(*this);
        Name = std::move(Other.Name);
        Attr = Other.Attr;
        Size = Other.Size;
        Time = Other.Time;
        FindHandle = std::exchange(Other.FindHandle, nullptr);
        ExcludeAttr = Other.ExcludeAttr;
        Pattern = std::move(Other.Pattern);
    }
    return *this;
}

} // namespace sys
