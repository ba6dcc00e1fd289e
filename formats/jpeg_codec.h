// JPEG encoding and decoding through libjpeg, on memory buffers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"
#include "formats/status.h"

namespace pagimo::formats {

// Colour space the encoder stores (the JPEGColorSpace / TIFFJPEGColorSpace values).
enum class JpegColorSpace : std::uint8_t { RGB = 0, Grey = 1, YCbCr = 2, CMYK = 3, YCCK = 4 };

struct JpegEncodeOptions {
    int quality = 80;  // 1..100
    JpegColorSpace colorSpace = JpegColorSpace::YCbCr;
};

// Encodes an ie8g, ie24RGB or ieCMYK bitmap (others are converted to ie24RGB first) as a
// complete baseline JPEG stream appended to out.
Status EncodeJpeg(const TIEBitmap& bitmap, const JpegEncodeOptions& options,
                  std::vector<std::uint8_t>& out);

struct JpegDecodeLimits {
    std::uint64_t maxPixels = std::uint64_t{1} << 28;
};

// Decodes a JPEG stream into ie8g (one component), ie24RGB (three) or ieCMYK (four,
// Adobe inverted data made plain). Never reads past data; corrupt data gives BadCode or
// Truncated, never a crash. dpiX/dpiY receive the JFIF density when present (else 0).
Status DecodeJpeg(std::span<const std::uint8_t> data, TIEBitmap& out,
                  const JpegDecodeLimits& limits = {}, int* dpiX = nullptr, int* dpiY = nullptr);

}  // namespace pagimo::formats
