// Device-independent bitmap (BMP information header, palette and pixel data) decoding,
// shared by the BMP reader and the BMP images inside icons and cursors.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/image_reader.h"
#include "formats/status.h"

namespace pagimo::formats::detail {

// Compression field values of the BMP information header.
enum DibCompression : std::uint32_t {
    kDibRgb = 0,
    kDibRle8 = 1,
    kDibRle4 = 2,
    kDibBitfields = 3,
    kDibAlphaBitfields = 6,
};

struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kDibRgb;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha (alpha 0 = none)
    std::uint32_t colorsUsed = 0;
    std::uint32_t pixelsPerMetreX = 0;
    std::uint32_t pixelsPerMetreY = 0;
    bool coreHeader = false;        // 12-byte header: 16-bit sizes, 3-byte palette entries
    std::size_t paletteOffset = 0;  // from the header's start: after the header and masks
};

// Parses the information header at the start of dib (12, 16..64, 108 or 124 bytes). BadHeader for
// an unknown size, a zero size or an impossible bit depth; Unsupported for compressions other than
// none, RLE8, RLE4 and bit fields; Truncated when the header or its masks are cut off.
Status ParseDibHeader(std::span<const std::uint8_t> dib, DibHeader& header);

// Number of palette entries the header announces (0 above 8 bits per pixel).
std::size_t DibPaletteCount(const DibHeader& header);

// Decodes the pixels: palette is the bytes from header.paletteOffset to where the pixel
// data starts, pixels the pixel data to the end of the file. The result is ie1g for a
// 1-bit image whose palette is black and white, ie8p for other palette images (missing
// entries black, indices past them black too), ie32RGB when the header has an alpha
// mask, else ie24RGB. Uncompressed data must hold every row (Truncated otherwise); RLE
// data that ends before its end-of-bitmap code while rows remain is Truncated; RLE
// images larger than limits.maxRunLengthPixelsPerByte allows are TooLarge.
// The checks DecodeDib makes before it allocates (size, limits, data enough for the
// rows), with the format it gives; reads no pixel.
Status CheckDib(const DibHeader& header, std::span<const std::uint8_t> palette,
                std::span<const std::uint8_t> pixels, const ImageReadLimits& limits, TIEPixelFormat& format);

Status DecodeDib(const DibHeader& header, std::span<const std::uint8_t> palette,
                 std::span<const std::uint8_t> pixels, const ImageReadLimits& limits, TIEBitmap& out);

}  // namespace pagimo::formats::detail
