// The 64-bit host's reader of its 32-bit helper's replies, which come from a process that runs
// outside plug-ins. Input: the question asked (1 byte), then the reply's bytes. A picture's
// reply then goes through the checks the host makes before it allocates the rows' block.
#include <cstddef>
#include <cstdint>

#include "plugins/SpiMessage.h"
#include "plugins/SusiePlugIn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 1) return 0;
    namespace spi = plugins::spi;
    const auto op = static_cast<spi::TOp>(Data[0] % 5 + 1);
    const std::uint8_t* message = Data + 1;
    const std::size_t size = Size - 1;
    if (const auto length = spi::MessageLength(message, size); length && *length > size)
        __builtin_trap();
    const auto reply = spi::DecodeReply(message, size, op);
    if (reply && reply->Op == spi::TOp::GetPicture && reply->Result == 0) {
        if (reply->Info.size() > spi::MaxInfo || reply->BitsSize > spi::MaxBits) __builtin_trap();
        std::size_t needed = 0;
        if (plugins::CheckPicture(reply->Info.data(), reply->Info.size(), nullptr, reply->BitsSize,
                                  &needed) &&
            needed > reply->BitsSize)
            __builtin_trap();
    }
    if (reply && reply->Pairs.size() > spi::MaxPairs) __builtin_trap();
    // The helper's reader of requests shares the encoding.
    spi::DecodeRequest(message, size);
    return 0;
}
