// PackBits run-length coding (TIFF 6.0 section 9).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/status.h"

namespace pagimo::formats {

// Appends the PackBits coding of one row to out. A run of 4 to 128 equal bytes becomes
// the byte 1 - length and the byte; other bytes are literals, written as count - 1 and
// the bytes, flushed at 128 bytes, before a run and at the end of the row. Runs never
// cross calls, so a row encodes on its own.
void PackBitsEncode(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

// Decodes from `in` until `expected` bytes are appended to out or the input ends. A
// header n of 0..127 copies n + 1 bytes, -127..-1 repeats the next byte 1 - n times, -128
// is skipped; a run that goes past `expected` is cut there (its input is still consumed).
// consumed, when given, receives the number of input bytes used, so rows of a strip can
// be decoded one after another. Returns Ok when `expected` bytes were produced, else
// Truncated (out holds what was decoded). Never reads past `in`.
Status PackBitsDecode(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out,
                      std::size_t* consumed = nullptr);

}  // namespace pagimo::formats
