/*
 * Makes Qt images from page bitmaps. Formats that QImage can read directly are copied row for row,
 * bilevel pages are expanded to 8-bit grey, and the remaining formats are first converted to
 * 24-bit colour. A bilevel page that has to shrink for a thumbnail is averaged straight from its
 * packed bits, without building the full-size grey image; other thumbnails are scaled from the
 * converted page. The images own their pixels, so they may outlive the bitmap.
 */
#include "app/widgets/image_display.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "formats/pixel_convert.h"

namespace pagimo::app {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

// This QImage constructor only borrows the buffer, and copy() gives the result pixels of its own.
// The rows must follow each other in memory from Row(0), RowLength() bytes apart.
QImage wrapRows(const TIEBitmap& bitmap, QImage::Format format) {
    return QImage(bitmap.Row(0), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.RowLength()),
                  format)
        .copy();
}

QImage bilevelToGrey(const TIEBitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_Grayscale8);
    // Eight grey pixels for each byte value, with the highest bit leftmost and a set bit white:
    // 0xA0 gives 255, 0, 255 and then five zeros.
    std::array<std::array<uchar, 8>, 256> expand{};
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            expand[static_cast<std::size_t>(byte)][static_cast<std::size_t>(bit)] = (byte & (0x80 >> bit)) ? 255
                                                                                                           : 0;
    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* src = bitmap.Row(y);
        uchar* dst = image.scanLine(y);
        for (int x = 0; x < width; x += 8) {
            const auto& bits = expand[src[x >> 3]];
            // The last byte may hold fewer than eight pixels. At width 10 the step at x = 8 copies
            // two, so padding bits are not drawn and nothing is written past the width.
            std::copy_n(bits.begin(), std::min(8, width - x), dst + x);
        }
    }
    return image;
}

// White pixels (set bits) of each byte value.
constexpr std::array<std::uint8_t, 256> kWhiteBits = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned v = 0; v < 256; ++v) counts[v] = static_cast<std::uint8_t>(std::popcount(v));
    return counts;
}();

// Bounds of the source pixels averaged into each of `out` target pixels.
std::vector<int> cuts(int source, int out) {
    // One bound more than there are targets, so target i covers bounds[i] up to but not including
    // bounds[i + 1]. Reducing 10 pixels to 4 gives 0, 2, 5, 7, 10: no source pixel is missed or
    // counted twice. The product is formed in long long so that large sizes do not overflow.
    std::vector<int> bounds(static_cast<std::size_t>(out) + 1);
    for (int i = 0; i < out; ++i)
        bounds[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(i) * source / out);
    bounds.back() = source;
    return bounds;
}

