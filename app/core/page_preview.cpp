#include "app/core/page_preview.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formats/pixel_convert.h"

namespace pagimo::app {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

// The page in a format whose samples are bytes (ie8g or ie24RGB), one byte a sample.
TIEBitmap byteSamples(const TIEBitmap& page) {
    switch (page.PixelFormat()) {
        case TIEPixelFormat::ie8g:
        case TIEPixelFormat::ie24RGB:
            return page;
        case TIEPixelFormat::ie1g:
        case TIEPixelFormat::ie16g:
        case TIEPixelFormat::ie32f:
            return formats::ConvertedCopy(page, TIEPixelFormat::ie8g);
        default:
            return formats::ConvertedCopy(page, TIEPixelFormat::ie24RGB);
    }
}

// Sums the byte samples of each block of factor x factor pixels into the output row.
TIEBitmap blockMeans(const TIEBitmap& source, int factor) {
    const int channels = source.PixelFormat() == TIEPixelFormat::ie8g ? 1 : 3;
    const int width = ceilDiv(source.Width(), factor), height = ceilDiv(source.Height(), factor);
    TIEBitmap reduced;
    if (!reduced.Allocate(width, height, source.PixelFormat())) return {};
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width * channels));
    for (int oy = 0; oy < height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = oy * factor, y1 = std::min(y0 + factor, source.Height());
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = source.Row(y);
            for (int x = 0; x < source.Width(); ++x)
                for (int c = 0; c < channels; ++c)
                    sums[static_cast<std::size_t>((x / factor) * channels + c)] += row[x * channels + c];
        }
        std::uint8_t* out = reduced.Row(oy);
        for (int ox = 0; ox < width; ++ox) {
            const int x0 = ox * factor, x1 = std::min(x0 + factor, source.Width());
            const auto count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < channels; ++c) {
                const std::size_t at = static_cast<std::size_t>(ox * channels + c);
                out[at] = static_cast<std::uint8_t>((sums[at] + count / 2) / count);
            }
        }
    }
    return reduced;
}

}  // namespace

TIEBitmap PreviewCopy(const TIEBitmap& page, int maxWidth, int maxHeight) {
    if (page.Empty() || maxWidth <= 0 || maxHeight <= 0) return {};
    const int factor = std::max(ceilDiv(page.Width(), maxWidth), ceilDiv(page.Height(), maxHeight));
    if (factor <= 1) return page;
    const TIEBitmap samples = byteSamples(page);
    if (samples.Empty()) return {};
    return blockMeans(samples, factor);
}

}  // namespace pagimo::app
