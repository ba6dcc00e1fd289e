/*
 * Turns a PCX file held in memory into a bitmap, or reads just its size, pixel format and
 * resolution. Both entry points start with layoutOf, which parses the header, applies the limits,
 * looks for the closing palette and checks that the coded bytes could fill the rows. ReadPcx then
 * expands the whole stream into one buffer, allocates the bitmap, loads a palette where the format
 * has one and converts row by row. That order matters: the buffer's size comes from header values
 * that layoutOf has to bound first.
 */
#include "formats/pcx_reader.h"

#include <cstring>
#include <vector>

#include "formats/byte_cursor.h"

// Layout after ZSoft's "PCX Technical Reference": a 128-byte header, then every scan
// line as nPlanes runs of bytesPerLine bytes, run-length coded as one stream (a byte
// with the two top bits set carries a count in its low six bits for the byte after it);
// 8-bit single-plane files end with 0x0C and a 256-entry RGB palette.

namespace pagimo::formats {
namespace {

constexpr std::size_t kHeaderSize = 128;
// The 0x0C marker and 256 entries of three bytes: 1 + 768.
constexpr std::size_t kPaletteTail = 769;

struct PcxHeader {
    int encoding = 0;
    int bitsPerPixel = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int dpiX = 0;
    int dpiY = 0;
    int planes = 0;
    std::size_t bytesPerLine = 0;
    int paletteInfo = 0;  // 1 colour or black and white, 2 grey
};

Status parseHeader(std::span<const std::uint8_t> data, PcxHeader& h) {
    // Past this check the fixed offsets below can be read and the u16 results dereferenced
    // untested, as the last read ends before byte 70.
    if (data.size() < kHeaderSize) return data.empty() || data[0] == 10 ? Status::Truncated : Status::BadHeader;
    if (data[0] != 10 || data[2] > 1) return Status::BadHeader;
    ByteCursor c(data);
    c.seek(4);
    const int xMin = *c.u16(), yMin = *c.u16(), xMax = *c.u16(), yMax = *c.u16();
    h.dpiX = *c.u16();
    h.dpiY = *c.u16();
    h.encoding = data[2];
    h.bitsPerPixel = data[3];
    h.planes = data[65];
    c.seek(66);
    h.bytesPerLine = *c.u16();
    h.paletteInfo = *c.u16();
    // Both corners are inclusive: xMin 0 and xMax 639 give 640. A maximum below its minimum gives
    // zero or less and is refused next.
    h.width = std::int64_t{xMax} - xMin + 1;
    h.height = std::int64_t{yMax} - yMin + 1;
    if (h.width <= 0 || h.height <= 0 || h.planes == 0) return Status::BadHeader;
    // One plane's run must hold a full row, which storeRow relies on to stay inside it. Comparing
    // in bits avoids rounding: 9 one-bit pixels in 1 byte give 8 < 9 and are refused.
    if (h.bytesPerLine * 8 < static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bitsPerPixel))
        return Status::BadHeader;
    const bool supported = (h.bitsPerPixel == 1 && h.planes <= 4) ||
                           ((h.bitsPerPixel == 2 || h.bitsPerPixel == 4) && h.planes == 1) ||
                           (h.bitsPerPixel == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4));
    return supported ? Status::Ok : Status::Unsupported;
}

// Fills lines with the decoded scan lines.
Status decodeLines(const PcxHeader& h, std::span<const std::uint8_t> coded, std::vector<std::uint8_t>& lines) {
    std::size_t pos = 0;
    std::size_t filled = 0;
    while (filled < lines.size()) {
        // Input ended before the rows were full. Coded bytes left over once they are full are
        // ignored.
        if (pos >= coded.size()) return Status::Truncated;
        std::uint8_t value = coded[pos++];
        std::size_t count = 1;
        // 0xC5 0x20 yields five bytes of 0x20. A literal of 0xC0 or more has to come as a run, so
        // 0xC1 0xFF is a single 0xFF. Other encodings take each byte as it is.
        if (h.encoding == 1 && (value & 0xC0) == 0xC0) {
            if (pos >= coded.size()) return Status::Truncated;
            count = value & 0x3Fu;
            value = coded[pos++];
        }
        // The last run may reach past the rows: with 3 bytes left, a run of 10 writes 3.
        count = std::min(count, lines.size() - filled);
        std::memset(lines.data() + filled, value, count);
        filled += count;
    }
    return Status::Ok;
}

