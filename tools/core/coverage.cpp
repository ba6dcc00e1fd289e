#include "tools/core/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/pixel_convert.h"

namespace pagimo::tools {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

constexpr int kTopRows = 60;
constexpr int kBottomRows = 119;  // rows H - 119 .. H - 1 are not sampled
constexpr int kLeftGroups = 15;
constexpr int kRightGroups = 29;  // groups W8 - 29 .. W8 - 1 are not sampled
constexpr int kMinHeight = 180;
constexpr int kMinGroups = 45;
constexpr int kFullyInked = 1000000;

// Whether group `group` (8 pixels) of a row of whole-byte pixels has a byte below 255.
bool groupInked(const std::uint8_t* row, int group, int bytesPerPixel) {
    const std::size_t bytes = static_cast<std::size_t>(8 * bytesPerPixel);
    const std::uint8_t* first = row + static_cast<std::size_t>(group) * bytes;
    return std::any_of(first, first + bytes, [](std::uint8_t b) { return b != 0xFF; });
}

// Inked groups in the window of a page of 1-bit or whole-byte pixels.
long long countInked(const TIEBitmap& page, int bytesPerPixel) {
    const int height = page.Height();
    const int groups = page.Width() / 8;
    if (height < kMinHeight || groups < kMinGroups) return 0;
    long long count = 0;
    for (int y = kTopRows; y <= height - 1 - kBottomRows; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (int g = kLeftGroups; g <= groups - 1 - kRightGroups; ++g) {
            const bool inked = bytesPerPixel == 0 ? row[g] != 0xFF : groupInked(row, g, bytesPerPixel);
            count += inked ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

int inkCoverage(const TIEBitmap& page) {
    long long count = 0;
    switch (page.PixelFormat()) {
        case TIEPixelFormat::None: break;
        case TIEPixelFormat::ie1g: count = countInked(page, 0); break;
        case TIEPixelFormat::ie8g: count = countInked(page, 1); break;
        case TIEPixelFormat::ie24RGB: count = countInked(page, 3); break;
        default: {
            const TIEBitmap rgb = formats::ConvertedCopy(page, TIEPixelFormat::ie24RGB);
            if (rgb.Empty()) return kFullyInked;
            count = countInked(rgb, 3);
        }
    }
    const long long area = static_cast<long long>(page.Height() - 40) * (page.Width() / 8) - 3;
    if (area == 0) return 0;
    return static_cast<int>(std::trunc(1000000.0 / static_cast<double>(area) * static_cast<double>(count)));
}

BlankReading readBlank(const TIEBitmap& page, const formats::TIOParamsVals& /*params*/,
                       int threshold) {
    const int coverage = inkCoverage(page);
    return {coverage, threshold, coverage < threshold};
}

}  // namespace pagimo::tools
