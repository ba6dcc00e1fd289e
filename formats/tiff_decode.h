// Decoding of the pixels of one TIFF directory: strips, tiles and planar data, each
// coding of the Compression tag, into a page bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "formats/status.h"
#include "formats/tiff_fields.h"

namespace pagimo::formats {

// Limits applied before anything is allocated.
struct TiffReadLimits {
    std::uint64_t maxPixels = std::uint64_t{1} << 28;  // width x height of a page or tile
    int maxDirectories = 65536;                         // pages counted along a chain
};

// Decodes the pixels described by the fields (taken from a directory of `data`) into
// bitmap, which is allocated here; alpha, when given, receives an ie8g mask when the
// image has an alpha sample (and is cleared otherwise). Progress is reported after each
// row and the caller's abort flag checked there. Returns Ok; TooLarge when the size
// exceeds the limits, Truncated when it exceeds what the strips or tiles can hold
// (nothing allocated in either case); Unsupported for a
// combination with no decoder or conversion; BadHeader for zero sizes or tables that do
// not describe the image; or the first row's failure (Truncated, BadCode), in which case
// bitmap holds the rows decoded before it (the rest zero).
Status DecodeTiffPixels(std::span<const std::uint8_t> data, const TiffFields& fields,
                        const TIOParamsVals& params, const ProgressRecord& progress,
                        const TiffReadLimits& limits, TIEBitmap& bitmap, TIEBitmap* alpha);

}  // namespace pagimo::formats
