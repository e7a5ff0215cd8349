// The header reader that judges pictures before the system's decoders open them: any bytes as a
// file.
#include <cstddef>
#include <cstdint>

#include "toolkit/PictureSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const tk::TPictureSize s = tk::ReadPictureSize(Data, Size);
    if (s.Verdict == tk::TPictureVerdict::TooLarge || s.Verdict == tk::TPictureVerdict::Dishonest)
        (void)tk::PictureSizeError(s);
    return 0;
}
