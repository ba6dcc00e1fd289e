// What every single-image file reader shares: its signature, its limits, and how it
// reports the image it read in the I/O parameters.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/status.h"

namespace pagimo::formats {

// Caller-set bounds, checked against the declared image size before any pixel buffer is
// allocated.
struct ImageReadLimits {
    std::uint64_t maxPixels = std::uint64_t{1} << 28;
    int maxDimension = 1 << 17;  // width or height
    // Run-length data (BMP RLE4/RLE8, PCX, Targa) whose declared image holds more pixels
    // per byte of coded data than this is refused as TooLarge: no real encoder gets near
    // it, and it keeps a few bytes from claiming a gigabyte.
    std::uint32_t maxRunLengthPixelsPerByte = 32768;
};

// A reader: decodes data (a whole file's bytes) into bitmap and fills params (see
// SetReadParams). On any status but Ok the bitmap is left empty; a reader never reads
// outside data and never allocates for sizes the limits or the data refuse.
using ImageReader = Status (*)(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                               const ImageReadLimits& limits);

// A reader's header-only form: fills params as the reader would (ColorMap left empty)
// and format with the pixel format the reader delivers, from what the file's headers
// say, decoding no pixels and allocating nothing in proportion to the image. It gives
// the reader's status for what the headers declare (size, limits, a layout it cannot
// read); damage in the pixel data is not seen. Whenever the reader returns Ok, the
// header reader returns Ok with the same size, format and resolution.
using ImageHeaderReader = Status (*)(std::span<const std::uint8_t> data, TIOParamsVals& params,
                                     TIEPixelFormat& format, const ImageReadLimits& limits);

// Checks a declared size: BadHeader when a side is not positive, TooLarge when it
// exceeds the limits.
Status CheckImageSize(std::int64_t width, std::int64_t height, const ImageReadLimits& limits);

// Starts a fresh parameter record for an image read from a file: every field back to its
// default except ImageIndex and NativePixelFormat, which are the caller's inputs. Width
// and Height come from the bitmap; BitsPerSample and SamplesPerPixel describe the pixels
// delivered (ie1g 1 and 1, ie8p paletteBits and 1, ie8g 8 and 1, ie16g 16 and 1,
// ie24RGB 8 and 3, ieCMYK 8 and 4), never more than the bitmap holds, so a writer given the record
// unchanged stores what is there; ColorMap gets an ie8p bitmap's 2^paletteBits entries.
// DpiX/DpiY that are not positive become 300, the value for "not stated".
void SetReadParams(const TIEBitmap& bitmap, int dpiX, int dpiY, TIOParamsVals& params, int paletteBits = 8);

// SetReadParams for an image not read yet: its size and the format it will have. The
// ColorMap stays empty.
void SetHeaderParams(int width, int height, TIEPixelFormat format, int dpiX, int dpiY, TIOParamsVals& params,
                     int paletteBits = 8);

// Resolution in dots per inch from pixels per metre, rounded; 0 when none is stated.
int DpiFromPixelsPerMetre(std::uint32_t pixelsPerMetre);

// A colour sample with coverage alpha (0 transparent, 255 opaque) laid over white,
// the page colour every reader puts behind transparent parts.
constexpr std::uint8_t OverWhite(unsigned value, unsigned alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// Lays an ie32RGB bitmap's pixels over white by their alpha bytes and makes it ie24RGB.
// Alpha that is 0 everywhere is taken as unused (as many writers leave it) and ignored.
// False (bitmap unchanged) when the bitmap is not ie32RGB or memory runs out.
bool FlattenAlphaOverWhite(TIEBitmap& bitmap);

}  // namespace pagimo::formats
