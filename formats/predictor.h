// Horizontal differencing predictor (TIFF 6.0 section 14, Predictor = 2) on one row of
// chunky samples.
#pragma once

#include <cstdint>
#include <span>

#include "formats/status.h"

namespace pagimo::formats {

// Replaces each sample of the row by its difference from the same sample of the previous
// pixel (the first pixel is kept), modulo 2^bits. bitsPerSample is 8 or 16; 16-bit
// samples are stored in the byte order given by littleEndian. Any samples per pixel >= 1.
// A trailing partial pixel is left as it is. Returns Unsupported for other sample sizes
// or samplesPerPixel < 1 (row unchanged).
Status ApplyHorizontalPredictor(std::span<std::uint8_t> row, int samplesPerPixel, int bitsPerSample,
                                bool littleEndian = true);

// The inverse: sums the differences back into samples. Same arguments and results.
Status UndoHorizontalPredictor(std::span<std::uint8_t> row, int samplesPerPixel, int bitsPerSample,
                               bool littleEndian = true);

}  // namespace pagimo::formats
