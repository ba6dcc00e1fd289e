/*
 * Turns a grey or colour page into a mask of its ink. inkLevel samples the window for the paper's
 * luminance and noise and derives a threshold from them; darkerThan compares the whole page with a
 * threshold and packs the result eight pixels to a byte; clearEdgeBands turns bands along the
 * borders of such a mask back to paper. The first two need a format readsLuminance accepts, as the
 * row readers take one, three or four bytes per pixel.
 */
#include "tools/core/ink_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/pixel_convert.h"

namespace pagimo::tools {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

constexpr int kMinPaper = 96;
constexpr int kMinContrast = 48;
constexpr int kMaxContrast = 96;
constexpr int kNoiseContrast = 5;  // ink is this many noise deviations below the paper
constexpr int kSampleRows = 4;
constexpr int kSampleStep = 2;

// Luminance of row y of the page into out (Width() bytes).
void rowLuminance(const TIEBitmap& page, int y, std::uint8_t* out) {
    const std::uint8_t* row = page.Row(y);
    const int width = page.Width();
    switch (page.PixelFormat()) {
    case TIEPixelFormat::ie8g: std::copy_n(row, width, out); break;
    case TIEPixelFormat::ie8p: {
        std::array<std::uint8_t, 256> levels{};
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const auto& c = page.Palette()[i];
            levels[i] = static_cast<std::uint8_t>(formats::Luminance(c.red, c.green, c.blue));
        }
        for (int x = 0; x < width; ++x) out[x] = levels[row[x]];
        break;
    }
    default: {
        const int step = page.PixelFormat() == TIEPixelFormat::ie32RGB ? 4 : 3;
        for (int x = 0; x < width; ++x, row += step)
            out[x] = static_cast<std::uint8_t>(formats::Luminance(row[2], row[1], row[0]));
    }
    }
}

// The level of 96 or more most pixels have, the histogram smoothed over five levels; 255
// when no pixel is that light.
int paperLevel(const std::array<long long, 256>& histogram) {
    int best = 255;
    long long bestCount = 0;
    for (int level = kMinPaper; level < 256; ++level) {
        long long count = 0;
        for (int d = std::max(kMinPaper, level - 2); d <= std::min(255, level + 2); ++d)
            count += histogram[static_cast<std::size_t>(d)];
        // Strictly more, so of equal counts the darkest level wins, and with no light pixel best
        // keeps 255.
        if (count > bestCount) best = level, bestCount = count;
    }
    return best;
}

// Median of a histogram of values 0..255.
int median(const std::array<long long, 256>& histogram) {
    long long total = 0;
    for (const long long n : histogram) total += n;
    long long seen = 0;
    for (int value = 0; value < 256; ++value) {
        seen += histogram[static_cast<std::size_t>(value)];
        // The lower median: values 1, 1, 4, 9 give 1. An empty histogram gives 0 at the first
        // value.
        if (2 * seen >= total) return value;
    }
    return 0;
}

// Depth of the dark band that starts at the border of one line of pixels, `ink(i)` the
// pixel i in from the border; 0 when there is none.
template <typename Ink>
int bandDepth(const Ink& ink, int length, int gap, int window, int cap) {
    // With gap 2, window 4, cap 100 and ink at pixels 1 to 9, the search starts at 1, the run ends
    // at 10, no ink follows in 10 to 13, and the depth is 14, so pixels 0 to 13 are the band.
    int d = 0;
    while (d <= gap && d < cap && !ink(d)) ++d;
    if (d > gap || d >= cap) return 0;
    while (d < cap && ink(d)) ++d;
    int count = 0;
    for (int i = d; i < std::min(d + window, length); ++i) count += ink(i) ? 1 : 0;
    // count is the ink in the window that starts at d; each step adds the pixel entering and takes
    // off the one leaving, so a band with pale gaps is followed as long as half the window is ink.
    while (2 * count >= window && d + window < cap) {
        count += (ink(d + window) ? 1 : 0) - (ink(d) ? 1 : 0);
        ++d;
    }
    if (d + window >= cap) return 0;
    return std::min(d + window, length);
}

// For each pixel of row y, 1 when its luminance is `level` or more (paper), else 0.
void paperRow(const TIEBitmap& page, int y, int level, std::uint8_t* out) {
    const int width = page.Width();
    const TIEPixelFormat format = page.PixelFormat();
    if (format == TIEPixelFormat::ie8g || format == TIEPixelFormat::ie8p) {
        rowLuminance(page, y, out);
        for (int x = 0; x < width; ++x) out[x] = out[x] >= level ? 1 : 0;
        return;
    }
    // Luminance (21 r + 71 g + 8 b) div 100 is level or more when the sum is 100 level or more.
    const std::uint8_t* row = page.Row(y);
    // The largest pixel sum is 25500, so both sides fit in 16 bits. A level of 0 or less makes the
    // whole row paper and one of 256 or more makes it all ink, as in the branch above.
    const auto sum = static_cast<std::uint16_t>(100 * std::clamp(level, 0, 256));
    const auto paper = [sum](const std::uint8_t* p) {
        return static_cast<std::uint8_t>(
            static_cast<std::uint16_t>(21 * p[2] + 71 * p[1] + 8 * p[0]) >= sum ? 1 : 0);
    };
    if (format == TIEPixelFormat::ie32RGB) {
        for (int x = 0; x < width; ++x) out[x] = paper(row + 4 * x);
    } else {
        for (int x = 0; x < width; ++x) out[x] = paper(row + 3 * x);
    }
}

