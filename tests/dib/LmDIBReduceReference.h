#pragma once

#include <cstdint>
#include <vector>

#include "dib/LmDIBConvert.h"

namespace reducetest {

// The Low reduction of a 24-bit source to BitCount (8 or 4) bits as first written: its palette and
// its whole pixel buffer, padding included (zero).
void ReferenceLow(const TDIBInfos& Source, int BitCount, std::vector<TRGBQuad>& Palette,
                  std::vector<std::uint8_t>& Bits);

} // namespace reducetest
