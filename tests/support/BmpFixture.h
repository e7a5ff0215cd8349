#pragma once
// Builds bitmap files and clipboard blocks byte by byte, so tests can state every header field,
// including the wrong ones.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline std::uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t Get16(const Bytes& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A 40-byte-header picture: header fields, optional masks, colour table, pixel data.
struct Info {
    std::int32_t width = 1, height = 1;
    std::uint16_t planes = 1, bitCount = 8;
    std::uint32_t compression = 0, sizeImage = 0;
    std::int32_t xPels = 0, yPels = 0;
    std::uint32_t clrUsed = 0, clrImportant = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks; // written after the header when not empty
    Bytes table;                      // colour table bytes as they stand in the file
    Bytes pixels;

    Bytes Block() const {
        Bytes b;
        Put32(b, headerSize);
        Put32(b, static_cast<std::uint32_t>(width));
        Put32(b, static_cast<std::uint32_t>(height));
        Put16(b, planes);
        Put16(b, bitCount);
        Put32(b, compression);
        Put32(b, sizeImage);
        Put32(b, static_cast<std::uint32_t>(xPels));
        Put32(b, static_cast<std::uint32_t>(yPels));
        Put32(b, clrUsed);
        Put32(b, clrImportant);
        for (auto m : masks) Put32(b, m);
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }

    // The file; bfSize is the true size unless given.
    Bytes File(std::int64_t bfSize = -1) const {
        Bytes block = Block();
        Bytes b{'B', 'M'};
        Put32(b, bfSize < 0 ? static_cast<std::uint32_t>(14 + block.size())
                            : static_cast<std::uint32_t>(bfSize));
        Put32(b, 0);
        Put32(b, static_cast<std::uint32_t>(14 + block.size() - pixels.size()));
        b.insert(b.end(), block.begin(), block.end());
        return b;
    }
};

// A colour table of n entries (blue, green, red, reserved) with entry i = (i, 2i, 3i, 0).
inline Bytes Table(int n) {
    Bytes t;
    for (int i = 0; i < n; ++i) {
        t.push_back(static_cast<std::uint8_t>(i));
        t.push_back(static_cast<std::uint8_t>(2 * i));
        t.push_back(static_cast<std::uint8_t>(3 * i));
        t.push_back(0);
    }
    return t;
}

} // namespace fixture
