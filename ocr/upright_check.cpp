#include "ocr/upright_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formats/pixel_convert.h"
#include "ocr/detail/bit_words.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

constexpr int kEdgeFraction = 40;
// A text line's band of rows, in pixels: from small print at 150 dpi to large headings
// at 600 dpi; thinner bands are rules and specks, taller ones are pictures or text lying
// on its side.
constexpr int kMinLineRows = 6;
constexpr int kMaxLineRows = 400;
// A line of text is at least this many times as long as it is high.
constexpr int kMinLineLength = 4;
// A line's core (between its letters' foot and their x-height) is where its rows hold at
// least this share of its fullest row's ink.
constexpr double kCoreShare = 0.4;

// Ink (dark pixels) in each row of the page's inner part.
std::vector<int> rowInk(const TIEBitmap& page) {
    const int x0 = page.Width() / kEdgeFraction;
    const int x1 = page.Width() - x0;
    const int y0 = page.Height() / kEdgeFraction;
    const int y1 = page.Height() - y0;
    std::vector<int> ink(static_cast<std::size_t>(std::max(0, y1 - y0)), 0);
    for (int y = y0; y < y1; ++y)
        ink[static_cast<std::size_t>(y - y0)] = detail::blackPixelsInRow(page, y, x0, x1);
    return ink;
}

struct Reach {
    long long up = 0;    // ink above the lines' cores
    long long down = 0;  // ink below them
    int lines = 0;
};

// The ink above and below the core of the line in rows [top, bottom) of the profile.
void measureLine(const std::vector<int>& ink, std::size_t top, std::size_t bottom, Reach& reach) {
    const auto fullest = std::max_element(ink.begin() + static_cast<std::ptrdiff_t>(top),
                                          ink.begin() + static_cast<std::ptrdiff_t>(bottom));
    const double core = kCoreShare * *fullest;
    std::size_t coreTop = static_cast<std::size_t>(fullest - ink.begin());
    std::size_t coreBottom = coreTop + 1;
    while (coreTop > top && ink[coreTop - 1] >= core) --coreTop;
    while (coreBottom < bottom && ink[coreBottom] >= core) ++coreBottom;
    for (std::size_t y = top; y < coreTop; ++y) reach.up += ink[y];
    for (std::size_t y = coreBottom; y < bottom; ++y) reach.down += ink[y];
    ++reach.lines;
}

// How wide the ink of rows [top, bottom) of the page's inner part reaches, in pixels, to
// whole bytes.
int inkWidth(const TIEBitmap& page, int top, int bottom) {
    const int edge = page.Width() / kEdgeFraction;
    const int b0 = (edge + 7) / 8;
    const int b1 = (page.Width() - edge) / 8;
    int first = b1;
    int last = b0 - 1;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (int i = b0; i < first; ++i)
            if (row[i] != 0xFF) {
                first = i;
                break;
            }
        for (int i = b1 - 1; i > last; --i)
            if (row[i] != 0xFF) {
                last = i;
                break;
            }
    }
    return last < first ? 0 : 8 * (last - first + 1);
}

// Bands of inked rows parted by white ones, each measured when it is a line's height and
// far wider than tall, as a line of text is (a word lying on its side is not).
Reach measureLines(const TIEBitmap& page, const std::vector<int>& ink) {
    const int y0 = page.Height() / kEdgeFraction;
    Reach reach;
    std::size_t y = 0;
    while (y < ink.size()) {
        if (ink[y] == 0) {
            ++y;
            continue;
        }
        const std::size_t top = y;
        while (y < ink.size() && ink[y] > 0) ++y;
        const int rows = static_cast<int>(y - top);
        if (rows < kMinLineRows || rows > kMaxLineRows) continue;
        if (inkWidth(page, y0 + static_cast<int>(top), y0 + static_cast<int>(y)) < kMinLineLength * rows)
            continue;
        measureLine(ink, top, y, reach);
    }
    return reach;
}

}  // namespace

bool looksUpright(const TIEBitmap& page) {
    if (page.Empty() || page.Width() <= 0 || page.Height() <= 0) return false;
    TIEBitmap converted;
    if (page.PixelFormat() != TIEPixelFormat::ie1g) {
        converted = formats::ConvertedCopy(page, TIEPixelFormat::ie8g);
        if (converted.Empty()) return false;
        TIEBitmap bilevel;
        if (!bilevel.Allocate(converted.Width(), converted.Height(), TIEPixelFormat::ie1g)) return false;
        for (int y = 0; y < converted.Height(); ++y)
            for (int x = 0; x < converted.Width(); ++x) bilevel.SetBit(x, y, converted.Row(y)[x] >= 128);
        converted = std::move(bilevel);
    }
    const TIEBitmap& bilevel = converted.Empty() ? page : converted;
    const Reach reach = measureLines(bilevel, rowInk(bilevel));
    return reach.lines >= kMinUprightLines && reach.up > 0 &&
           static_cast<double>(reach.up) >= kMinAscenderShare * static_cast<double>(reach.down);
}

}  // namespace pagimo::ocr
