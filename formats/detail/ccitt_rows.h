// Row helpers shared by the fax encoder and decoder: the changing elements of a packed
// 1-bit row (T.4 4.2.1.3.1), and painting a row back from them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pagimo::formats::ccitt::detail {

// The byte with its bit order reversed: converts between FillOrder 1 and 2.
inline constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
        table[v] = static_cast<std::uint8_t>(r);
    }
    return table;
}();

// Eight bytes from p taken big-endian; bytes at or past `available` read as zero.
inline std::uint64_t loadBigEndian64(const std::uint8_t* p, std::size_t available) {
    std::uint64_t v = 0;
    if (available >= 8) {
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
    for (std::size_t i = 0; i < available; ++i) v |= std::uint64_t{p[i]} << (56 - 8 * i);
    return v;
}

// Writes the changing elements of a row to `changes`: the positions where a pixel's colour
// differs from the pixel before it (pixel -1 being white), in increasing order, so that
// even entries start black runs and odd entries white runs. `blackBit` is the bit value of
// a black pixel. Returns the count, at most width. Reads only the row's (width + 7) / 8
// bytes; bits past the width are ignored.
inline std::size_t findChanges(const std::uint8_t* row, std::uint32_t width, unsigned blackBit,
                               std::int32_t* changes) {
    const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
    const std::uint64_t senseMask = blackBit ? 0 : ~std::uint64_t{0};
    std::size_t count = 0;
    std::uint64_t colourMask = 0;  // all ones while the current colour is black
    std::size_t p = 0;
    while (p < width) {
        const std::size_t byte = p >> 3;
        const unsigned offset = static_cast<unsigned>(p & 7);
        const std::uint64_t w =
            (loadBigEndian64(row + byte, rowBytes - byte) ^ senseMask ^ colourMask) << offset;
        if (w == 0) {
            p += 64 - offset;
            continue;
        }
        p += static_cast<std::size_t>(std::countl_zero(w));
        if (p >= width) break;
        changes[count++] = static_cast<std::int32_t>(p);
        colourMask = ~colourMask;
    }
    return count;
}

// Sets (value true) or clears the bits of pixels [start, end) of a packed row.
inline void paintRun(std::uint8_t* row, std::size_t start, std::size_t end, bool value) {
    if (start >= end) return;
    const std::size_t first = start >> 3, last = (end - 1) >> 3;
    const auto headMask = static_cast<std::uint8_t>(0xFFu >> (start & 7));
    const auto tailMask = static_cast<std::uint8_t>(0xFFu << (7 - ((end - 1) & 7)));
    auto apply = [&](std::size_t i, std::uint8_t mask) {
        row[i] = value ? static_cast<std::uint8_t>(row[i] | mask)
                       : static_cast<std::uint8_t>(row[i] & ~mask);
    };
    if (first == last) {
        apply(first, static_cast<std::uint8_t>(headMask & tailMask));
        return;
    }
    apply(first, headMask);
    if (last > first + 1) std::memset(row + first + 1, value ? 0xFF : 0x00, last - first - 1);
    apply(last, tailMask);
}

// Paints a row of `width` pixels from its changing elements: white everywhere, then the
// black runs [changes[0], changes[1]), [changes[2], changes[3]), ...; an odd count leaves
// the last run black to the row's end. Bits past the width are white.
inline void paintRow(std::uint8_t* row, std::uint32_t width, const std::int32_t* changes,
                     std::size_t count, unsigned blackBit) {
    const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
    std::memset(row, blackBit ? 0x00 : 0xFF, rowBytes);
    const bool value = blackBit != 0;
    for (std::size_t i = 0; i < count; i += 2) {
        const auto start = static_cast<std::size_t>(changes[i]);
        const std::size_t end = i + 1 < count ? static_cast<std::size_t>(changes[i + 1]) : width;
        paintRun(row, start, end, value);
    }
}

}  // namespace pagimo::formats::ccitt::detail
