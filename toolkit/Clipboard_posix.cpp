/*
 * Keeps the clipboard in a map from format to memory block. SetAsHandle frees every block held
 * before storing the new one, so at most one format is present afterwards, and GetAsHandle lends
 * the stored handle while ownership stays here.
 */
#include "toolkit/Clipboard.h"

#include <map>

#include "toolkit/SysUtils.h"

namespace {
// The clipboard owns the blocks handed to it, until it is emptied or the program ends.
struct TContents : std::map<std::uint16_t, sys::TGlobalHandle> {
    ~TContents() {
        for (auto& entry : *this) sys::GlobalFreeBlock(entry.second);
    }
};
TContents& Contents() {
    static TContents m;
    return m;
}
void Empty() {
    // The map holds bare handles, so the blocks must be freed before clear drops them.
    for (auto& [format, block] : Contents()) sys::GlobalFreeBlock(block);
    Contents().clear();
}
} // namespace

void TClipboard::Open() {
    ++FOpenRefCount;
}

void TClipboard::Close() {
    if (FOpenRefCount > 0) --FOpenRefCount;
}

sys::TGlobalHandle TClipboard::GetAsHandle(std::uint16_t Format) {
    Open();
    auto it = Contents().find(Format);
    sys::TGlobalHandle h = it == Contents().end() ? nullptr : it->second;
    Close();
    return h;
}

void TClipboard::SetAsHandle(std::uint16_t Format, sys::TGlobalHandle Data) {
    Open();
    Empty();
    Contents()[Format] = Data;
    Close();
}

TClipboard* Clipboard() {
    static TClipboard c;
    return &c;
}
