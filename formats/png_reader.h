// PNG reader through libpng (".png", and PNG images inside icons).
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a PNG image: 1-bit grey as ie1g; other grey depths as ie8g; palette images as
// ie8p (ie24RGB when the palette has transparency); colour as ie24RGB; 16-bit samples
// scaled to 8 bits; alpha and tRNS transparency laid over white; interlaced images
// too. DpiX/DpiY from pHYs when its unit is the metre. No gamma or colour-profile
// correction is applied. BadHeader when the signature or a critical chunk is wrong,
// BadCode for a damaged image data stream, Truncated when the data ends early,
// TooLarge past the limits or when the image data could not inflate to the declared
// size (deflate packs at most 1032 bytes into one), checked before allocating.
Status ReadPng(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits = {});

// ReadPng's header-only form (ImageHeaderReader in image_reader.h).
Status ReadPngHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits = {});

// True when data starts with the PNG signature.
bool IsPng(std::span<const std::uint8_t> data);

}  // namespace pagimo::formats
