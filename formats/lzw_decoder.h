// LZW decoder for TIFF strips (TIFF 6.0 section 13): 9- to 12-bit codes read most
// significant bit first, Clear 256, end-of-information 257, the width growing one code
// early (when the next free code reaches 511, 1023, 2047).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/status.h"

namespace pagimo::formats {

// Decodes one code stream into out (replacing its content), producing at most `expected`
// bytes; never reads past `in`. Returns
// - Ok when end-of-information is reached or `expected` bytes are produced (the rest of
//   the stream is not examined);
// - Truncated when the data ends (or ends inside a code) before either; out holds what
//   was decoded, so a caller may accept a stream that lacks its end code;
// - BadCode for a code that is not yet in the table, a first code after Clear that is not
//   a literal, or a table that would grow past 4096 entries; out holds the bytes decoded
//   before it.
// The output buffer grows with the data, so a huge `expected` with little input does not
// allocate up front. Matches the LzwDecompressFn signature of TIOParamsVals.
Status LzwDecode(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out);

}  // namespace pagimo::formats
