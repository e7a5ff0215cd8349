#pragma once
// Logical palettes. Win32: GDI palette objects; POSIX: a small object of our own with the same
// create / query / delete protocol, so that palette ownership is testable everywhere.
#include <cstdint>

namespace sys {

using TPaletteHandle = void*;

struct TPaletteEntry {
    std::uint8_t peRed, peGreen, peBlue, peFlags;
};

// Null when the palette cannot be made (also for a count of 0).
TPaletteHandle CreatePaletteOf(const TPaletteEntry* entries, unsigned count);
// Copies up to `count` entries from index `start`; returns how many were copied.
unsigned GetPaletteEntriesOf(TPaletteHandle palette, unsigned start, unsigned count,
                             TPaletteEntry* out);
bool DeletePaletteOf(TPaletteHandle palette);
// True while `palette` names a palette that has not been deleted.
bool IsLivePalette(TPaletteHandle palette);

} // namespace sys
