#pragma once
// The one place where sizes computed from outside data (dimensions x depth, counts x entry sizes)
// are multiplied and added: in 64 bits, and refused once they pass a limit, so that a hostile
// header can neither wrap a size nor make us allocate one we cannot use.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

namespace tk {

// Largest size one buffer of ours may have: what a signed 32-bit size field can hold.
inline constexpr std::uint64_t MaxBufferSize = std::numeric_limits<std::int32_t>::max();

// Product of the factors, or nothing when it exceeds `limit`.
constexpr std::optional<std::uint64_t> CheckedProduct(std::initializer_list<std::uint64_t> factors,
                                                      std::uint64_t limit = MaxBufferSize) {
    std::uint64_t r = 1;
    for (std::uint64_t f : factors) {
        if (f != 0 && r > limit / f) return std::nullopt;
        r *= f;
    }
    if (r > limit) return std::nullopt;
    return r;
}

// Sum of the terms, or nothing when it exceeds `limit`.
constexpr std::optional<std::uint64_t> CheckedSum(std::initializer_list<std::uint64_t> terms,
                                                  std::uint64_t limit = MaxBufferSize) {
    std::uint64_t r = 0;
    for (std::uint64_t t : terms) {
        if (t > limit || r > limit - t) return std::nullopt;
        r += t;
    }
    return r;
}

} // namespace tk
