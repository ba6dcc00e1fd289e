/*
 * Turns a device-independent bitmap, given as header, palette and pixel bytes, into a TIEBitmap.
 * ParseDibHeader fills a DibHeader, which CheckDib then tests against the size limits and the
 * amount of pixel data before DecodeDib allocates anything. chooseLayout settles the output format
 * and palette for both of them, so the check and the decoding agree. From there pixels go either
 * through RleDecoder or, row by row, through the packed and direct row fillers. A failed decode
 * leaves the output bitmap cleared.
 */
#include "formats/detail/dib_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/byte_cursor.h"

// Layouts follow Microsoft's BMP documentation: BITMAPCOREHEADER (12 bytes),
// BITMAPINFOHEADER (40) with optional bit-field masks after it, the 52- and 56-byte
// variants with the masks inside, BITMAPV4HEADER (108) and BITMAPV5HEADER (124); and the
// OS/2 2.x header (16 to 64 bytes, the first 40 laid out as BITMAPINFOHEADER).

namespace pagimo::formats::detail {
namespace {

bool isWindowsSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool validBitCount(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Reads a little-endian 32-bit field of the header, 0 when the header is too short.
std::uint32_t field32(std::span<const std::uint8_t> dib, std::uint32_t headerSize, std::size_t offset) {
    // The bound is the header's stated size, not the length of the data, so palette bytes behind a
    // short header are not taken for fields. In a 16-byte header the field at offset 12 is read,
    // while the one at 16 gives 0.
    if (offset + 4 > headerSize) return 0;
    ByteCursor c(dib);
    c.seek(offset);
    return c.u32().value_or(0);
}

// The caller has checked that 12 bytes are present, which covers the fields up to the bit count at
// offset 10. Sizes here are 16-bit and unsigned, so this header cannot mark a top-down image.
Status parseCore(std::span<const std::uint8_t> dib, DibHeader& h) {
    ByteCursor c(dib);
    c.seek(4);
    const auto width = c.u16(), height = c.u16();
    c.skip(2);
    const auto bits = c.u16();
    if (!bits) return Status::Truncated;
    h.width = *width;
    h.height = *height;
    h.bitCount = *bits;
    h.coreHeader = true;
    h.paletteOffset = 12;
    return validBitCount(h.bitCount) && h.bitCount <= 24 ? Status::Ok : Status::BadHeader;
}

// 16-bit pixels default to 5 bits per channel with the top bit unused, others to 8 bits per
// channel. The alpha mask is 0, so the fourth byte of a plain 32-bit pixel is dropped.
void setDefaultMasks(DibHeader& h) {
    if (h.bitCount == 16) h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    else h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

Status readMasks(std::span<const std::uint8_t> dib, DibHeader& h) {
    if (h.bitCount != 16 && h.bitCount != 32) return Status::BadHeader;
    const bool withAlpha = h.compression == kDibAlphaBitfields;
    if (h.headerSize == 40) {
        // The masks follow the 40-byte header.
        const std::size_t count = withAlpha ? 4 : 3;
        if (dib.size() < 40 + 4 * count) return Status::Truncated;
        // Passing 40 + 16 as the header size lets field32 reach the masks behind the real header.
        // With three masks, masks[3] keeps its default of 0.
        for (std::size_t i = 0; i < count; ++i) h.masks[i] = field32(dib, 40 + 16, 40 + 4 * i);
        h.paletteOffset = 40 + 4 * count;
        return Status::Ok;
    }
    // Larger headers hold the masks inside, so paletteOffset stays at the header's end. A 52-byte
    // header stops before the fourth mask at offset 52, and field32 then returns 0 for alpha.
    for (std::size_t i = 0; i < 4; ++i) h.masks[i] = field32(dib, h.headerSize, 40 + 4 * i);
    return Status::Ok;
}

}  // namespace

Status ParseDibHeader(std::span<const std::uint8_t> dib, DibHeader& h) {
    h = {};
    ByteCursor c(dib);
    const auto size = c.u32();
    if (!size) return Status::Truncated;
    h.headerSize = *size;
    if (h.headerSize == 12) return dib.size() < 12 ? Status::Truncated : parseCore(dib, h);
    // 16 bytes is the shortest header that still includes the bit count; fields beyond a header's
    // end read as 0.
    if (h.headerSize < 16 || (h.headerSize > 64 && h.headerSize != 108 && h.headerSize != 124))
        return Status::BadHeader;
    if (dib.size() < h.headerSize) return Status::Truncated;
    const auto width = static_cast<std::int32_t>(field32(dib, h.headerSize, 4));
    const auto height = static_cast<std::int32_t>(field32(dib, h.headerSize, 8));
    h.width = width;
    h.topDown = height < 0;
    // Widening before the negation matters: a height of -2147483648 has no positive counterpart in
    // 32 bits.
    h.height = h.topDown ? -std::int64_t{height} : height;
    // Offset 12 holds two 16-bit fields, and the bit count is the upper one.
    h.bitCount = static_cast<int>(field32(dib, h.headerSize, 12) >> 16);
    h.compression = field32(dib, h.headerSize, 16);
    h.pixelsPerMetreX = field32(dib, h.headerSize, 24);
    h.pixelsPerMetreY = field32(dib, h.headerSize, 28);
    h.colorsUsed = field32(dib, h.headerSize, 32);
    h.paletteOffset = h.headerSize;
    if (!validBitCount(h.bitCount)) return h.bitCount == 0 ? Status::Unsupported : Status::BadHeader;
    // Must come before the switch, because kDibRgb returns without reading masks and readMasks may
    // leave the alpha entry as it is.
    setDefaultMasks(h);
    switch (h.compression) {
    case kDibRgb: return Status::Ok;
    case kDibRle8: return h.bitCount == 8 ? Status::Ok : Status::BadHeader;
    case kDibRle4: return h.bitCount == 4 ? Status::Ok : Status::BadHeader;
    case kDibBitfields:
    case kDibAlphaBitfields:
        // OS/2 2.x gives 3 the meaning Huffman 1-D, which nothing here decodes.
        return isWindowsSize(h.headerSize) ? readMasks(dib, h) : Status::Unsupported;
    default: return Status::Unsupported;
    }
}

// Gives the number of entries to read, not their presence in the data. For 4 bits, a colorsUsed of
// 10 gives 10, while 0 or 20 gives the full 16. Above 8 bits the result is 0 whatever colorsUsed
// says.
std::size_t DibPaletteCount(const DibHeader& h) {
    if (h.bitCount > 8) return 0;
    const std::size_t full = std::size_t{1} << h.bitCount;
    return h.colorsUsed == 0 || h.colorsUsed > full ? full : h.colorsUsed;
}

namespace {

// Scales one masked channel to 0..255, rounding to nearest. Mask 0x7C00 gives shift 10 and max 31,
// so a channel value of 16 becomes (16 * 255 + 15) / 31 = 132. max is 64 bits wide so that the
// product cannot overflow for wide masks, and a zero mask returns 0 before the division.
struct Channel {
    unsigned shift = 0;
    std::uint64_t max = 0;  // the mask shifted down; 0 = channel absent

    explicit Channel(std::uint32_t mask) {
        if (mask == 0) return;
        shift = static_cast<unsigned>(std::countr_zero(mask));
        max = mask >> shift;
    }
    std::uint8_t operator()(std::uint32_t pixel, std::uint32_t mask) const {
        if (max == 0) return 0;
        return static_cast<std::uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

// Keeps a reference to the header, so it must not outlive it. invertBits matters for ie1g alone
// and is set when source bit 0 stands for white.
struct Layout {
    const DibHeader& h;
    Palette256 palette{};
    TIEPixelFormat format = TIEPixelFormat::ie24RGB;
    bool invertBits = false;
};

bool isGrey(const PaletteEntry& e, std::uint8_t v) { return e.red == v && e.green == v && e.blue == v; }

Layout chooseLayout(const DibHeader& h, std::span<const std::uint8_t> paletteBytes) {
    Layout layout{h};
    const std::size_t entrySize = h.coreHeader ? 3 : 4;
    // Entries are limited by what the header declares, what the bytes hold and the palette's size;
    // any left over keep their initial value.
    const std::size_t count = std::min({DibPaletteCount(h), paletteBytes.size() / entrySize, std::size_t{256}});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = paletteBytes.data() + i * entrySize;
        layout.palette[i] = {e[0], e[1], e[2]};
    }
    if (h.bitCount > 8) {
        const bool alpha = h.masks[3] != 0 && h.compression != kDibRgb;
        layout.format = alpha ? TIEPixelFormat::ie32RGB : TIEPixelFormat::ie24RGB;
        return layout;
    }
    layout.format = TIEPixelFormat::ie8p;
    // Only an exact black and white pair, in either order, stays at 1 bit per pixel. Any other two
    // colours are widened to ie8p so that the palette can carry them.
    if (h.bitCount == 1 && h.compression == kDibRgb) {
        const PaletteEntry& a = layout.palette[0];
        const PaletteEntry& b = layout.palette[1];
        if ((isGrey(a, 0) && isGrey(b, 255)) || (isGrey(a, 255) && isGrey(b, 0))) {
            layout.format = TIEPixelFormat::ie1g;
            layout.invertBits = isGrey(a, 255);
        }
    }
    return layout;
}

// Expands indexes to one byte per pixel, or copies 1-bit rows whole. The leftmost pixel sits in
// the highest bits: at 4 bits, x = 3 starts at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and
// yields its low half. No pixel straddles two bytes, since the bit counts used here divide 8.
void fillPackedRow(const Layout& l, const std::uint8_t* src, std::uint8_t* dst, std::size_t width) {
    if (l.format == TIEPixelFormat::ie1g) {
        const std::size_t bytes = (width + 7) / 8;
        for (std::size_t i = 0; i < bytes; ++i)
            dst[i] = l.invertBits ? static_cast<std::uint8_t>(~src[i]) : src[i];
        return;
    }
    const auto bits = static_cast<std::size_t>(l.h.bitCount);
    const unsigned valueMask = (1u << bits) - 1;
    for (std::size_t x = 0; x < width; ++x) {
        const std::size_t bit = x * bits;
        dst[x] = static_cast<std::uint8_t>((src[bit / 8] >> (8 - bits - bit % 8)) & valueMask);
    }
}

void fillDirectRow(const Layout& l, const std::uint8_t* src, std::uint8_t* dst, std::size_t width) {
    // 24-bit pixels are already stored blue, green, red, the order written below. Masks are
    // accepted only for 16 and 32 bits, so the output here has 3 bytes per pixel.
    if (l.h.bitCount == 24) {
        std::memcpy(dst, src, width * 3);
        return;
    }
    const auto& m = l.h.masks;
    const Channel red(m[0]), green(m[1]), blue(m[2]), alpha(m[3]);
    const std::size_t step = l.format == TIEPixelFormat::ie32RGB ? 4 : 3;
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* s = src + (l.h.bitCount == 16 ? 2 : 4) * x;
        std::uint32_t p = static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8;
        if (l.h.bitCount == 32)
            p |= static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
        std::uint8_t* d = dst + step * x;
        d[0] = blue(p, m[2]);
        d[1] = green(p, m[1]);
        d[2] = red(p, m[0]);
        if (step == 4) d[3] = alpha(p, m[3]);
    }
}

// Relies on CheckDib having run: rows are read without further bounds checks. Source rows are
// padded to 4 bytes, so 10 pixels of 24 bits take 30 bytes and a stride of 32. The row fillers
// don't touch the padding, which may be absent after the last row.
Status decodeUncompressed(const Layout& l, std::span<const std::uint8_t> pixels, TIEBitmap& out) {
    const DibHeader& h = l.h;
    const auto width = static_cast<std::size_t>(h.width);
    const std::uint64_t rowBits = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bitCount);
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    if (!out.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), l.format)) return Status::TooLarge;
    for (std::int64_t r = 0; r < h.height; ++r) {
        const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(r) * stride;
        const int y = static_cast<int>(h.topDown ? r : h.height - 1 - r);
        if (h.bitCount <= 8) fillPackedRow(l, src, out.Row(y), width);
        else fillDirectRow(l, src, out.Row(y), width);
    }
    return Status::Ok;
}

// BMP run-length decoding (RLE8 and RLE4): pairs of count and value, with the escapes
// 0 0 end of line, 0 1 end of bitmap, 0 2 dx dy delta and 0 n absolute run (padded to
// a 16-bit boundary). Pixels the data never sets keep index 0.
class RleDecoder {
public:
    RleDecoder(const DibHeader& h, std::span<const std::uint8_t> data, TIEBitmap& out)
        : m_h(h), m_data(data), m_out(out), m_rle4(h.compression == kDibRle4) {}

