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

// The format of the reduced copy: bilevel and grey pages give grey, others colour; one
// byte a sample either way.
TIEPixelFormat byteFormat(TIEPixelFormat format) {
    switch (format) {
    case TIEPixelFormat::ie8g:
    case TIEPixelFormat::ie1g:
    case TIEPixelFormat::ie16g:
    case TIEPixelFormat::ie32f: return TIEPixelFormat::ie8g;
    default: return TIEPixelFormat::ie24RGB;
    }
}

// Rows [y0, y0 + rows) of the page converted to `format`, so that only the rows at hand
// are ever held in another format, never the whole page. Empty when there is no
// conversion or memory runs out.
TIEBitmap convertedBand(const TIEBitmap& page, int y0, int rows, TIEPixelFormat format) {
    TIEBitmap band;
    if (!band.AllocateForOverwrite(page.Width(), rows, page.PixelFormat())) return {};
    for (int y = 0; y < rows; ++y) std::copy_n(page.Row(y0 + y), page.RowLength(), band.Row(y));
    band.Palette() = page.Palette();
    if (!formats::ConvertPixelFormat(band, format)) return {};
    return band;
}

// Sums the byte samples of each block of factor x factor pixels into the output row,
// reading the page's rows where they are (or a converted band of them).
TIEBitmap blockMeans(const TIEBitmap& page, int factor) {
    const TIEPixelFormat format = byteFormat(page.PixelFormat());
    const int channels = format == TIEPixelFormat::ie8g ? 1 : 3;
    const int width = ceilDiv(page.Width(), factor), height = ceilDiv(page.Height(), factor);
    TIEBitmap reduced;
    if (!reduced.Allocate(width, height, format)) return {};
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width * channels));
    for (int oy = 0; oy < height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = oy * factor, y1 = std::min(y0 + factor, page.Height());
        TIEBitmap band;
        if (page.PixelFormat() != format) {
            band = convertedBand(page, y0, y1 - y0, format);
            if (band.Empty()) return {};
        }
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = band.Empty() ? page.Row(y) : band.Row(y - y0);
            for (int x = 0; x < page.Width(); ++x)
                for (int c = 0; c < channels; ++c)
                    sums[static_cast<std::size_t>((x / factor) * channels + c)] += row[x * channels + c];
        }
        std::uint8_t* out = reduced.Row(oy);
        for (int ox = 0; ox < width; ++ox) {
            const int x0 = ox * factor, x1 = std::min(x0 + factor, page.Width());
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
    return blockMeans(page, factor);
}

}  // namespace pagimo::app
