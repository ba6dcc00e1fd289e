// Icon and cursor reader (".ico", ".cur").
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads the best image of an icon or cursor file: the entry with the most pixels, then
// the most bits per pixel, among those whose data lies inside the file. A PNG entry is
// read by ReadPng; a BMP entry (information header with doubled height, palette, colour
// bits, then the 1-bit AND mask) becomes ie24RGB with masked pixels white and 32-bit
// alpha laid over white. DpiX/DpiY are 300 for BMP entries. BadHeader for a wrong
// directory header or no entries, Truncated when no entry's data is whole, otherwise
// the status of the entry's decoder.
Status ReadIco(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits = {});

// ReadIco's header-only form (ImageHeaderReader in image_reader.h).
Status ReadIcoHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
