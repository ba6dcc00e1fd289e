// Swapping the red and blue bytes of packed pixels: the bitmaps hold blue, green, red;
// TIFF and PDF rows hold red, green, blue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pagimo::formats {

// Writes the first three bytes of each of `width` pixels of src to dst in reverse order;
// src pixels lie srcStep bytes apart, dst pixels dstStep bytes apart (bytes of dst past
// the third of a pixel are left alone).
inline void SwapRedBlue(const std::uint8_t* src, std::size_t srcStep, std::uint8_t* dst, std::size_t dstStep,
                        std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, src += srcStep, dst += dstStep) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

}  // namespace pagimo::formats
