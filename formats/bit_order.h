// Reversing the bit order within bytes: converts packed 1-bit rows between most- and
// least-significant-bit-first order (TIFF FillOrder 1 and 2) and mirrors pixel groups.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pagimo::formats {

// Each byte value with its bit order reversed.
inline constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
        table[v] = static_cast<std::uint8_t>(r);
    }
    return table;
}();

// The bit order reversed within each of the word's eight bytes.
constexpr std::uint64_t ReverseBitsInBytes(std::uint64_t w) {
    w = ((w >> 1) & 0x5555555555555555u) | ((w & 0x5555555555555555u) << 1);
    w = ((w >> 2) & 0x3333333333333333u) | ((w & 0x3333333333333333u) << 2);
    return ((w >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((w & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// Reverses the bit order of every byte in place.
inline void ReverseBitsInPlace(std::span<std::uint8_t> bytes) {
    for (auto& b : bytes) b = kReversedBits[b];
}

}  // namespace pagimo::formats
