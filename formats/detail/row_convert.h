// Row-by-row conversion helper shared by the pixel-format conversions.
#pragma once

#include <cstdint>

#include "formats/bitmap.h"

#include "formats/byte_order.h"

namespace pagimo::formats::detail {

// Allocates result as a bitmap of source's size in the target format and calls
// rowFn(sourceRow, resultRow, width) for every row. Returns false (result empty) when
// the allocation is refused.
template <class RowFn>
bool convertRows(const TIEBitmap& source, TIEPixelFormat target, TIEBitmap& result, RowFn&& rowFn) {
    if (!result.Allocate(source.Width(), source.Height(), target)) return false;
    const auto width = static_cast<std::size_t>(source.Width());
    for (int y = 0; y < source.Height(); ++y) rowFn(source.Row(y), result.Row(y), width);
    return true;
}

// 8-bit and 16-bit sample scaling: 8 to 16 multiplies by 257, 16 to 8 rounds, so a
// round trip from 8 bits is exact.
inline std::uint16_t widen8(std::uint8_t v) { return static_cast<std::uint16_t>(v * 257); }
inline std::uint8_t narrow16(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128) / 257); }

}  // namespace pagimo::formats::detail
