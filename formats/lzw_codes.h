// Code values of TIFF LZW (TIFF 6.0 section 13), shared by the encoder and decoder.
#pragma once

#include <cstdint>

namespace pagimo::formats::lzw {

inline constexpr std::uint32_t kClear = 256;
inline constexpr std::uint32_t kEnd = 257;
inline constexpr std::uint32_t kFirstFree = 258;
inline constexpr int kMinWidth = 9;
inline constexpr int kMaxWidth = 12;

// The code width grows after a code once the next free code reaches 2^width - 1 (the
// "early change" of TIFF LZW).
constexpr std::uint32_t growThreshold(int width) { return (1u << width) - 1u; }

}  // namespace pagimo::formats::lzw