int pixels(double length, int atLeast) { return std::max(atLeast, static_cast<int>(std::lround(length))); }

}  // namespace

bool readsLuminance(TIEPixelFormat format) {
    return format == TIEPixelFormat::ie8g || format == TIEPixelFormat::ie8p ||
           format == TIEPixelFormat::ie24RGB || format == TIEPixelFormat::ie32RGB;
}

int inkLevel(const TIEBitmap& page, const BlankGeometry& g) {
    const bool window = !g.windowEmpty();
    const int x0 = window ? g.cellBegin(g.firstCell()) : 0;
    const int x1 = window ? g.cellEnd(g.lastCell()) : page.Width();
    const int y0 = window ? g.rowBegin(g.firstRow()) : 0;
    const int y1 = window ? g.rowEnd(g.lastRow()) : page.Height();
    std::array<long long, 256> levels{};
    std::array<long long, 256> steps{};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(page.Width()));
    // A sparse sample stands for the window: one row in four, one pixel in two. Noise is taken
    // from the steps between neighbouring samples; where letters cause only a small share of the
    // steps, the median is hardly moved by them.
    for (int y = y0; y < y1; y += kSampleRows) {
        rowLuminance(page, y, row.data());
        for (int x = x0; x < x1; x += kSampleStep) {
            ++levels[row[static_cast<std::size_t>(x)]];
            if (x + kSampleStep < x1)
                ++steps[static_cast<std::size_t>(std::abs(row[static_cast<std::size_t>(x)] -
                                                          row[static_cast<std::size_t>(x + kSampleStep)]))];
        }
    }
    const int paper = paperLevel(levels);
    // The difference of two pixels of noise deviation s has a median of 0.954 s.
    const int noise = static_cast<int>(std::lround(median(steps) / 0.954));
    // A median step of 12 gives noise 13 and contrast 65, so paper at 230 puts the limit at 165;
    // noise up to 9 gives the least contrast of 48. The result stays within 0 to 207.
    return paper - std::clamp(kNoiseContrast * noise, kMinContrast, kMaxContrast);
}

TIEBitmap darkerThan(const TIEBitmap& page, int level) {
    TIEBitmap mask;
    if (!mask.Allocate(page.Width(), page.Height(), TIEPixelFormat::ie1g)) return mask;
    // The 8 spare entries stay 1, so a width not divisible by 8 is filled up with paper: at width
    // 13 the second byte reads entries 8 to 15, of which 13 to 15 are spare.
    std::vector<std::uint8_t> paper(static_cast<std::size_t>(page.Width()) + 8, 1);
    for (int y = 0; y < page.Height(); ++y) {
        paperRow(page, y, level, paper.data());
        std::uint8_t* out = mask.Row(y);
        // Covers the bytes of the row past the last pixel, which the packing below does not write.
        std::fill_n(out, mask.RowLength(), std::uint8_t{0xFF});
        for (int b = 0; 8 * b < page.Width(); ++b) {
            const std::uint8_t* p = paper.data() + 8 * b;
            out[b] = static_cast<std::uint8_t>(p[0] << 7 | p[1] << 6 | p[2] << 5 | p[3] << 4 | p[4] << 3 |
                                               p[5] << 2 | p[6] << 1 | p[7]);
        }
    }
    return mask;
}

void clearEdgeBands(TIEBitmap& mask, const BlankGeometry& g) {
    const int w = mask.Width(), h = mask.Height();
    // The gap may round down to 0, and then a band must start at the border pixel itself.
    const int gapX = pixels(g.mmAcross(0.5), 0), gapY = pixels(g.mmDown(0.5), 0);
    const int windowX = pixels(g.mmAcross(1), 2), windowY = pixels(g.mmDown(1), 2);
    // All four sides are measured before anything is cleared; clearing in between would let a band
    // removed on one side change the depths measured across it at the corners.
    std::vector<int> top(static_cast<std::size_t>(w)), bottom(top.size());
    std::vector<int> left(static_cast<std::size_t>(h)), right(left.size());
    for (int x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(x);
        top[i] = bandDepth([&](int d) { return !mask.GetBit(x, d); }, h, gapY, windowY, h / 3);
        bottom[i] = bandDepth([&](int d) { return !mask.GetBit(x, h - 1 - d); }, h, gapY, windowY, h / 3);
    }
    for (int y = 0; y < h; ++y) {
        const auto i = static_cast<std::size_t>(y);
        left[i] = bandDepth([&](int d) { return !mask.GetBit(d, y); }, w, gapX, windowX, w / 3);
        right[i] = bandDepth([&](int d) { return !mask.GetBit(w - 1 - d, y); }, w, gapX, windowX, w / 3);
    }
    for (int x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(x);
        for (int d = 0; d < top[i]; ++d) mask.SetBit(x, d, true);
        for (int d = 0; d < bottom[i]; ++d) mask.SetBit(x, h - 1 - d, true);
    }
    for (int y = 0; y < h; ++y) {
        const auto i = static_cast<std::size_t>(y);
        for (int d = 0; d < left[i]; ++d) mask.SetBit(d, y, true);
        for (int d = 0; d < right[i]; ++d) mask.SetBit(w - 1 - d, y, true);
    }
}

}  // namespace pagimo::tools
