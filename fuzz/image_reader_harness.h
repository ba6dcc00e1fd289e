// The shared body of the image reader fuzz targets: reads the input with a 1-megapixel
// limit, aborts on an impossible status or an inconsistent result, holds the header-only
// read to the full one, and reads every output byte.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/image_reader.h"

inline int FuzzImageReader(pagimo::formats::ImageReader reader, pagimo::formats::ImageHeaderReader headerReader,
                           const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    ImageReadLimits limits;
    limits.maxPixels = std::uint64_t{1} << 20;
    TIOParamsVals header;
    TIEPixelFormat format = TIEPixelFormat::None;
    const Status headerStatus = headerReader(std::span(data, size), header, format, limits);
    if (headerStatus == Status::Internal) std::abort();
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Status status = reader(std::span(data, size), bitmap, params, limits);
    if (status == Status::Internal) std::abort();
    if (status != Status::Ok) {
        if (!bitmap.Empty()) std::abort();
        return 0;
    }
    if (bitmap.Empty() || params.Width != bitmap.Width() || params.Height != bitmap.Height() ||
        static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height()) >
            limits.maxPixels)
        std::abort();
    // Whatever reads whole, its headers describe.
    const bool agree = headerStatus == Status::Ok && format == bitmap.PixelFormat() &&
                       header.Width == params.Width && header.Height == params.Height &&
                       header.DpiX == params.DpiX && header.DpiY == params.DpiY &&
                       header.BitsPerSample == params.BitsPerSample &&
                       header.SamplesPerPixel == params.SamplesPerPixel;
    if (!agree) std::abort();
    unsigned sum = 0;
    for (const std::uint8_t b : bitmap.Pixels()) sum += b;
    if (sum == 0xFFFFFFFFu) std::abort();  // reads every byte of the output
    return 0;
}
