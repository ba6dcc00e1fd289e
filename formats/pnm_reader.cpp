/*
 * Decodes Netpbm images into a bitmap, or reports just their size and pixel format. Both entry
 * points build a cursor past the two magic bytes and pass it to layoutOf, which parses the header,
 * applies the limits and checks that enough data follows. ReadPnm then allocates and fills the
 * rows, either from the raster span (raw kinds) or by going on with the same cursor (plain kinds).
 * That cursor is shared state: the plain decoder relies on it standing just after the last header
 * number.
 */
#include "formats/pnm_reader.h"

#include <optional>

// Netpbm formats (netpbm's pbm(5), pgm(5), ppm(5)): magic "P1".."P6", then width, height
// and (except for bitmaps) maxval as decimal text separated by whitespace and "#"
// comments; raw rasters start after exactly one whitespace byte.

namespace pagimo::formats {
namespace {

bool isSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class TextCursor {
public:
    explicit TextCursor(std::span<const std::uint8_t> data) : m_data(data) {}

    // Skips whitespace and comments; false at the end of the data.
    bool skipSeparators() {
        while (m_pos < m_data.size()) {
            // Stops on the line end, not past it; the next pass skips that byte as whitespace.
            if (m_data[m_pos] == '#') {
                while (m_pos < m_data.size() && m_data[m_pos] != '\n' && m_data[m_pos] != '\r') ++m_pos;
            } else if (isSpace(m_data[m_pos])) {
                ++m_pos;
            } else {
                return true;
            }
        }
        return false;
    }
    // A decimal number up to limit; nothing at the end of data or on a non-digit.
    std::optional<std::uint32_t> number(std::uint32_t limit) {
        if (!skipSeparators() || !isDigit(m_data[m_pos])) return std::nullopt;
        std::uint64_t value = 0;
        while (m_pos < m_data.size() && isDigit(m_data[m_pos])) {
            value = value * 10 + (m_data[m_pos++] - '0');
            // Tested after each digit, so a long run of digits is refused before the 64-bit value
            // can wrap. On success the cursor stands on the byte after the last digit, which
            // layoutOf needs to find the raster.
            if (value > limit) return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }
    // One '0' or '1' of a plain bitmap, which needs no separators.
    std::optional<bool> bit() {
        if (!skipSeparators() || (m_data[m_pos] != '0' && m_data[m_pos] != '1')) return std::nullopt;
        // Consumes a single digit, so "0110" gives four pixels in four calls.
        return m_data[m_pos++] == '1';
    }
    bool atEnd() const { return m_pos >= m_data.size(); }
    std::size_t position() const { return m_pos; }
    // Cannot wrap below zero: each advance of m_pos first checks that it is inside the data.
    std::size_t remaining() const { return m_data.size() - m_pos; }

private:
    static bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

struct PnmHeader {
    int kind = 0;  // 1..6
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 1;
    bool raw() const { return kind >= 4; }
    // Kinds 3 and 6 are the colour ones, in plain and raw form.
    int channels() const { return kind % 3 == 0 ? 3 : 1; }
    bool bitmap() const { return kind == 1 || kind == 4; }
};

// The cursor must start after the two magic bytes; the magic itself is read from data.
Status parseHeader(std::span<const std::uint8_t> data, TextCursor& c, PnmHeader& h) {
    if (data.size() < 2) return data.empty() || data[0] == 'P' ? Status::Truncated : Status::BadHeader;
    if (data[0] != 'P' || data[1] < '1' || data[1] > '6') return Status::BadHeader;
    h.kind = data[1] - '0';
    // The bound of 2^30 keeps both values inside int for the casts made later. Width is read
    // before height because declarators are evaluated in order.
    const auto width = c.number(1u << 30), height = c.number(1u << 30);
    const auto maxval = h.bitmap() ? std::optional<std::uint32_t>(1) : c.number(65535);
    if (!width || !height || !maxval) return c.atEnd() ? Status::Truncated : Status::BadHeader;
    h.width = *width;
    h.height = *height;
    h.maxval = *maxval;
    // scaled divides by maxval, so zero has to be refused here.
    if (h.maxval == 0) return Status::BadHeader;
    return Status::Ok;
}

// Rounds to the nearest value: with maxval 15, sample 7 gives (1785 + 7) / 15 = 119. The caller
// must ensure v <= maxval, or the result no longer fits a byte. At 65535 the product still fits 32
// bits.
std::uint8_t scaled(std::uint32_t v, std::uint32_t maxval) {
    return static_cast<std::uint8_t>(maxval == 255 ? v : (v * 255 + maxval / 2) / maxval);
}

// The file orders colour samples red, green, blue, while rows hold blue first: channel 0 goes to
// byte 2 of the pixel and channel 2 to byte 0.
void storeSample(TIEBitmap& out, std::size_t x, int y, int channel, std::uint8_t v) {
    if (out.PixelFormat() == TIEPixelFormat::ie24RGB)
        out.Row(y)[3 * x + static_cast<std::size_t>(2 - channel)] = v;
    else out.Row(y)[x] = v;
}

Status readPlain(const PnmHeader& h, TextCursor& c, TIEBitmap& out) {
    const int channels = h.channels();
    for (int y = 0; y < out.Height(); ++y)
        for (std::size_t x = 0; x < h.width; ++x) {
            if (h.bitmap()) {
                const auto black = c.bit();
                if (!black) return c.atEnd() ? Status::Truncated : Status::BadCode;
                // A 1 in the file is black but a set bit in the bitmap is white, hence the
                // negation.
                out.SetBit(static_cast<int>(x), y, !*black);
                continue;
            }
            for (int ch = 0; ch < channels; ++ch) {
                // Passing maxval as the limit makes a sample above it fail here, so scaled gets a
                // value in range.
                const auto v = c.number(h.maxval);
                if (!v) return c.atEnd() ? Status::Truncated : Status::BadCode;
                storeSample(out, x, y, ch, scaled(*v, h.maxval));
            }
        }
    return Status::Ok;
}

// Reads without bounds checks; layoutOf must already have matched the raster size to the header.
Status readRaw(const PnmHeader& h, std::span<const std::uint8_t> raster, TIEBitmap& out) {
    const std::size_t width = h.width;
    if (h.bitmap()) {
        // File rows are padded to whole bytes: 10 pixels take 2 bytes.
        const std::size_t rowBytes = (width + 7) / 8;
        // Inverts whole bytes to turn black-is-1 into white-is-1, so the padding bits at the row
        // end are flipped too.
        for (int y = 0; y < out.Height(); ++y)
            for (std::size_t i = 0; i < rowBytes; ++i)
                out.Row(y)[i] = static_cast<std::uint8_t>(~raster[static_cast<std::size_t>(y) * rowBytes + i]);
        return Status::Ok;
    }
    const std::size_t sampleBytes = h.maxval > 255 ? 2 : 1;
    const auto channels = static_cast<std::size_t>(h.channels());
    std::size_t pos = 0;
    for (int y = 0; y < out.Height(); ++y)
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t ch = 0; ch < channels; ++ch) {
                std::uint32_t v = raster[pos++];
                // The high byte comes first: 0x01 0x2C gives 300.
                if (sampleBytes == 2) v = v << 8 | raster[pos++];
                if (v > h.maxval) return Status::BadCode;
                storeSample(out, x, y, static_cast<int>(ch), scaled(v, h.maxval));
            }
    return Status::Ok;
}

// What the header gives and where the raster lies, with the checks made before any
// pixel is read.
struct PnmLayout {
    PnmHeader h;
    std::span<const std::uint8_t> raster;  // raw rasters only
    TIEPixelFormat format = TIEPixelFormat::None;
};

Status layoutOf(std::span<const std::uint8_t> data, TextCursor& cursor, const ImageReadLimits& limits,
                PnmLayout& layout) {
    PnmHeader& h = layout.h;
    if (const Status s = parseHeader(data, cursor, h); s != Status::Ok) return s;
    if (const Status s = CheckImageSize(h.width, h.height, limits); s != Status::Ok) return s;
    // Widened to 64 bits before multiplying, as the product of two 32-bit sizes could wrap.
    const std::uint64_t samples = std::uint64_t{h.width} * h.height * static_cast<std::uint64_t>(h.channels());
    std::uint64_t needed = 0;  // bytes the raster needs at the least
    if (h.raw()) {
        // Exactly one whitespace byte ends the header.
        if (cursor.remaining() < 1) return Status::Truncated;
        // The cursor counts from after the magic, so 2 is added to get an offset into data.
        // Skipping more than one whitespace byte would eat raster bytes that happen to look like
        // spaces.
        if (!isSpace(data[2 + cursor.position()])) return Status::BadHeader;
        layout.raster = data.subspan(2 + cursor.position() + 1);
        needed = h.bitmap() ? (std::uint64_t{h.width} + 7) / 8 * h.height : samples * (h.maxval > 255 ? 2 : 1);
        if (layout.raster.size() < needed) return Status::Truncated;
    } else {
        // Text samples need a separator each, except the digits of a plain bitmap.
        needed = h.bitmap() ? samples : samples * 2 - 1;
        // This is a lower bound: three samples need at least 5 bytes, as in "1 2 3". Comments or
        // longer numbers can still make the text run out, which readPlain detects.
        if (cursor.remaining() < needed) return Status::Truncated;
    }
    layout.format = h.bitmap()          ? TIEPixelFormat::ie1g
                    : h.channels() == 3 ? TIEPixelFormat::ie24RGB
                                        : TIEPixelFormat::ie8g;
    return Status::Ok;
}

// Data shorter than the magic gives an empty cursor, since subspan must not start past the end;
// parseHeader then rejects it.
TextCursor headerCursor(std::span<const std::uint8_t> data) {
    return TextCursor(data.subspan(data.size() >= 2 ? 2 : data.size()));
}

}  // namespace

Status ReadPnm(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
    TextCursor cursor = headerCursor(data);
    PnmLayout l;
    if (const Status s = layoutOf(data, cursor, limits, l); s != Status::Ok) return s;
    if (!bitmap.Allocate(static_cast<int>(l.h.width), static_cast<int>(l.h.height), l.format))
        return Status::TooLarge;
    const Status s = l.h.raw() ? readRaw(l.h, l.raster, bitmap) : readPlain(l.h, cursor, bitmap);
    if (s != Status::Ok) {
        // Drops the rows decoded so far, so a failed read leaves no partial image.
        bitmap.Clear();
        return s;
    }
    SetReadParams(bitmap, 0, 0, params);
    return Status::Ok;
}

// Shares layoutOf with ReadPnm, so a raster that is too short fails here as well, but bad samples
// go unnoticed because no pixel is decoded. On failure params and format stay untouched.
Status ReadPnmHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits) {
    TextCursor cursor = headerCursor(data);
    PnmLayout l;
    if (const Status s = layoutOf(data, cursor, limits, l); s != Status::Ok) return s;
    format = l.format;
    SetHeaderParams(static_cast<int>(l.h.width), static_cast<int>(l.h.height), format, 0, 0, params);
    return Status::Ok;
}

}  // namespace pagimo::formats
