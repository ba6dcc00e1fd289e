/*
 * Decodes colour-mapped, true-colour and grey TGA images, plain or run-length coded, into a
 * bitmap. checkedHeader validates the fields, works out where the map and pixels start and
 * compares the image size with the data before anything is allocated. ReadTga then picks a format,
 * copies the palette if it keeps one, and lets decodePixels feed stored pixels one by one to
 * PixelWriter, which converts each and finds its place. Images with alpha pass through a 32-bit
 * bitmap that is flattened at the end.
 */
#include "formats/tga_reader.h"

#include <algorithm>

#include "formats/byte_cursor.h"

// Layout after the Truevision TGA File Format Specification 2.0: an 18-byte header, the
// image ID, the colour map, then the pixels, the first stored row being the bottom one
// unless descriptor bit 5 is set (bit 4: columns right to left). Run-length packets: a
// count byte (bit 7 set: one pixel repeated, else literal pixels) for 1 to 128 pixels.

namespace pagimo::formats {
namespace {

struct TgaHeader {
    int colorMapType = 0;
    int imageType = 0;
    // Pixel value that the first stored map entry stands for; smaller values have no entry.
    std::size_t mapFirst = 0;
    std::size_t mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int alphaBits = 0;
    bool rightToLeft = false;
    bool topDown = false;
    std::size_t mapOffset = 0;
    std::size_t pixelOffset = 0;

