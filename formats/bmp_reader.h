// BMP reader: Windows and OS/2 bitmaps (".bmp", ".dib", ".rle"), with or without the
// 14-byte file header.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Reads a BMP file ("BM" file header, then the information header), or a packed DIB
// (information header, palette and pixels with no file header). Bit depths 1, 2, 4, 8
// (palette), 16 (5-5-5 or bit fields), 24 and 32; RLE8 and RLE4 with every escape; rows
// bottom-up or top-down. 1-bit black-and-white images come back as ie1g, other palette
// images as ie8p, the rest as ie24RGB (an alpha mask's alpha laid over white). DpiX/DpiY
// from the pixels-per-metre fields; params as SetReadParams sets them (an ie8p bitmap's
// BitsPerSample is the file's palette depth). Statuses as ParseDibHeader and DecodeDib give them;
// Truncated when the pixel data offset lies past the end.
Status ReadBmp(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits = {});

// ReadBmp's header-only form (ImageHeaderReader in image_reader.h).
Status ReadBmpHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits = {});

}  // namespace pagimo::formats
