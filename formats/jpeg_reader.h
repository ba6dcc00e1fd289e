// JPEG file reader (".jpg", ".jpeg", ".jpe") on top of the JPEG codec.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a JPEG file through DecodeJpeg: grey as ie8g, colour as ie24RGB, CMYK as
// ie24RGB (ieCMYK when params.NativePixelFormat is set). DpiX/DpiY from the JFIF
// density. A stream that ends early is Truncated here (no partial image); other
// statuses as DecodeJpeg gives them.
Status ReadJpeg(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                const ImageReadLimits& limits = {});

// ReadJpeg's header-only form (ImageHeaderReader in image_reader.h).
Status ReadJpegHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                      const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
