/*
 * Puts a nesting count in front of the system clipboard: only the outermost Open and Close reach
 * the system, so getting and setting work alone or inside a caller's own Open.
 */
#include "toolkit/Clipboard.h"

#include <windows.h>

#include "toolkit/SysUtils.h"

namespace {
// The clipboard needs an owner window to take data; a message-only one will do.
HWND OwnerWindow() {
    static HWND h = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    return h;
}
} // namespace

void TClipboard::Open() {
    if (FOpenRefCount == 0 && !OpenClipboard(OwnerWindow()))
        throw Exception("Cannot open clipboard");
    ++FOpenRefCount;
}

void TClipboard::Close() {
    if (FOpenRefCount == 0) return;
    if (--FOpenRefCount == 0) CloseClipboard();
}

sys::TGlobalHandle TClipboard::GetAsHandle(std::uint16_t Format) {
    Open();
    HANDLE h = GetClipboardData(Format);
    Close();
    return h;
}

void TClipboard::SetAsHandle(std::uint16_t Format, sys::TGlobalHandle Data) {
    Open();
    EmptyClipboard();
    // On success the system owns the block. On failure it is freed below before the exception, so
    // the caller must not free it again.
    bool taken = SetClipboardData(Format, Data) != nullptr;
    Close();
    if (!taken) {
        GlobalFree(Data);
        throw Exception("Cannot set clipboard data");
    }
}

TClipboard* Clipboard() {
    static TClipboard c;
    return &c;
}