// Expects a combination parseHeader accepted. What reaches the last return has indices of at most
// 15, which the header's 16 colours cover.
TIEPixelFormat formatFor(const PcxHeader& h, bool hasPalette256) {
    if (h.bitsPerPixel == 8 && h.planes >= 3) return TIEPixelFormat::ie24RGB;
    if (h.bitsPerPixel == 8) return hasPalette256 ? TIEPixelFormat::ie8p : TIEPixelFormat::ie8g;
    if (h.bitsPerPixel == 1 && h.planes == 1) return TIEPixelFormat::ie1g;
    return TIEPixelFormat::ie8p;
}

// Converts one scan line, given as the planes' runs one after another. Padding after the last
// pixel's byte in a run is not copied.
void storeRow(const PcxHeader& h, const std::uint8_t* line, TIEBitmap& out, int y) {
    std::uint8_t* dst = out.Row(y);
    const auto width = static_cast<std::size_t>(h.width);
    const std::size_t bpl = h.bytesPerLine;
    switch (out.PixelFormat()) {
    case TIEPixelFormat::ie1g: std::memcpy(dst, line, (width + 7) / 8); return;
    case TIEPixelFormat::ie24RGB:
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned alpha = h.planes == 4 ? line[3 * bpl + x] : 255u;
            // Plane 0 lands in byte 2 of the pixel and plane 2 in byte 0, the same reversal
            // loadPalette makes.
            for (std::size_t c = 0; c < 3; ++c) dst[3 * x + 2 - c] = OverWhite(line[c * bpl + x], alpha);
        }
        return;
    default: break;
    }
    if (h.bitsPerPixel == 8) {
        std::memcpy(dst, line, width);
        return;
    }
    // Packed indices in one plane, or one bit per plane with plane 0 the lowest bit.
    const auto bits = static_cast<std::size_t>(h.bitsPerPixel);
    for (std::size_t x = 0; x < width; ++x) {
        unsigned index = 0;
        for (std::size_t p = 0; p < static_cast<std::size_t>(h.planes); ++p) {
            const std::size_t bit = x * bits;
            // The leftmost pixel sits in the top bits: at 2 bits, x = 5 starts at bit 10, so it is
            // in byte 1 and shifts down by 8 - 2 - 2 = 4. With several planes v is one bit, so
            // planes 0 and 2 set give 1 + 4 = 5.
            const unsigned v = (line[p * bpl + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            index |= v << p;
        }
        dst[x] = static_cast<std::uint8_t>(index);
    }
}

// Needs 3 * count bytes in entries and sets only the first count palette entries.
void loadPalette(std::span<const std::uint8_t> entries, std::size_t count, TIEBitmap& out) {
    for (std::size_t i = 0; i < count; ++i)
        out.Palette()[i] = {entries[3 * i + 2], entries[3 * i + 1], entries[3 * i]};
}

// The header, where the coded lines lie, and the checks made before any is decoded.
struct PcxLayout {
    PcxHeader h;
    bool hasPalette256 = false;
    // A view into the caller's data, so it must not outlive it.
    std::span<const std::uint8_t> coded;
    // One scan line over all planes: 3 planes of 640 bytes make 1920.
    std::uint64_t lineBytes = 0;
};

Status layoutOf(std::span<const std::uint8_t> data, const ImageReadLimits& limits, PcxLayout& l) {
    PcxHeader& h = l.h;
    if (const Status s = parseHeader(data, h); s != Status::Ok) return s;
    if (const Status s = CheckImageSize(h.width, h.height, limits); s != Status::Ok) return s;
    // The size test keeps header and palette from overlapping, so the subtraction for coded cannot
    // wrap; at exactly 897 bytes coded is empty.
    l.hasPalette256 = h.bitsPerPixel == 8 && h.planes == 1 && data.size() >= kHeaderSize + kPaletteTail &&
                      data[data.size() - kPaletteTail] == 0x0C;
    // An 8-bit colour image without its closing palette has lost its end.
    if (h.bitsPerPixel == 8 && h.planes == 1 && !l.hasPalette256 && h.paletteInfo != 2)
        return Status::Truncated;
    const std::size_t tail = l.hasPalette256 ? kPaletteTail : 0;
    l.coded = data.subspan(kHeaderSize, data.size() - kHeaderSize - tail);
    l.lineBytes = h.bytesPerLine * static_cast<std::uint64_t>(h.planes);
    // Cannot overflow: at most 65535 bytes per line, 4 planes and 65536 rows.
    const std::uint64_t total = l.lineBytes * static_cast<std::uint64_t>(h.height);
    // A generous upper bound, 94 for two coded bytes, so it never refuses data that could suffice;
    // decodeLines finds the shortfalls it lets through.
    const std::uint64_t capacity = h.encoding == 1 ? (l.coded.size() + 1) * 63 / 2 : l.coded.size();
    // A run codes at most 63 bytes in two, so shorter data cannot hold the rows.
    return total > capacity ? Status::Truncated : Status::Ok;
}

}  // namespace

