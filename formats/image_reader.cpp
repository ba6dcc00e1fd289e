/*
 * Helpers for image readers: a size check against the limits, the filling of the caller's
 * parameters, and the removal of alpha. SetReadParams takes its values from a decoded bitmap and
 * passes through SetHeaderParams, so header-only and full reads report alike.
 */
#include "formats/image_reader.h"

#include <cmath>
#include <utility>

namespace pagimo::formats {

Status CheckImageSize(std::int64_t width, std::int64_t height, const ImageReadLimits& limits) {
    if (width <= 0 || height <= 0) return Status::BadHeader;
    if (width > limits.maxDimension || height > limits.maxDimension) return Status::TooLarge;
    // Both sides are positive here, so the casts keep their values, and the 64-bit product cannot
    // wrap for sides below 2^32.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
        return Status::TooLarge;
    return Status::Ok;
}

void SetHeaderParams(int width, int height, TIEPixelFormat format, int dpiX, int dpiY, TIOParamsVals& params,
                     int paletteBits) {
    // Starting from defaults drops values left by an earlier read; only ImageIndex and
    // NativePixelFormat carry over.
    TIOParamsVals fresh;
    fresh.ImageIndex = params.ImageIndex;
    fresh.NativePixelFormat = params.NativePixelFormat;
    fresh.Width = width;
    fresh.Height = height;
    const int channels = ChannelCount(format);
    fresh.SamplesPerPixel = channels > 0 ? channels : 1;
    fresh.BitsPerSample = format == TIEPixelFormat::ie8p ? paletteBits
                          : channels > 0                 ? BitsPerPixel(format) / channels
                                                         : 8;
    fresh.DpiX = dpiX > 0 ? dpiX : 300;
    fresh.DpiY = dpiY > 0 ? dpiY : 300;
    fresh.DpiStated = dpiX > 0 && dpiY > 0;
    params = std::move(fresh);
}

void SetReadParams(const TIEBitmap& bitmap, int dpiX, int dpiY, TIOParamsVals& params, int paletteBits) {
    SetHeaderParams(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat(), dpiX, dpiY, params, paletteBits);
    if (bitmap.PixelFormat() == TIEPixelFormat::ie8p) {
        // A paletteBits of 4 gives 16 entries; 8 or anything out of range gives 256. The palette
        // must hold that many.
        const std::size_t count = paletteBits > 0 && paletteBits < 8 ? std::size_t{1} << paletteBits : 256;
        params.ColorMap.assign(bitmap.Palette().begin(),
                               bitmap.Palette().begin() + static_cast<std::ptrdiff_t>(count));
    }
}

int DpiFromPixelsPerMetre(std::uint32_t pixelsPerMetre) {
    // An inch is 0.0254 m: 11811 gives 300 and 2835 gives 72. The largest input gives about 109
    // million, which fits an int.
    return static_cast<int>(std::lround(pixelsPerMetre * 0.0254));
}

bool FlattenAlphaOverWhite(TIEBitmap& bitmap) {
    if (bitmap.PixelFormat() != TIEPixelFormat::ie32RGB) return false;
    const auto width = static_cast<std::size_t>(bitmap.Width());
    // If alpha is 0 in every pixel the channel is taken as unused and the image as opaque;
    // otherwise it would turn wholly white.
    bool alphaUsed = false;
    for (int y = 0; y < bitmap.Height() && !alphaUsed; ++y)
        for (std::size_t x = 0; x < width && !alphaUsed; ++x) alphaUsed = bitmap.Row(y)[4 * x + 3] != 0;
    TIEBitmap flat;
    if (!flat.Allocate(bitmap.Width(), bitmap.Height(), TIEPixelFormat::ie24RGB)) return false;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* src = bitmap.Row(y);
        std::uint8_t* dst = flat.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned alpha = alphaUsed ? src[4 * x + 3] : 255u;
            for (std::size_t c = 0; c < 3; ++c) dst[3 * x + c] = OverWhite(src[4 * x + c], alpha);
        }
    }
    bitmap = std::move(flat);
    return true;
}

}  // namespace pagimo::formats
