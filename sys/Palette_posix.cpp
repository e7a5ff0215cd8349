/*
 * Keeps each palette as a heap object and records its address in one process-wide set, which is
 * asked before a handle is cast, so an unknown or deleted handle is refused without being
 * dereferenced.
 */
#include "sys/Palette.h"

#include <set>
#include <vector>

namespace sys {

namespace {
struct Palette {
    std::vector<TPaletteEntry> entries;
};
std::set<const void*>& Live() {
    static std::set<const void*> live;
    return live;
}
} // namespace

TPaletteHandle CreatePaletteOf(const TPaletteEntry* entries, unsigned count) {
    if (count == 0 || count > 256) return nullptr;
    auto* p = new Palette{std::vector<TPaletteEntry>(entries, entries + count)};
    Live().insert(p);
    return p;
}

unsigned GetPaletteEntriesOf(TPaletteHandle palette, unsigned start, unsigned count,
                             TPaletteEntry* out) {
    if (!IsLivePalette(palette)) return 0;
    const auto& e = static_cast<Palette*>(palette)->entries;
    if (start >= e.size()) return 0;
    // The test above keeps this subtraction from wrapping; with 16 entries, start 10 and count 10,
    // six are copied.
    unsigned n = static_cast<unsigned>(e.size()) - start;
    if (n > count) n = count;
    for (unsigned i = 0; i < n; ++i) out[i] = e[start + i];
    return n;
}

bool DeletePaletteOf(TPaletteHandle palette) {
    // Erasing doubles as the check: null or a second delete finds nothing.
    if (!Live().erase(palette)) return false;
    delete static_cast<Palette*>(palette);
    return true;
}

bool IsLivePalette(TPaletteHandle palette) {
    return palette && Live().count(palette) != 0;
}

} // namespace sys
