#include "tools/core/coverage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/pixel_convert.h"
#include "tools/core/blank_geometry.h"
#include "tools/core/ink_marks.h"
#include "tools/core/ink_mask.h"

namespace pagimo::tools {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

constexpr int kFullyInked = 1000000;
constexpr long long kA4Area = (3508 - 40) * 310LL - 3;  // A4 at 300 dpi

// Whether any pixel of [x0, x1) of a bilevel row is black.
bool anyInk(const std::uint8_t* row, int x0, int x1) {
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    if (first == last) return (~row[first] & head & tail) != 0;
    if ((~row[first] & head) != 0 || (~row[last] & tail) != 0) return true;
    return std::any_of(row + first + 1, row + last, [](std::uint8_t b) { return b != 0xFF; });
}

// Inked cells of the window when every cell is one byte: the bytes that are not 0xFF.
long long inkedBytes(const TIEBitmap& bilevel, const BlankGeometry& g) {
    long long count = 0;
    for (int r = g.firstRow(); r <= g.lastRow(); ++r) {
        const std::uint8_t* row = bilevel.Row(r);
        count += std::count_if(row + g.firstCell(), row + g.lastCell() + 1,
                               [](std::uint8_t b) { return b != 0xFF; });
    }
    return count;
}

// Inked cells of the window.
long long inkedCells(const TIEBitmap& bilevel, const BlankGeometry& g) {
    if (g.byteCells()) return inkedBytes(bilevel, g);
    std::vector<int> begins, ends;
    for (int c = g.firstCell(); c <= g.lastCell(); ++c)
        begins.push_back(g.cellBegin(c)), ends.push_back(g.cellEnd(c));
    std::vector<std::uint8_t> merged(bilevel.RowLength());
    long long count = 0;
    for (int r = g.firstRow(); r <= g.lastRow(); ++r) {
        const int y0 = g.rowBegin(r), y1 = g.rowEnd(r);
        const std::uint8_t* row = bilevel.Row(y0);
        if (y1 - y0 > 1) {
            std::copy_n(row, merged.size(), merged.begin());
            for (int y = y0 + 1; y < y1; ++y)
                std::transform(merged.begin(), merged.end(), bilevel.Row(y), merged.begin(), std::bit_and<>());
            row = merged.data();
        }
        for (std::size_t c = 0; c < begins.size(); ++c) count += anyInk(row, begins[c], ends[c]) ? 1 : 0;
    }
    return count;
}

// Inked cells of the window per million cells of the reference area.
int figure(const TIEBitmap& bilevel, const BlankGeometry& g) {
    if (g.windowEmpty() || g.area() <= 0) return 0;
    const long long count = inkedCells(bilevel, g);
    return static_cast<int>(std::trunc(1000000.0 / static_cast<double>(g.area()) * static_cast<double>(count)));
}

// The page in a format read as luminance: itself, or a converted copy (empty on failure).
const TIEBitmap* measurable(const TIEBitmap& page, TIEBitmap& converted) {
    if (readsLuminance(page.PixelFormat())) return &page;
    converted = formats::ConvertedCopy(page, TIEPixelFormat::ie24RGB);
    return converted.Empty() ? nullptr : &converted;
}

int pageThreshold(int threshold, const BlankGeometry& g) {
    if (threshold <= 0 || g.area() <= 0) return threshold;
    return static_cast<int>(std::min<double>(
        INT_MAX, std::floor(threshold * static_cast<double>(kA4Area) / static_cast<double>(g.area()))));
}

// The page's ink without its edge bands: a bilevel page as it is, a grey or colour page
// darker than its paper; empty when the page cannot be measured.
TIEBitmap inkMask(const TIEBitmap& page, const BlankGeometry& g) {
    TIEBitmap mask;
    if (page.PixelFormat() == TIEPixelFormat::ie1g) {
        mask = page;
    } else {
        TIEBitmap converted;
        const TIEBitmap* source = measurable(page, converted);
        if (source != nullptr) mask = darkerThan(*source, inkLevel(*source, g));
    }
    if (!mask.Empty()) clearEdgeBands(mask, g);
    return mask;
}

}  // namespace

int inkCoverage(const TIEBitmap& page) {
    if (page.Empty()) return 0;
    const BlankGeometry g = BlankGeometry::unscaled(page.Width(), page.Height());
    if (page.PixelFormat() == TIEPixelFormat::ie1g) return figure(page, g);
    TIEBitmap converted;
    const TIEBitmap* source = measurable(page, converted);
    if (source == nullptr) return kFullyInked;
    const TIEBitmap mask = darkerThan(*source, 255);
    return mask.Empty() ? kFullyInked : figure(mask, g);
}

BlankReading readBlank(const TIEBitmap& page, const formats::TIOParamsVals& params, int threshold) {
    const BlankGeometry g = BlankGeometry::scaled(page.Width(), page.Height(), params.DpiX, params.DpiY);
    const int judged = pageThreshold(threshold, g);
    if (page.Empty()) return {0, judged, 0 < judged};
    TIEBitmap mask = inkMask(page, g);
    if (mask.Empty()) return {kFullyInked, judged, false};
    if (page.PixelFormat() == TIEPixelFormat::ie1g) {
        // Specks count on a bilevel page, as they always have; writing is looked for
        // only when the figure alone would call the page blank.
        const int coverage = figure(mask, g);
        return {coverage, judged, coverage < judged && !holdsWriting(findInkPieces(mask, g), g)};
    }
    const InkPieces ink = findInkPieces(mask, g);
    clearSpecks(mask, ink);
    const int coverage = figure(mask, g);
    return {coverage, judged, coverage < judged && !holdsWriting(ink, g)};
}

}  // namespace pagimo::tools
