// JPEG 2000 reader through OpenJPEG (".j2k", ".jpc", ".j2c" codestreams).
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a JPEG 2000 codestream (or a JP2 file, told apart by its signature box): one
// component as ie8g (ie1g at 1-bit precision), two as grey with alpha laid over white,
// three as ie24RGB (sYCC converted), four as RGB with alpha laid over white. Samples of
// any precision are scaled to 8 bits, signed ones shifted; subsampled components are
// spread over the image grid. DpiX/DpiY are 300. BadHeader when the main header is
// wrong, TooLarge past the limits (checked after the header, before decoding), BadCode
// or Truncated when the coded data is damaged or ends early, Unsupported for other
// colour layouts.
Status ReadJpeg2000(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                    const ImageReadLimits& limits = {});

// ReadJpeg2000's header-only form (ImageHeaderReader in image_reader.h).
Status ReadJpeg2000Header(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                          const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
