// Targa reader (".tga", ".targa", ".vda", ".icb", ".vst").
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a Truevision Targa image of type 1 or 9 (colour-mapped: ie8p when the map fits
// 256 entries and indices are 8 bits, else ie24RGB), 2 or 10 (true colour, 15/16, 24 or
// 32 bits: ie24RGB, 32-bit alpha laid over white when the descriptor announces alpha
// bits) or 3 or 11 (grey, 8 bits, or 16 with alpha: ie8g). Types 9 to 11 are
// run-length coded; packets may run across rows. The descriptor's origin bits decide row
// and column order. Targa states no resolution: DpiX/DpiY are 300. BadHeader for fields
// out of range, Unsupported for other types and depths, Truncated when pixel data or the
// colour map ends early (checked against what the data can hold before allocating).
Status ReadTga(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits = {});

// ReadTga's header-only form (ImageHeaderReader in image_reader.h).
Status ReadTgaHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
