#include "ocr/margins.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/pixel_convert.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

// White kept between a selection and the black margins added around it: ink touching
// the margins would be read as part of them.
constexpr int kMinimumGap = 16;

// The bytes of one black pixel in a byte-per-sample format.
std::vector<std::uint8_t> blackPixel(const TIEBitmap& page) {
    std::vector<std::uint8_t> pixel(static_cast<std::size_t>(page.BitsPerPixel() / 8), 0);
    // CMYK black is full K; 32-bit RGB keeps its alpha opaque.
    if (page.PixelFormat() == TIEPixelFormat::ieCMYK || page.PixelFormat() == TIEPixelFormat::ie32RGB)
        pixel[3] = 255;
    if (page.PixelFormat() == TIEPixelFormat::ie8p) {
        const auto& palette = page.Palette();
        int best = 0;
        int bestLuminance = 256;
        for (int i = 0; i < 256; ++i) {
            const auto& e = palette[static_cast<std::size_t>(i)];
            const int l = formats::Luminance(e.red, e.green, e.blue);
            if (l < bestLuminance) {
                best = i;
                bestLuminance = l;
            }
        }
        pixel[0] = static_cast<std::uint8_t>(best);
    }
    return pixel;
}

// Clears the bits of pixels x0..x1 - 1 of a 1-bit row.
void clearBits(std::uint8_t* row, int x0, int x1) {
    while (x0 < x1 && (x0 & 7) != 0) {
        row[x0 >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x0 & 7)));
        ++x0;
    }
    const int wholeEnd = x1 & ~7;
    if (x0 < wholeEnd) {
        std::memset(row + (x0 >> 3), 0, static_cast<std::size_t>((wholeEnd - x0) >> 3));
        x0 = wholeEnd;
    }
    for (; x0 < x1; ++x0) row[x0 >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x0 & 7)));
}

// Sets the bits of pixels x0..x1 - 1 of a 1-bit row (white).
void setBits(std::uint8_t* row, int x0, int x1) {
    for (; x0 < x1; ++x0) row[x0 >> 3] |= static_cast<std::uint8_t>(0x80u >> (x0 & 7));
}

}  // namespace

void paintMargins(TIEBitmap& page) {
    if (page.Empty()) return;
    const int width = page.Width();
    const int height = page.Height();
    const int m = width / 40;
    const bool bilevel = page.PixelFormat() == TIEPixelFormat::ie1g;
    const std::vector<std::uint8_t> black = bilevel ? std::vector<std::uint8_t>{} : blackPixel(page);
    const auto paint = [&](int y, int x0, int x1) {
        x1 = std::min(x1, width);
        if (x0 >= x1) return;
        std::uint8_t* row = page.Row(y);
        if (bilevel) {
            clearBits(row, x0, x1);
            return;
        }
        for (int x = x0; x < x1; ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * black.size(), black.data(), black.size());
    };
    const int topRows = std::min(height, m / 2 + 1);
    const int bottomFrom = std::max(topRows, height - m / 2);
    for (int y = 0; y < height; ++y) {
        if (y < topRows || y >= bottomFrom) {
            paint(y, 0, width);
        } else {
            paint(y, 0, m + 1);
            paint(y, width - m, width);
        }
    }
}

TIEBitmap withMarginsAround(const TIEBitmap& crop) {
    if (crop.Empty()) return crop;
    // The clean-up after the margins works on a bilevel page anyway; the conversion is
    // the one it would make.
    const TIEBitmap page =
        crop.PixelFormat() == TIEPixelFormat::ie1g ? crop : formats::ConvertedCopy(crop, TIEPixelFormat::ie1g);
    if (page.Empty()) return crop;
    const int m = page.Width() / 40;
    const int gap = std::max(m, kMinimumGap);
    const int left = m + 1 + gap;
    const int top = m / 2 + 1 + gap;
    TIEBitmap framed;  // allocated black
    if (!framed.Allocate(page.Width() + left + m + gap, page.Height() + top + m / 2 + gap,
                         TIEPixelFormat::ie1g))
        return crop;
    for (int y = m / 2 + 1; y < framed.Height() - m / 2; ++y)
        setBits(framed.Row(y), m + 1, framed.Width() - m);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (!page.GetBit(x, y)) framed.SetBit(left + x, top + y, false);
    return framed;
}

}  // namespace pagimo::ocr
