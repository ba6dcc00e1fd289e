/*
 * Turns a BMP, with or without its file header, into a bitmap and its read parameters. ReadBmp
 * locates header, palette and pixels by offsets, checks them against the data, then hands the
 * slices to ParseDibHeader and DecodeDib. Both stages share the DibHeader, and a failing one ends
 * the read with its status.
 */
#include "formats/bmp_reader.h"

#include <algorithm>

#include "formats/byte_cursor.h"
#include "formats/detail/dib_decoder.h"

namespace pagimo::formats {

Status ReadBmp(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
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
    detail::DibHeader header;
    // A subspan start past the end is undefined, so data shorter than 14 bytes yields an empty
    // span here.
    const auto dib = data.subspan(std::min(dibStart, data.size()));
    if (const Status s = detail::ParseDibHeader(dib, header); s != Status::Ok) return s;
    const std::size_t paletteStart = dibStart + header.paletteOffset;
    const std::size_t paletteBytes = detail::DibPaletteCount(header) * (header.coreHeader ? 3 : 4);
    // An offset that points into the headers is wrong; the pixels then follow the palette.
    if (pixelOffset < paletteStart) pixelOffset = paletteStart + paletteBytes;
    // As pixelOffset is now at least paletteStart, this one check keeps both later subspan starts
    // inside the data.
    if (pixelOffset > data.size()) return Status::Truncated;
    const auto palette =
        data.subspan(paletteStart, std::min(pixelOffset, data.size()) - paletteStart);
    if (const Status s =
            detail::DecodeDib(header, palette, data.subspan(pixelOffset), limits, bitmap);
        s != Status::Ok)
        return s;
    // A failed flattening must not leave the caller a half-converted image, hence the Clear.
    if (bitmap.PixelFormat() == TIEPixelFormat::ie32RGB && !FlattenAlphaOverWhite(bitmap)) {
        bitmap.Clear();
        return Status::TooLarge;
    }
    SetReadParams(bitmap, DpiFromPixelsPerMetre(header.pixelsPerMetreX),
                  DpiFromPixelsPerMetre(header.pixelsPerMetreY), params, header.bitCount);
    return Status::Ok;
}

}  // namespace pagimo::formats
