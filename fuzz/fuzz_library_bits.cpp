// The reader of a library's PE header, which decides where a plug-in is loaded: any bytes as
// the start of a file.
#include <cstddef>
#include <cstdint>

#include "plugins/LibraryBits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    plugins::ReadLibraryBits(Data, Size);
    return 0;
}
