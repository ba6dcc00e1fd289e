/*
 * Copies one strip of scanned rows into its place on an already allocated page. The strip's depth
 * and byte counts are checked first, then its columns and rows are clipped to the page, and only
 * after that is anything written, so a damaged strip leaves the page untouched. One-bit rows go
 * through a bit copier that preserves neighbouring pixels; deeper rows go through a converter that
 * either keeps the samples or reduces them to three bytes per pixel. The page must have been
 * created with the format PageFormatFor gives for the same depth and flag.
 */
#include "scan/strip_copy.h"

#include <algorithm>
#include <cstring>

#include "scan/twain_log.h"

namespace pagimo::scan {

namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// Bytes a row of `columns` pixels takes at this depth.
std::uint64_t rowBytes(std::uint64_t columns, int bits) {
    // Rounds up to whole bytes: 10 one-bit pixels take 2 bytes.
    return (columns * static_cast<std::uint64_t>(bits) + 7) / 8;
}

// Bytes per page pixel the page format stores, for depths above 1.
std::size_t pageBytesPerPixel(TIEPixelFormat f) {
    return static_cast<std::size_t>(formats::BitsPerPixel(f) / 8);
}

void copyBits(const std::uint8_t* in, std::uint8_t* out, std::size_t x0, std::size_t n) {
    if (x0 % 8 == 0) {
        // Byte-aligned: whole bytes at once, then the bits of a last partial byte.
        std::memcpy(out + x0 / 8, in, n / 8);
        // Without this return, a strip ending on a byte boundary would touch one byte past its
        // input and output.
        if (n % 8 == 0) return;
        // The mask covers the leading n % 8 bits: for n = 10 it is 0xC0, so the last byte takes
        // two new bits and keeps its other six.
        const auto mask = static_cast<std::uint8_t>(0xFF00u >> (n % 8));
        std::uint8_t& last = out[(x0 + n) / 8];
        last = static_cast<std::uint8_t>((last & ~mask) | (in[n / 8] & mask));
        return;
    }
    // Off a byte boundary each bit moves singly, highest bit first: with x0 = 3 the first input
    // bit lands under mask 0x10 of byte 0.
    for (std::size_t i = 0; i < n; ++i) {
        const bool bit = (in[i >> 3] & (0x80u >> (i & 7))) != 0;
        const std::size_t x = x0 + i;
        const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
        out[x >> 3] = bit ? static_cast<std::uint8_t>(out[x >> 3] | mask)
                          : static_cast<std::uint8_t>(out[x >> 3] & ~mask);
    }
}

void copyPixels(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int bits, bool native) {
    switch (bits) {
    case 8:
        if (native) {
            std::memcpy(out, in, n);
        } else {
            for (std::size_t i = 0; i < n; ++i) std::memset(out + 3 * i, in[i], 3);
        }
        return;
    case 16:
        if (native) {
            std::memcpy(out, in, 2 * n);
        } else {
            // Samples are low byte first, so the second byte is the upper one.
            for (std::size_t i = 0; i < n; ++i) std::memset(out + 3 * i, in[2 * i + 1], 3);
        }
        return;
    case 24:
        for (std::size_t i = 0; i < n; ++i) {
            out[3 * i] = in[3 * i + 2];
            out[3 * i + 1] = in[3 * i + 1];
            out[3 * i + 2] = in[3 * i];
        }
        return;
    case 48:
        if (native) {
            std::memcpy(out, in, 6 * n);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                // Bytes 5, 3 and 1 are the upper halves of blue, green and red.
                out[3 * i] = in[6 * i + 5];
                out[3 * i + 1] = in[6 * i + 3];
                out[3 * i + 2] = in[6 * i + 1];
            }
        }
        return;
    default: return;
    }
}

}  // namespace

TIEPixelFormat PageFormatFor(int bitsPerPixel, bool keepNativeFormat) {
    switch (bitsPerPixel) {
    case 1: return TIEPixelFormat::ie1g;
    case 8: return keepNativeFormat ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB;
    case 16: return keepNativeFormat ? TIEPixelFormat::ie16g : TIEPixelFormat::ie24RGB;
    case 48: return keepNativeFormat ? TIEPixelFormat::ieRGB48 : TIEPixelFormat::ie24RGB;
    default: return TIEPixelFormat::ie24RGB;
    }
}

