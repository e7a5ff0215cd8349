/*
 * Maps the palette calls onto GDI palette objects, so the handle is the system's own and GDI, not
 * a list kept here, tells whether it is live.
 */
#include "sys/Palette.h"

#include <vector>
#include <windows.h>

namespace sys {

TPaletteHandle CreatePaletteOf(const TPaletteEntry* entries, unsigned count) {
    if (count == 0 || count > 256) return nullptr;
    // LOGPALETTE already holds one entry, so this leaves room for one more than count.
    std::vector<unsigned char> buf(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    for (unsigned i = 0; i < count; ++i)
        lp->palPalEntry[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue,
                              entries[i].peFlags};
    // GDI copies the entries, so the buffer may go on return.
    return CreatePalette(lp);
}

unsigned GetPaletteEntriesOf(TPaletteHandle palette, unsigned start, unsigned count,
                             TPaletteEntry* out) {
    // The cast below writes straight into the caller's array, which needs equal entry sizes.
    static_assert(sizeof(PALETTEENTRY) == sizeof(TPaletteEntry));
    return GetPaletteEntries(static_cast<HPALETTE>(palette), start, count,
                             reinterpret_cast<PALETTEENTRY*>(out));
}

bool DeletePaletteOf(TPaletteHandle palette) {
    return DeleteObject(palette) != 0;
}

bool IsLivePalette(TPaletteHandle palette) {
    return palette && GetObjectType(palette) == OBJ_PAL;
}

} // namespace sys