// Box-filter reduction of a bilevel page to grey: each target pixel is the share of white
// among the source pixels it covers. The rows of a target row are summed per stored byte
// first; a byte shared by two target pixels is split between them by its bits' share.
QImage reduceBilevel(const TIEBitmap& page, int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    const std::vector<int> xs = cuts(page.Width(), width);
    const std::vector<int> ys = cuts(page.Height(), height);
    const std::size_t bytes = (static_cast<std::size_t>(page.Width()) + 7) / 8;
    // The last byte's padding bits are not pixels.
    const auto lastMask = static_cast<std::uint8_t>(0xFFu << ((8 - page.Width() % 8) % 8));
    // White pixels per byte column, summed over the source rows of one target row and cleared for
    // the next.
    std::vector<int> white(bytes);
    for (int oy = 0; oy < height; ++oy) {
        std::fill(white.begin(), white.end(), 0);
        const int y0 = ys[static_cast<std::size_t>(oy)];
        // Takes in at least one source row, so the area divided by below cannot be zero.
        const int y1 = std::max(ys[static_cast<std::size_t>(oy) + 1], y0 + 1);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = page.Row(y);
            for (std::size_t b = 0; b + 1 < bytes; ++b) white[b] += kWhiteBits[row[b]];
            // At width 10 the mask is 0xC0, which keeps the two real pixels; at a multiple of 8 it
            // is 0xFF and keeps the whole byte.
            white[bytes - 1] += kWhiteBits[row[bytes - 1] & lastMask];
        }
        uchar* out = image.scanLine(oy);
        for (int ox = 0; ox < width; ++ox) {
            const int x0 = xs[static_cast<std::size_t>(ox)];
            const int x1 = std::max(xs[static_cast<std::size_t>(ox) + 1], x0 + 1);
            // Eighths of white pixels over the bytes the target pixel overlaps.
            long long eighths = 0;
            for (int b = x0 / 8; b <= (x1 - 1) / 8; ++b) {
                // How many of this byte's pixels lie inside the target's columns.
                const int overlap = std::min(x1, 8 * b + 8) - std::max(x0, 8 * b);
                const int pixels = std::min(8, page.Width() - 8 * b);
                // The sums no longer tell where in a byte the white lies, so it is taken as evenly
                // spread. With 6 white pixels in a byte column and an overlap of 4 out of 8, the
                // share is 6 * 4 * 8 / 8 = 24 eighths, or 3 pixels. Counting in eighths keeps
                // fractions that whole pixels would lose.
                eighths += static_cast<long long>(white[static_cast<std::size_t>(b)]) * overlap * 8 / pixels;
            }
            // The covered area, also in eighths. A box of 4 by 4 pixels gives 128, so 24 eighths
            // of white become 255 * 24 / 128 = 47.
            const long long covered = 8LL * (x1 - x0) * (y1 - y0);
            out[ox] = static_cast<uchar>(std::min<long long>(255, 255 * eighths / covered));
        }
    }
    return image;
}

}  // namespace

QImage toQImage(const TIEBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    switch (bitmap.PixelFormat()) {
    case TIEPixelFormat::ie1g: return bilevelToGrey(bitmap);
    case TIEPixelFormat::ie8g: return wrapRows(bitmap, QImage::Format_Grayscale8);
    case TIEPixelFormat::ie16g: return wrapRows(bitmap, QImage::Format_Grayscale16);
    // Format_BGR888 reads each pixel's bytes as blue, green, red.
    case TIEPixelFormat::ie24RGB: return wrapRows(bitmap, QImage::Format_BGR888);
    case TIEPixelFormat::ie32RGB: return wrapRows(bitmap, QImage::Format_RGB32);
    case TIEPixelFormat::ie8p: {
        // The wrapped rows are only indexes; the image shows the page's colours once the table
        // below is set.
        QImage image = wrapRows(bitmap, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (const auto& entry : bitmap.Palette()) colours << qRgb(entry.red, entry.green, entry.blue);
        image.setColorTable(colours);
        return image;
    }
    default: {
        // rgb ends with this block, which is possible because wrapRows copies. If the conversion
        // yields an empty bitmap, the result is a null image.
        const TIEBitmap rgb = formats::ConvertedCopy(bitmap, TIEPixelFormat::ie24RGB);
        return rgb.Empty() ? QImage() : wrapRows(rgb, QImage::Format_BGR888);
    }
    }
}

QImage thumbnailOf(const TIEBitmap& page, int width, int height) {
    if (page.Empty() || width <= 0 || height <= 0) return {};
    // The smaller ratio makes the page fit both ways: 2480 x 3508 in a box of 100 x 100 is scaled
    // by about 0.0285 and comes out as 71 x 100.
    const double scale = std::min(static_cast<double>(width) / page.Width(),
                                  static_cast<double>(height) / page.Height());
    // The lower limit keeps a very long, thin page at least one pixel wide, and the upper one
    // keeps rounding inside the box.
    const int outWidth = std::clamp(static_cast<int>(page.Width() * scale + 0.5), 1, width);
    const int outHeight = std::clamp(static_cast<int>(page.Height() * scale + 0.5), 1, height);
    if (page.PixelFormat() == TIEPixelFormat::ie1g && scale < 1.0)
        return reduceBilevel(page, outWidth, outHeight);
    // The proportions are already in outWidth and outHeight, so scaled() must not work them out
    // again.
    return toQImage(page).scaled(outWidth, outHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace pagimo::app
