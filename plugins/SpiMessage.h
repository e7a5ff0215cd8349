#pragma once
// The messages between the 64-bit program's plug-in host and its 32-bit plug-in helper. Each
// goes through a shared block as a magic, the body's length and the body. The helper runs
// outside plug-ins, so what it sends is outside input: every size and count in a reply is bounded
// here, before the host allocates anything from it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plugins::spi {

inline constexpr std::uint32_t Magic = 0x5053564C; // "LVSP"

// The shared block: requests at its start, replies after them.
inline constexpr std::size_t RequestArea = 128 * 1024;
inline constexpr std::size_t ReplyArea = 4 * 1024 * 1024;
inline constexpr std::size_t ControlSize = RequestArea + ReplyArea;

// Bounds of what a reply may carry: texts as long as the host's 256-byte buffers hold, the host's
// bound on pattern pairs, and a header block of a BITMAPINFO with every table a header can have.
inline constexpr std::size_t MaxText = 255;
inline constexpr std::uint32_t MaxPairs = 4096;
inline constexpr std::size_t MaxInfo = 64 * 1024;
inline constexpr std::size_t MaxName = 32767; // UTF-16 units of a long path
// Blocks of a 32-bit process.
inline constexpr std::uint64_t MaxBits = 0xFFFFFFFFu;

enum class TOp : std::uint32_t {
    Load = 1,        // Name: the plug-in's path; reply: its texts and entries
    Input = 2,       // Handle (0: the block lent before), Size: the picture's bytes
    IsSupported = 3, // Id; reply: Result
    GetPicture = 4,  // Id; reply: Result, and on 0 the header block and the rows' size
    Fetch = 5,       // Handle (0: as before), Size: that many bytes of rows there; reply: Result
};

struct TRequest {
    TOp Op = TOp::Load;
    std::uint32_t Id = 0;
    std::uint64_t Handle = 0;
    std::uint64_t Size = 0;
    std::u16string Name;
};

// What a plug-in told the helper when loaded.
enum class TLoadStatus : std::int32_t { Loaded = 0, CannotLoad = 1, NoPluginInfo = 2 };

struct TReply {
    TOp Op = TOp::Load;
    std::int32_t Result = 0;
    // Load
    std::uint32_t Id = 0;
    bool HasIsSupported = false, HasGetPicture = false;
    std::string APIVersion, PlugInName;
    std::vector<std::pair<std::string, std::string>> Pairs;
    // GetPicture on success
    std::vector<std::uint8_t> Info;
    std::uint64_t BitsSize = 0;
};

std::vector<std::uint8_t> EncodeRequest(const TRequest& Request);
std::vector<std::uint8_t> EncodeReply(const TReply& Reply);

// The whole message's length from its first 8 bytes (magic and body length), or nothing when
// those are wrong or it would not fit Area bytes.
std::optional<std::size_t> MessageLength(const std::uint8_t* Data, std::size_t Area);
// A message back from its bytes; nothing when they are not exactly one well-formed message.
std::optional<TRequest> DecodeRequest(const std::uint8_t* Data, std::size_t Size);
// A reply that must answer Expected.
std::optional<TReply> DecodeReply(const std::uint8_t* Data, std::size_t Size, TOp Expected);

} // namespace plugins::spi
