// Sauvola's threshold (J. Sauvola, M. Pietikäinen, "Adaptive document image binarization",
// Pattern Recognition 33, 2000) with the window's sums kept as running column sums, so
// each pixel costs the same whatever the window's size.
#include "ocr/local_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "formats/pixel_convert.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

// The dynamic range of the standard deviation of 8-bit grey values.
constexpr float kDeviationRange = 128.0f;

// Sums over the window's rows for every column: grey values and their squares. A column
// of at most 255 rows of 255 keeps both below 2^32, and so do the window's totals (255
// columns of those), which are taken as differences of prefix sums in unsigned
// arithmetic: a difference is exact whenever its true value fits.
class WindowSums {
public:
    explicit WindowSums(int width)
        : m_sum(static_cast<std::size_t>(width)), m_squares(m_sum.size()), m_prefix(m_sum.size() + 1),
          m_prefixSquares(m_sum.size() + 1) {}

    void add(const std::uint8_t* row, bool subtract) {
        const std::size_t n = m_sum.size();
        for (std::size_t x = 0; x < n; ++x) {
            const std::uint32_t v = row[x];
            m_sum[x] += subtract ? 0u - v : v;
            m_squares[x] += subtract ? 0u - v * v : v * v;
        }
    }

    // The sums over columns x - radius .. x + radius (clipped) of every column x.
    void across(int radius, std::vector<std::uint32_t>& sums, std::vector<std::uint32_t>& squares) {
        const std::size_t n = m_sum.size();
        for (std::size_t x = 0; x < n; ++x) {
            m_prefix[x + 1] = m_prefix[x] + m_sum[x];
            m_prefixSquares[x + 1] = m_prefixSquares[x] + m_squares[x];
        }
        const auto width = static_cast<int>(n);
        const auto at = [](const std::vector<std::uint32_t>& v, int i) {
            return v[static_cast<std::size_t>(i)];
        };
        const int innerFrom = std::min(radius, width);
        const int innerTo = std::max(innerFrom, width - radius - 1);
        const auto edge = [&](int x) {
            const int lo = std::max(0, x - radius);
            const int hi = std::min(width, x + radius + 1);
            sums[static_cast<std::size_t>(x)] = at(m_prefix, hi) - at(m_prefix, lo);
            squares[static_cast<std::size_t>(x)] = at(m_prefixSquares, hi) - at(m_prefixSquares, lo);
        };
        for (int x = 0; x < innerFrom; ++x) edge(x);
        const std::uint32_t* p = m_prefix.data();
        const std::uint32_t* q = m_prefixSquares.data();
        for (int x = innerFrom; x < innerTo; ++x) {
            sums[static_cast<std::size_t>(x)] = p[x + radius + 1] - p[x - radius];
            squares[static_cast<std::size_t>(x)] = q[x + radius + 1] - q[x - radius];
        }
        for (int x = std::max(innerFrom, innerTo); x < width; ++x) edge(x);
    }

private:
    std::vector<std::uint32_t> m_sum, m_squares, m_prefix, m_prefixSquares;
};

// Row y smoothed with the 3 x 3 binomial kernel (1 2 1 by 1 2 1, the page's edge pixels
// repeated beyond it): sensor noise is less than half as strong in it, while a stroke
// gains no width, as a plain mean over the block would give it.
void smoothRow(const TIEBitmap& grey, int y, std::vector<std::uint16_t>& column, std::vector<float>& out) {
    const std::uint8_t* above = grey.Row(std::max(0, y - 1));
    const std::uint8_t* row = grey.Row(y);
    const std::uint8_t* below = grey.Row(std::min(grey.Height() - 1, y + 1));
    const std::size_t n = column.size();
    for (std::size_t x = 0; x < n; ++x)
        column[x] = static_cast<std::uint16_t>(above[x] + 2 * row[x] + below[x]);
    const auto at = [&](std::size_t x) { return static_cast<int>(column[x]); };
    const std::size_t last = n - 1;
    out[0] = static_cast<float>(3 * at(0) + at(std::min<std::size_t>(1, last))) / 16.0f;
    for (std::size_t x = 1; x < last; ++x)
        out[x] = static_cast<float>(at(x - 1) + 2 * at(x) + at(x + 1)) / 16.0f;
    if (last > 0) out[last] = static_cast<float>(at(last - 1) + 3 * at(last)) / 16.0f;
}

// 1 for every pixel of the row darker than its threshold both as it is and smoothed: the
// smoothing keeps noise on the paper white, the pixel itself keeps the paper beside a
// stroke white.
void thresholdRow(const std::uint8_t* raw, const std::vector<float>& grey,
                  const std::vector<std::uint32_t>& sums, const std::vector<std::uint32_t>& squares,
                  const std::vector<float>& perColumn, float perRow, std::vector<std::uint8_t>& black) {
    const std::size_t n = black.size();
    const float scale = kLocalThresholdK / kDeviationRange;
    const auto darkest = static_cast<float>(kLocalThresholdDarkest);
    for (std::size_t x = 0; x < n; ++x) {
        const float inverse = perColumn[x] * perRow;  // 1 / pixels in the window
        const float mean = static_cast<float>(sums[x]) * inverse;
        const float variance = std::max(0.0f, static_cast<float>(squares[x]) * inverse - mean * mean);
        const float threshold = mean * (1.0f - kLocalThresholdK + scale * std::sqrt(variance));
        const float p = grey[x];
        black[x] = ((p < threshold) & (static_cast<float>(raw[x]) < threshold)) | (p < darkest);
    }
}

