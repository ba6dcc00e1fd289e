// Row helpers shared by the fax encoder and decoder: the changing elements of a packed
// 1-bit row (T.4 4.2.1.3.1), and painting a row back from them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>


namespace pagimo::formats::ccitt::detail {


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
        const std::uint64_t w = (loadBigEndian64(row + byte, rowBytes - byte) ^ senseMask ^ colourMask)
                                << offset;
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

// Sets the bits of pixels [start, end) in a row held as 64-bit words, pixel 0 in the most
// significant bit of word 0.
inline void setRun(std::uint64_t* words, std::size_t start, std::size_t end) {
    if (start >= end) return;
    const std::size_t first = start >> 6, last = (end - 1) >> 6;
    const std::uint64_t head = ~std::uint64_t{0} >> (start & 63);
    const std::uint64_t tail = ~std::uint64_t{0} << (63 - ((end - 1) & 63));
    if (first == last) {
        words[first] |= head & tail;
        return;
    }
    words[first] |= head;
    for (std::size_t i = first + 1; i < last; ++i) words[i] = ~std::uint64_t{0};
    words[last] |= tail;
}

// Paints a row of `width` pixels from its changing elements: the black runs are
// [changes[0], changes[1]), [changes[2], changes[3]), ...; an odd count leaves the last run
// black to the row's end; everything else, bits past the width included, is white.
// `words` is scratch space of (width + 63) / 64 words. Writes (width + 7) / 8 bytes.
inline void paintRow(std::uint8_t* row, std::uint32_t width, const std::int32_t* changes, std::size_t count,
                     unsigned blackBit, std::uint64_t* words) {
    const std::size_t wordCount = (std::size_t{width} + 63) / 64;
    std::fill_n(words, wordCount, 0);
    for (std::size_t i = 0; i < count; i += 2) {
        const auto start = static_cast<std::size_t>(changes[i]);
        const std::size_t end = i + 1 < count ? static_cast<std::size_t>(changes[i + 1]) : width;
        setRun(words, start, end);
    }
    const std::uint64_t flip = blackBit ? 0 : ~std::uint64_t{0};
    const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
    auto bigEndian = [&](std::size_t i) {
        std::uint64_t v = words[i] ^ flip;
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    };
    const std::size_t fullWords = rowBytes / 8;
    for (std::size_t i = 0; i < fullWords; ++i) {
        const std::uint64_t v = bigEndian(i);
        std::memcpy(row + i * 8, &v, 8);
    }
    if (fullWords < wordCount) {
        const std::uint64_t v = bigEndian(fullWords);
        std::memcpy(row + fullWords * 8, &v, rowBytes - fullWords * 8);
    }
}

}  // namespace pagimo::formats::ccitt::detail