Status ReadPcx(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
    PcxLayout l;
    if (const Status s = layoutOf(data, limits, l); s != Status::Ok) return s;
    const PcxHeader& h = l.h;
    const bool hasPalette256 = l.hasPalette256;
    const std::uint64_t lineBytes = l.lineBytes;
    // The capacity check holds this to about 32 times the coded size, whatever the header claims.
    std::vector<std::uint8_t> lines(static_cast<std::size_t>(lineBytes * static_cast<std::uint64_t>(h.height)));
    if (const Status s = decodeLines(h, l.coded, lines); s != Status::Ok) return s;
    if (!bitmap.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), formatFor(h, hasPalette256)))
        return Status::TooLarge;
    // The closing palette is the 768 bytes after its marker; other indexed images use the 16
    // entries in header bytes 16 to 63.
    if (hasPalette256) loadPalette(data.subspan(data.size() - 768), 256, bitmap);
    else if (bitmap.PixelFormat() == TIEPixelFormat::ie8p) loadPalette(data.subspan(16, 48), 16, bitmap);
    for (int y = 0; y < bitmap.Height(); ++y)
        storeRow(h, lines.data() + static_cast<std::size_t>(y) * lineBytes, bitmap, y);
    // Reports the file's depth, not the bitmap's: 1 bit in 4 planes gives 4 although the pixels
    // are stored as ie8p. Reached only on success, so a failed read leaves params alone.
    SetReadParams(bitmap, h.dpiX, h.dpiY, params, h.bitsPerPixel * h.planes);
    return Status::Ok;
}

// Decodes no runs, so a file whose runs fall short can pass here and still be Truncated in
// ReadPcx. The outputs are set only on success.
Status ReadPcxHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits) {
    PcxLayout l;
    if (const Status s = layoutOf(data, limits, l); s != Status::Ok) return s;
    format = formatFor(l.h, l.hasPalette256);
    SetHeaderParams(static_cast<int>(l.h.width), static_cast<int>(l.h.height), format, l.h.dpiX, l.h.dpiY,
                    params, l.h.bitsPerPixel * l.h.planes);
    return Status::Ok;
}

}  // namespace pagimo::formats