    Status run() {
        std::size_t pos = 0;
        while (m_row < m_h.height) {
            // pos never exceeds the data size, so this subtraction cannot wrap; the later steps
            // keep it that way.
            if (m_data.size() - pos < 2) return Status::Truncated;
            const unsigned n = m_data[pos], value = m_data[pos + 1];
            pos += 2;
            if (n > 0) {
                // In RLE4 the two halves of the value alternate, high half first: count 5 with
                // value 0x12 gives 1 2 1 2 1.
                for (unsigned i = 0; i < n; ++i) put(m_rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            } else if (value == 0) {
                m_x = 0;
                ++m_row;
            } else if (value == 1) {
                return Status::Ok;
            } else if (value == 2) {
                // A delta only moves forward. One that passes the last row ends the loop with Ok,
                // with no end-of-bitmap code needed.
                if (m_data.size() - pos < 2) return Status::Truncated;
                m_x += m_data[pos];
                m_row += m_data[pos + 1];
                pos += 2;
            } else {
                const std::size_t bytes = m_rle4 ? (value + 1) / 2 : value;
                if (m_data.size() - pos < bytes) return Status::Truncated;
                for (unsigned i = 0; i < value; ++i) {
                    const unsigned byte = m_data[pos + (m_rle4 ? i / 2 : i)];
                    put(m_rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
                }
                // An RLE4 absolute run of 5 pixels takes 3 bytes plus 1 of padding. The min
                // tolerates a missing padding byte at the end of the data.
                pos = std::min(m_data.size(), pos + bytes + (bytes & 1));
            }
        }
        return Status::Ok;
    }

private:
    // Pixels beyond the right edge are dropped, not wrapped to the next row; m_x still advances
    // until an end-of-line code resets it.
    void put(unsigned index) {
        if (m_x < m_h.width && m_row < m_h.height) {
            const auto y = static_cast<int>(m_h.topDown ? m_row : m_h.height - 1 - m_row);
            m_out.Row(y)[static_cast<std::size_t>(m_x)] = static_cast<std::uint8_t>(index);
        }
        ++m_x;
    }

    const DibHeader& m_h;
    std::span<const std::uint8_t> m_data;
    TIEBitmap& m_out;
    bool m_rle4;
    std::int64_t m_x = 0;
    std::int64_t m_row = 0;  // rows in file order: the bottom row first unless top-down
};

}  // namespace

Status CheckDib(const DibHeader& h, std::span<const std::uint8_t> palette, std::span<const std::uint8_t> pixels,
                const ImageReadLimits& limits, TIEPixelFormat& format) {
    // Has to come first: the unsigned casts and the height - 1 below assume positive sizes.
    if (const Status s = CheckImageSize(h.width, h.height, limits); s != Status::Ok) return s;
    if (h.compression == kDibRle8 || h.compression == kDibRle4) {
        const std::uint64_t pixelCount = static_cast<std::uint64_t>(h.width) *
                                         static_cast<std::uint64_t>(h.height);
        // A few run-length bytes can declare a huge image, so the pixel count is tied to the data
        // size. With 10 bytes and a limit of 100 per byte, up to 1200 pixels pass. The codes
        // themselves are not examined, so decoding may still return Truncated.
        if (pixelCount > (pixels.size() + 2) * std::uint64_t{limits.maxRunLengthPixelsPerByte})
            return Status::TooLarge;
        format = TIEPixelFormat::ie8p;
        return Status::Ok;
    }
    const std::uint64_t rowBits = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bitCount);
    // The last row's padding is often left out by writers; it is not needed.
    const std::uint64_t needed = (rowBits + 31) / 32 * 4 * static_cast<std::uint64_t>(h.height - 1) +
                                 (rowBits + 7) / 8;
    // For 10 by 3 pixels at 24 bits, needed is 32 * 2 + 30 = 94 bytes.
    if (pixels.size() < needed) return Status::Truncated;
    format = chooseLayout(h, palette).format;
    return Status::Ok;
}

Status DecodeDib(const DibHeader& h, std::span<const std::uint8_t> palette,
                 std::span<const std::uint8_t> pixels, const ImageReadLimits& limits, TIEBitmap& out) {
    out.Clear();
    TIEPixelFormat format{};
    if (const Status s = CheckDib(h, palette, pixels, limits, format); s != Status::Ok) return s;
    const Layout layout = chooseLayout(h, palette);
    Status status = Status::Ok;
    if (h.compression == kDibRle8 || h.compression == kDibRle4) {
        if (!out.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), format))
            return Status::TooLarge;
        status = RleDecoder(h, pixels, out).run();
    } else {
        status = decodeUncompressed(layout, pixels, out);
    }
    // A run-length image that breaks off midway is discarded whole, not returned in part.
    if (status != Status::Ok) {
        out.Clear();
        return status;
    }
    // ie1g needs no palette, because its bits were already inverted where necessary.
    if (out.PixelFormat() == TIEPixelFormat::ie8p) out.Palette() = layout.palette;
    return Status::Ok;
}

}  // namespace pagimo::formats::detail
