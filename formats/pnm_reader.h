// Portable bitmap, grey map and pixmap reader (".pbm", ".pgm", ".ppm", ".pxm", ".pix").
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads the first image of a Netpbm file: P1/P4 bitmaps as ie1g (a set bit in the file
// is black), P2/P5 grey maps as ie8g and P3/P6 pixmaps as ie24RGB, in the plain (text)
// or raw form, with any maxval from 1 to 65535 (samples scaled to 0..255, two bytes big
// endian in raw files past 255) and comments anywhere whitespace may stand. The format
// states no resolution: DpiX/DpiY are 300. BadHeader for a wrong magic number or header
// field, BadCode for a sample above maxval or a bad character in text data, Truncated
// when the raster ends early (checked against what the data can hold before allocating).
Status ReadPnm(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits = {});

// ReadPnm's header-only form (ImageHeaderReader in image_reader.h).
Status ReadPnmHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
