/*
 * Splits BMP data into header, palette and pixels, then hands them to the DIB decoder. Full and
 * header-only reading start from the same split, so they agree on where the parts lie; one then
 * decodes into a bitmap, the other only checks the parts and reports the format. Both turn a
 * 32-bit alpha result into 24-bit colour, and fill in params only after the other steps have
 * succeeded.
 */
#include "formats/bmp_reader.h"

#include <algorithm>

#include "formats/byte_cursor.h"
#include "formats/detail/dib_decoder.h"

namespace pagimo::formats {
namespace {

// Where a BMP file's parts lie.
struct BmpParts {
    detail::DibHeader header;
    // Both spans are views into the caller's data, which must outlive them.
    std::span<const std::uint8_t> palette;
    std::span<const std::uint8_t> pixels;
};

Status partsOf(std::span<const std::uint8_t> data, BmpParts& parts) {
    ByteCursor cursor(data);
    const bool fileHeader = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
    std::size_t dibStart = 0;
    std::size_t pixelOffset = 0;  // from the start of data; 0 = right after the palette
    if (fileHeader) {
        cursor.seek(10);
        const auto offset = cursor.u32();
        if (!offset) return Status::Truncated;
        dibStart = 14;
        pixelOffset = *offset;
    }
    detail::DibHeader& header = parts.header;
    const auto dib = data.subspan(std::min(dibStart, data.size()));
    if (const Status s = detail::ParseDibHeader(dib, header); s != Status::Ok) return s;
    const std::size_t paletteStart = dibStart + header.paletteOffset;
    // Core headers have 3-byte palette entries, the others 4. With the palette at 54 and 256
    // four-byte entries, pixels placed right after it start at 54 + 1024 = 1078.
    const std::size_t paletteBytes = detail::DibPaletteCount(header) * (header.coreHeader ? 3 : 4);
    // An offset that points into the headers is wrong; the pixels then follow the palette.
    if (pixelOffset < paletteStart) pixelOffset = paletteStart + paletteBytes;
    if (pixelOffset > data.size()) return Status::Truncated;
    // Here paletteStart <= pixelOffset <= data.size(), so both subspans are in range. The palette
    // span runs up to the pixels, so it can be longer or shorter than paletteBytes.
    parts.palette = data.subspan(paletteStart, std::min(pixelOffset, data.size()) - paletteStart);
    parts.pixels = data.subspan(pixelOffset);
    return Status::Ok;
}

}  // namespace

Status ReadBmp(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
    BmpParts parts;
    if (const Status s = partsOf(data, parts); s != Status::Ok) return s;
    const detail::DibHeader& header = parts.header;
    if (const Status s = detail::DecodeDib(header, parts.palette, parts.pixels, limits, bitmap);
        s != Status::Ok)
        return s;
    // Flattening comes before SetReadParams, so that params describe the bitmap the caller gets.
    if (bitmap.PixelFormat() == TIEPixelFormat::ie32RGB && !FlattenAlphaOverWhite(bitmap)) {
        bitmap.Clear();
        return Status::TooLarge;
    }
    SetReadParams(bitmap, DpiFromPixelsPerMetre(header.pixelsPerMetreX),
                  DpiFromPixelsPerMetre(header.pixelsPerMetreY), params, header.bitCount);
    return Status::Ok;
}

Status ReadBmpHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits) {
    BmpParts parts;
    if (const Status s = partsOf(data, parts); s != Status::Ok) return s;
    const detail::DibHeader& header = parts.header;
    if (const Status s = detail::CheckDib(header, parts.palette, parts.pixels, limits, format); s != Status::Ok)
        return s;
    // Alpha is laid over white.
    if (format == TIEPixelFormat::ie32RGB) format = TIEPixelFormat::ie24RGB;
    SetHeaderParams(static_cast<int>(header.width), static_cast<int>(header.height), format,
                    DpiFromPixelsPerMetre(header.pixelsPerMetreX),
                    DpiFromPixelsPerMetre(header.pixelsPerMetreY), params, header.bitCount);
    return Status::Ok;
}

}  // namespace pagimo::formats