StripResult CopyBuffer(const TW_IMAGEMEMXFER& strip, std::span<const std::uint8_t> data,
                       const StripPlacement& at, TIEBitmap& page) {
    // The guard spares building the long text for every strip when logging is off.
    if (TwainLogging()) {
        TwainLog("CopyBuffer compression=" + std::to_string(strip.Compression) +
                 " BytesPerRow=" + std::to_string(strip.BytesPerRow) +
                 " Columns=" + std::to_string(strip.Columns) + " Rows=" + std::to_string(strip.Rows) +
                 " XOffset=" + std::to_string(strip.XOffset) + " YOffset=" + std::to_string(strip.YOffset) +
                 " BytesWritten=" + std::to_string(strip.BytesWritten));
    }
    const int bits = at.bitsPerPixel;
    const bool depthOk = bits == 1 || bits == 8 || bits == 16 || bits == 24 || bits == 48;
    // The row copiers derive their output size from the depth and the flag, so a page of another
    // format would be written with the wrong pixel width.
    if (page.Empty() || !depthOk || page.PixelFormat() != PageFormatFor(bits, at.keepNativeFormat))
        return StripResult::Damaged;
    const bool oneBit = bits == 1;
    if (strip.BytesWritten > data.size()) return StripResult::Damaged;
    const std::uint64_t available = strip.BytesWritten;
    const auto width = static_cast<std::uint64_t>(page.Width());
    const std::uint64_t x0 = strip.XOffset;
    // On a page 100 wide, a strip at 90 with 20 columns keeps 10; one starting at or beyond the
    // right edge keeps none.
    std::uint64_t columns = x0 < width ? std::min<std::uint64_t>(strip.Columns, width - x0) : 0;
    // A row may hold fewer pixels than Columns claims: copy only what BytesPerRow holds.
    const std::uint64_t perRow = strip.BytesPerRow;
    const bool clipped = columns != strip.Columns;
    // Measured on the clipped columns; a row too short for them rejects the whole strip.
    if (rowBytes(columns, bits) > perRow) return StripResult::Damaged;
    const std::uint64_t need = rowBytes(columns, bits);
    // The last row need not carry its padding: 3 rows spaced 32 bytes apart with 30 bytes used
    // need 2 * 32 + 30 = 94 bytes.
    if (strip.Rows > 0 && (strip.Rows - 1) * perRow + need > available) return StripResult::Damaged;
    // Only the strip's rows that fall on the page are visited.
    const std::int64_t rows = static_cast<std::int64_t>(strip.Rows);
    // A negative top skips the rows above the page: top -2 starts at strip row 2.
    const std::int64_t firstRow = std::clamp<std::int64_t>(-at.top, 0, rows);
    // On a page 100 high, 10 rows placed at 95 stop after 5. The lower bound firstRow leaves the
    // range empty when the strip lies wholly below the page.
    const std::int64_t endRow = std::clamp<std::int64_t>(page.Height() - at.top, firstRow, rows);
    const bool outside = clipped || firstRow > 0 || endRow < rows;
    for (std::int64_t k = firstRow; k < endRow && columns > 0; ++k) {
        const std::uint8_t* in = data.data() + static_cast<std::uint64_t>(k) * perRow;
        std::uint8_t* out = page.Row(static_cast<int>(at.top + k));
        if (oneBit) {
            copyBits(in, out, static_cast<std::size_t>(x0), static_cast<std::size_t>(columns));
        } else {
            const std::size_t px = pageBytesPerPixel(page.PixelFormat());
            copyPixels(in, out + static_cast<std::size_t>(x0) * px, static_cast<std::size_t>(columns), bits,
                       at.keepNativeFormat);
        }
    }
    TwainLog("CopyBuffer : Ok");
    return outside ? StripResult::ClippedToPage : StripResult::Complete;
}

}  // namespace pagimo::scan
