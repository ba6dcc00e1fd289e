// PCX reader (ZSoft Paintbrush files, ".pcx").
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a PCX image: 1 bit in one plane (ie1g, 0 = black), 1 bit in 2 to 4 planes and
// 2 or 4 bits in one plane (ie8p with the header's 16-colour palette), 8 bits in one
// plane (ie8p with the 256-colour palette at the end of the file; ie8g when the header's
// palette information says grey and the file has no palette, Truncated when it says
// colour) and 8 bits in 3 or 4 planes (ie24RGB; a fourth plane is alpha, laid over
// white). Run-length or uncompressed rows. DpiX/DpiY from the header's resolution.
// BadHeader for a wrong signature or impossible geometry, Unsupported for other
// depth/plane combinations, Truncated when the coded data ends early or is too short to
// hold the declared rows (checked before allocating), TooLarge past the limits.
Status ReadPcx(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits = {});

// ReadPcx's header-only form (ImageHeaderReader in image_reader.h).
Status ReadPcxHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