    // Run-length types are the plain ones plus 8, so 10 is a coded type 2 and the low three bits
    // give the base type.
    bool rle() const { return imageType >= 9; }
    int baseType() const { return imageType & 7; }
    // Rounds up to whole bytes: 15-bit pixels take 2.
    std::size_t bytesPerPixel() const { return static_cast<std::size_t>(depth + 7) / 8; }
};

Status parseHeader(std::span<const std::uint8_t> data, TgaHeader& h) {
    // With 18 bytes present, none of the header reads below can run out, so the u16 results are
    // used untested.
    if (data.size() < 18) return Status::Truncated;
    ByteCursor c(data);
    const std::size_t idLength = data[0];
    h.colorMapType = data[1];
    h.imageType = data[2];
    c.seek(3);
    h.mapFirst = *c.u16();
    h.mapLength = *c.u16();
    h.mapEntryBits = data[7];
    c.seek(12);
    h.width = *c.u16();
    h.height = *c.u16();
    h.depth = data[16];
    h.alphaBits = data[17] & 0x0F;
    h.rightToLeft = (data[17] & 0x10) != 0;
    h.topDown = (data[17] & 0x20) != 0;
    if (h.colorMapType > 1) return Status::BadHeader;
    const int type = h.baseType();
    // Lets 1 to 3 and 9 to 11 through. Of the rest, 4 to 8 are reported as Unsupported, and 0 or
    // anything above 11 as BadHeader.
    if ((h.imageType != type && h.imageType != type + 8) || type < 1 || type > 3)
        return h.imageType == 0 || h.imageType > 11 ? Status::BadHeader : Status::Unsupported;
    if (h.width == 0 || h.height == 0) return Status::BadHeader;
    const bool mapBitsOk = h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 ||
                           h.mapEntryBits == 32;
    // Checked even when the pixels don't use the map, because the entry size is needed to step
    // over it.
    if (h.colorMapType == 1 && !mapBitsOk) return Status::BadHeader;
    if (type == 1 && (h.colorMapType != 1 || (h.depth != 8 && h.depth != 16))) return Status::BadHeader;
    if (type == 2 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return Status::Unsupported;
    if (type == 3 && h.depth != 8 && h.depth != 16) return Status::Unsupported;
    h.mapOffset = 18 + idLength;
    // For example, 256 entries of 24 bits take 768 bytes, so with no image ID the pixels start at
    // 18 + 768 = 786.
    const std::size_t mapBytes =
        h.colorMapType == 1 ? h.mapLength * (static_cast<std::size_t>(h.mapEntryBits + 7) / 8) : 0;
    h.pixelOffset = h.mapOffset + mapBytes;
    // Keeps both offsets inside the data, which the later subspan calls depend on.
    return h.pixelOffset > data.size() ? Status::Truncated : Status::Ok;
}

// A stored colour of 15/16, 24 or 32 bits as blue, green, red, alpha.
struct Colour {
    std::uint8_t b = 0, g = 0, r = 0, a = 255;
};

Colour colourOf(const std::uint8_t* p, int bits) {
    if (bits <= 16) {
        // Little endian, five bits per colour with blue lowest; the top bit is ignored. The
        // scaling rounds, so 16 becomes (4080 + 15) / 31 = 132 and 31 becomes 255.
        const unsigned v = static_cast<unsigned>(p[0] | p[1] << 8);
        const auto scale = [](unsigned five) { return static_cast<std::uint8_t>((five * 255 + 15) / 31); };
        return {scale(v & 31), scale((v >> 5) & 31), scale((v >> 10) & 31), 255};
    }
    return {p[0], p[1], p[2], bits == 32 ? p[3] : std::uint8_t{255}};
}

// Holds references to the header and bitmap, so both must outlive it. Its running index follows
// file order, whatever direction the image is stored in.
class PixelWriter {
public:
    PixelWriter(const TgaHeader& h, std::span<const std::uint8_t> map, TIEBitmap& out)
        : m_h(h), m_map(map), m_out(out), m_bytes(h.bytesPerPixel()) {}

    // Has no bounds check: the caller must test full() first and supply bytesPerPixel() bytes at
    // p.
    void put(const std::uint8_t* p) {
        const int col = static_cast<int>(m_index % static_cast<std::size_t>(m_h.width));
        const int row = static_cast<int>(m_index / static_cast<std::size_t>(m_h.width));
        ++m_index;
        // In a 4 by 4 image, index 5 is column 1 of stored row 1. Stored bottom-up it lands on y =
        // 4 - 1 - 1 = 2, and stored right to left on x = 2.
        const int x = m_h.rightToLeft ? m_h.width - 1 - col : col;
        const int y = m_h.topDown ? row : m_h.height - 1 - row;
        std::uint8_t* d = m_out.Row(y) +
                          static_cast<std::size_t>(x) * static_cast<std::size_t>(m_out.BitsPerPixel() / 8);
        switch (m_out.PixelFormat()) {
        // The index is stored as it is; ReadTga fills the palette at the same positions, offset by
        // mapFirst.
        case TIEPixelFormat::ie8p: *d = p[0]; return;
        case TIEPixelFormat::ie8g:
            *d = m_h.depth == 16 ? OverWhite(p[0], m_h.alphaBits > 0 ? p[1] : 255u) : p[0];
            return;
        default: break;
        }
        // Reached by colour-mapped images that can't keep a palette, whose entries are looked up
        // here, and by true-colour ones.
        const Colour c = m_h.baseType() == 1
                             ? mapped(m_h.depth == 16 ? static_cast<std::size_t>(p[0] | p[1] << 8) : p[0])
                             : colourOf(p, m_h.depth);
        d[0] = c.b;
        d[1] = c.g;
        d[2] = c.r;
        if (m_out.PixelFormat() == TIEPixelFormat::ie32RGB) d[3] = c.a;
    }
    std::size_t bytesPerPixel() const { return m_bytes; }
    bool full() const {
        return m_index >= static_cast<std::size_t>(m_h.width) * static_cast<std::size_t>(m_h.height);
    }

private:
    Colour mapped(std::size_t value) const {
        const std::size_t entryBytes = static_cast<std::size_t>(m_h.mapEntryBits + 7) / 8;
        // Values outside the map become opaque black. The first test must come first, since the
        // subtraction would wrap for a value below mapFirst.
        if (value < m_h.mapFirst || value - m_h.mapFirst >= m_h.mapLength) return {0, 0, 0, 255};
        return colourOf(m_map.data() + (value - m_h.mapFirst) * entryBytes, m_h.mapEntryBits);
    }

    const TgaHeader& m_h;
    std::span<const std::uint8_t> m_map;
    TIEBitmap& m_out;
    std::size_t m_bytes;
    std::size_t m_index = 0;
};

Status decodePixels(std::span<const std::uint8_t> data, bool rle, PixelWriter& w) {
    const std::size_t bpp = w.bytesPerPixel();
    std::size_t pos = 0;
    while (!w.full()) {
        if (!rle) {
            if (data.size() - pos < bpp) return Status::Truncated;
            w.put(data.data() + pos);
            pos += bpp;
            continue;
        }
        if (pos >= data.size()) return Status::Truncated;
        const unsigned packet = data[pos++];
        // The low seven bits hold the count minus one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 literal pixels.
        const std::size_t count = (packet & 0x7F) + 1u;
        const bool repeat = (packet & 0x80) != 0;
        if (data.size() - pos < (repeat ? bpp : count * bpp)) return Status::Truncated;
        // A packet may cross row ends, as the writer derives the row from its index. Pixels beyond
        // the last one of the image are dropped.
        for (std::size_t i = 0; i < count && !w.full(); ++i) w.put(data.data() + pos + (repeat ? 0 : i * bpp));
        pos += repeat ? bpp : count * bpp;
    }
    return Status::Ok;
}

TIEPixelFormat formatFor(const TgaHeader& h) {
    switch (h.baseType()) {
    case 1:
        // A palette is kept when each entry's index fits a byte: first 16 with length 240 just
        // fits, first 250 with length 10 does not and is expanded to colour.
        return h.depth == 8 && h.mapFirst + h.mapLength <= 256 ? TIEPixelFormat::ie8p : TIEPixelFormat::ie24RGB;
    case 3: return TIEPixelFormat::ie8g;
    // With no alpha bits declared, the fourth byte of a 32-bit pixel is ignored.
    default: return h.depth == 32 && h.alphaBits > 0 ? TIEPixelFormat::ie32RGB : TIEPixelFormat::ie24RGB;
    }
}

// The header and the checks made before any pixel is read.
Status checkedHeader(std::span<const std::uint8_t> data, const ImageReadLimits& limits, TgaHeader& h) {
    if (const Status s = parseHeader(data, h); s != Status::Ok) return s;
    if (const Status s = CheckImageSize(h.width, h.height, limits); s != Status::Ok) return s;
    const auto pixels = data.subspan(h.pixelOffset);
    const std::uint64_t count = std::uint64_t(h.width) * std::uint64_t(h.height);
    // A packet of 1 + bytesPerPixel bytes codes at most 128 pixels.
    const std::uint64_t capacity = h.rle() ? (pixels.size() / (1 + h.bytesPerPixel()) + 1) * 128
                                           : pixels.size() / h.bytesPerPixel();
    // The run-length capacity is an upper bound: 10 bytes of 24-bit data give (10 / 4 + 1) * 128 =
    // 384 pixels, so a 20 by 20 image is refused. Passing doesn't prove the data complete, so
    // decodePixels checks again as it reads.
    return count > capacity ? Status::Truncated : Status::Ok;
}

}  // namespace

Status ReadTga(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
    TgaHeader h;
    if (const Status s = checkedHeader(data, limits, h); s != Status::Ok) return s;
    const auto pixels = data.subspan(h.pixelOffset);
    if (!bitmap.Allocate(h.width, h.height, formatFor(h))) return Status::TooLarge;
    const auto map = data.subspan(h.mapOffset, h.pixelOffset - h.mapOffset);
    if (bitmap.PixelFormat() == TIEPixelFormat::ie8p) {
        const std::size_t entryBytes = static_cast<std::size_t>(h.mapEntryBits + 7) / 8;
        for (std::size_t i = 0; i < h.mapLength; ++i) {
            const Colour c = colourOf(map.data() + i * entryBytes, h.mapEntryBits);
            // formatFor chose ie8p only if mapFirst + mapLength <= 256, which keeps this index
            // within 0 to 255. Any alpha of a map entry is dropped.
            bitmap.Palette()[h.mapFirst + i] = {c.b, c.g, c.r};
        }
    }
    PixelWriter writer(h, map, bitmap);
    if (const Status s = decodePixels(pixels, h.rle(), writer); s != Status::Ok) {
        bitmap.Clear();
        return s;
    }
    // ie32RGB is just a working format here; callers get the flattened image, in line with the
    // format ReadTgaHeader announces.
    if (bitmap.PixelFormat() == TIEPixelFormat::ie32RGB && !FlattenAlphaOverWhite(bitmap)) {
        bitmap.Clear();
        return Status::TooLarge;
    }
    SetReadParams(bitmap, 0, 0, params);
    return Status::Ok;
}

// Decodes no pixels, so a file accepted here can still fail in ReadTga when its packets run out
// early.
Status ReadTgaHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits) {
    TgaHeader h;
    if (const Status s = checkedHeader(data, limits, h); s != Status::Ok) return s;
    // Alpha is laid over white.
    format = formatFor(h) == TIEPixelFormat::ie32RGB ? TIEPixelFormat::ie24RGB : formatFor(h);
    SetHeaderParams(h.width, h.height, format, 0, 0, params);
    return Status::Ok;
}

}  // namespace pagimo::formats
