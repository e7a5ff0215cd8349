#include "plugins/SpiHelper.h"

// Only 64-bit Windows has 32-bit libraries it cannot load itself.
std::unique_ptr<plugins::TSpiHelper> plugins::MakeSpiHelper(const std::string&, unsigned) {
    return nullptr;
}
