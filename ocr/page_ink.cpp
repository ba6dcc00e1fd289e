/*
 * Decides whether a page has enough dark pixels to count as printed, and whether recognised lines
 * hold anything besides white space. The page test counts row by row inside a trimmed rectangle,
 * on the bits of a bilevel page or on 8-bit grey values, and stops once the needed count is
 * reached.
 */
#include "ocr/page_ink.h"

#include <algorithm>
#include <cstdint>

#include "formats/pixel_convert.h"
#include "ocr/detail/bit_words.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

constexpr int kEdgeFraction = 40;
constexpr std::uint64_t kInkFraction = 20000;
constexpr std::uint64_t kMinInkPixels = 32;

std::uint64_t darkInRow(const TIEBitmap& grey, int y, int x0, int x1) {
    const std::uint8_t* row = grey.Row(y);
    return static_cast<std::uint64_t>(
        std::count_if(row + x0, row + x1, [](std::uint8_t v) { return v < 128; }));
}

}  // namespace

bool pageHasInk(const TIEBitmap& page) {
    if (page.Empty() || page.Width() <= 0 || page.Height() <= 0) return false;
    const int x0 = page.Width() / kEdgeFraction;
    const int x1 = page.Width() - x0;
    const int y0 = page.Height() / kEdgeFraction;
    const int y1 = page.Height() - y0;
    const std::uint64_t inner = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
    // A 2480 x 3508 page loses 62 columns and 87 rows at each edge, leaving 2356 x 3334 = 7854904
    // pixels, so 392 dark ones are needed.
    const std::uint64_t needed = std::max(kMinInkPixels, inner / kInkFraction);
    const bool bilevel = page.PixelFormat() == TIEPixelFormat::ie1g;
    TIEBitmap converted;
    if (!bilevel && page.PixelFormat() != TIEPixelFormat::ie8g) {
        converted = formats::ConvertedCopy(page, TIEPixelFormat::ie8g);
        if (converted.Empty()) return true;
    }
    // Empty here means no conversion was needed, as a failed one has already returned.
    const TIEBitmap& grey = converted.Empty() ? page : converted;
    std::uint64_t ink = 0;
    for (int y = y0; y < y1 && ink < needed; ++y)
        ink += bilevel ? static_cast<std::uint64_t>(detail::blackPixelsInRow(page, y, x0, x1))
                       : darkInRow(grey, y, x0, x1);
    return ink >= needed;
}

bool hasText(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
    });
}

}  // namespace pagimo::ocr
