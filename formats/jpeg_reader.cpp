/*
 * Turns JPEG data into a bitmap, or into its size and format alone, by running the codec, then the
 * caller's limits, then the CMYK choice, and filling params only when all of these succeed.
 */
#include "formats/jpeg_reader.h"

#include "formats/jpeg_codec.h"
#include "formats/pixel_convert.h"

namespace pagimo::formats {

Status ReadJpeg(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                const ImageReadLimits& limits) {
    JpegDecodeOptions options;
    options.limits.maxPixels = limits.maxPixels;
    JpegDecodeInfo info;
    Status status = DecodeJpeg(data, bitmap, options, info);
    // The codec was given only maxPixels, so the full limits are applied here, once the pixels are
    // already decoded.
    if (status == Status::Ok) status = CheckImageSize(bitmap.Width(), bitmap.Height(), limits);
    if (status == Status::Ok && bitmap.PixelFormat() == TIEPixelFormat::ieCMYK && !params.NativePixelFormat &&
        !ConvertPixelFormat(bitmap, TIEPixelFormat::ie24RGB))
        status = Status::TooLarge;
    // Truncated leaves a partial image in the bitmap, and a failed size check a whole one, so both
    // are dropped here.
    if (status != Status::Ok) {
        bitmap.Clear();
        return status;
    }
    SetReadParams(bitmap, info.dpiX, info.dpiY, params);
    return Status::Ok;
}

Status ReadJpegHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                      const ImageReadLimits& limits) {
    JpegDecodeOptions options;
    options.limits.maxPixels = limits.maxPixels;
    JpegDecodeInfo info;
    Status status = DecodeJpegHeader(data, options, info, format);
    if (status == Status::Ok) status = CheckImageSize(info.width, info.height, limits);
    if (status != Status::Ok) return status;
    // Mirrors the CMYK conversion in ReadJpeg; change both together, or the reported format will
    // differ from the pixels delivered.
    if (format == TIEPixelFormat::ieCMYK && !params.NativePixelFormat) format = TIEPixelFormat::ie24RGB;
    SetHeaderParams(info.width, info.height, format, info.dpiX, info.dpiY, params);
    return Status::Ok;
}

}  // namespace pagimo::formats
