// Wireless bitmap reader (".wbmp").
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a WBMP of type 0 (WAP-237 "Wireless Application Environment", section 6: type
// and fixed header field, width and height as multi-byte integers, then rows of whole
// bytes, most significant bit first, 1 = white) into ie1g. DpiX/DpiY are 300.
// BadHeader for another type, extension headers or a multi-byte integer past 32 bits;
// Truncated when the rows end early (checked before allocating).
Status ReadWbmp(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                const ImageReadLimits& limits = {});

// ReadWbmp's header-only form (ImageHeaderReader in image_reader.h).
Status ReadWbmpHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                      const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
