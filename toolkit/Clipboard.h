#pragma once
// The toolkit's clipboard object: data handles by format. Win32: the system clipboard;
// POSIX: a process-local stand-in with the same protocol.
#include <cstdint>

#include "sys/GlobalMem.h"
#include "toolkit/Classes.h"

class TClipboard : public TPersistent {
public:
    // Opens may nest; the clipboard closes with the last Close. Raises Exception
    // "Cannot open clipboard" when the system refuses.
    void Open();
    void Close();
    // The data handle for Format, 0 when there is none. The clipboard keeps it.
    sys::TGlobalHandle GetAsHandle(std::uint16_t Format);
    // Empties the clipboard and hands it Data; the clipboard owns the block from then on.
    void SetAsHandle(std::uint16_t Format, sys::TGlobalHandle Data);
    std::string ClassName() const override { return "TClipboard"; }

private:
    int FOpenRefCount = 0;
};

TClipboard* Clipboard();
