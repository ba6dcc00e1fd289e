// Word-at-a-time access to ie1g rows: 64 pixels per word, the leftmost pixel in the most
// significant bit, as the bytes of a row store them.
#pragma once


#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/bitmap.h"

namespace pagimo::ocr::detail {

// Loads up to 8 bytes of a row starting at `offset` as one word; bytes past rowLength
// read as `fill` (0x00 or 0xFF).
inline std::uint64_t loadWord(const std::uint8_t* row, std::size_t rowLength, std::size_t offset,
                              std::uint8_t fill = 0) {
    std::uint8_t bytes[8];
    const std::size_t n = offset < rowLength ? std::min<std::size_t>(8, rowLength - offset) : 0;
    std::memset(bytes, fill, sizeof bytes);
    std::memcpy(bytes, row + offset, n);
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// Stores the bytes of a word back into a row, never past rowLength.
inline void storeWord(std::uint8_t* row, std::size_t rowLength, std::size_t offset, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    const std::size_t n = offset < rowLength ? std::min<std::size_t>(8, rowLength - offset) : 0;
    std::memcpy(row + offset, &word, n);
}


// Mask of the first `count` pixels of a word (count 0..64).
constexpr std::uint64_t leadingPixels(int count) {
    return count <= 0 ? 0 : count >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> count);
}

// Black pixels of row y of an ie1g page from column x0 to x1 (exclusive), whole bytes
// counted at once.
inline int blackPixelsInRow(const formats::TIEBitmap& page, int y, int x0, int x1) {
    const std::uint8_t* row = page.Row(y);
    int black = 0;
    int x = x0;
    for (; x < x1 && (x & 7) != 0; ++x) black += page.GetBit(x, y) ? 0 : 1;
    for (; x + 8 <= x1; x += 8) black += std::popcount(static_cast<std::uint8_t>(~row[x >> 3]));
    for (; x < x1; ++x) black += page.GetBit(x, y) ? 0 : 1;
    return black;
}

}  // namespace pagimo::ocr::detail