// Packs a row of 0/1 black flags into ie1g bits (1 white), padding bits 0.
void packRow(const std::vector<std::uint8_t>& black, std::uint8_t* out) {
    const std::size_t n = black.size();
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        unsigned byte = 0;
        for (std::size_t i = 0; i < 8; ++i) byte = (byte << 1) | (black[x + i] ^ 1u);
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (x < n) {
        unsigned byte = 0;
        for (std::size_t i = x; i < n; ++i) byte = (byte << 1) | (black[i] ^ 1u);
        *out = static_cast<std::uint8_t>(byte << (8 - (n - x)));
    }
}

// 1 / the number of columns in the window of each column.
std::vector<float> columnWeights(int width, int radius) {
    std::vector<float> weights(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int columns = std::min(width, x + radius + 1) - std::max(0, x - radius);
        weights[static_cast<std::size_t>(x)] = 1.0f / static_cast<float>(columns);
    }
    return weights;
}

// The lighter of exactly two grey values the page holds, or -1 when it holds more or fewer.
int lighterOfTwoShades(const TIEBitmap& grey) {
    int first = -1, second = -1;
    for (int y = 0; y < grey.Height(); ++y) {
        const std::uint8_t* row = grey.Row(y);
        for (int x = 0; x < grey.Width(); ++x) {
            const int v = row[x];
            if (v == first || v == second) continue;
            if (first < 0) {
                first = v;
            } else if (second < 0) {
                second = v;
            } else {
                return -1;
            }
        }
    }
    return second < 0 ? -1 : std::max(first, second);
}

// A page of two shades, such as a bilevel page stored as grey or colour, split exactly
// between them: the darker black.
void splitTwoShades(const TIEBitmap& grey, int lighter, TIEBitmap& out) {
    std::vector<std::uint8_t> black(static_cast<std::size_t>(grey.Width()));
    for (int y = 0; y < grey.Height(); ++y) {
        const std::uint8_t* row = grey.Row(y);
        for (std::size_t x = 0; x < black.size(); ++x) black[x] = row[x] < lighter ? 1 : 0;
        packRow(black, out.Row(y));
    }
}

void thresholdGrey(const TIEBitmap& grey, int rx, int ry, TIEBitmap& out) {
    const int width = grey.Width();
    const int height = grey.Height();
    const auto n = static_cast<std::size_t>(width);
    WindowSums window(width);
    std::vector<std::uint32_t> sums(n), squares(n);
    std::vector<std::uint8_t> black(n);
    std::vector<std::uint16_t> column(n);
    std::vector<float> smooth(n);
    const std::vector<float> perColumn = columnWeights(width, rx);
    // The window of row y holds rows y - ry .. y + ry.
    for (int y = 0; y < std::min(ry, height); ++y) window.add(grey.Row(y), false);
    for (int y = 0; y < height; ++y) {
        if (y + ry < height) window.add(grey.Row(y + ry), false);
        if (y - ry - 1 >= 0) window.add(grey.Row(y - ry - 1), true);
        const int rows = std::min(height, y + ry + 1) - std::max(0, y - ry);
        window.across(rx, sums, squares);
        smoothRow(grey, y, column, smooth);
        thresholdRow(grey.Row(y), smooth, sums, squares, perColumn, 1.0f / static_cast<float>(rows), black);
        packRow(black, out.Row(y));
    }
}

}  // namespace

int localThresholdRadius(int dpi) {
    if (dpi < 10 || dpi > 10000) dpi = 300;
    return std::clamp(dpi / 8, 2, 127);
}

TIEBitmap localThreshold(const TIEBitmap& page, int dpiX, int dpiY) {
    if (page.PixelFormat() == TIEPixelFormat::ie1g || page.Empty()) return page;
    try {
        const bool grey = page.PixelFormat() == TIEPixelFormat::ie8g;
        const TIEBitmap converted = grey ? TIEBitmap{} : formats::ConvertedCopy(page, TIEPixelFormat::ie8g);
        const TIEBitmap& source = grey ? page : converted;
        TIEBitmap out;
        if (source.Empty() || !out.Allocate(page.Width(), page.Height(), TIEPixelFormat::ie1g)) return {};
        if (const int lighter = lighterOfTwoShades(source); lighter >= 0) splitTwoShades(source, lighter, out);
        else thresholdGrey(source, localThresholdRadius(dpiX), localThresholdRadius(dpiY), out);
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace pagimo::ocr
