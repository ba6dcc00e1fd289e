#include "ocr/local_threshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "formats/pixel_convert.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// A grey page of `paper(x, y)` with ink (grey 60) in 6 x 10 blocks on a 16 x 24 grid, the
// size of letters at 300 dpi, and Gaussian noise.
template <typename Paper>
TIEBitmap inkedPage(int width, int height, Paper paper, double noise, unsigned seed) {
    TIEBitmap page;
    if (!page.Allocate(width, height, TIEPixelFormat::ie8g)) return page;
    std::mt19937 random(seed);
    std::normal_distribution<double> sensor(0.0, noise);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool ink = x % 16 < 6 && y % 24 < 10;
            const double v = (ink ? 60.0 : paper(x, y)) + (noise > 0 ? sensor(random) : 0.0);
            page.Row(y)[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    return page;
}

bool isInk(int x, int y) { return x % 16 < 6 && y % 24 < 10; }

// Pixels of rows top .. bottom - 1 (all rows by default) where the bilevel page disagrees
// with the ink.
int wrongPixels(const TIEBitmap& bilevel, int top = 0, int bottom = -1) {
    int wrong = 0;
    for (int y = top; y < (bottom < 0 ? bilevel.Height() : bottom); ++y)
        for (int x = 0; x < bilevel.Width(); ++x) wrong += bilevel.GetBit(x, y) == isInk(x, y) ? 1 : 0;
    return wrong;
}

// Ink on paper that one threshold for the whole page cannot split: a gradient falling by
// 80 levels, paper darker than the page's mean in half of it, and flat grey noisy paper.
TEST(LocalThreshold, SplitsInkFromUnevenAndNoisyPaper) {
    struct Case {
        const char* name;
        TIEBitmap page;
        int maxWrong;
    };
    const int w = 600, h = 480;
    const Case cases[] = {
        {"gradient",
         inkedPage(
             w, h, [&](int x, int) { return 230.0 - 80.0 * x / w; }, 4, 1),
         w * h / 10000},
        {"flat grey, noisy",
         inkedPage(
             w, h, [](int, int) { return 170.0; }, 15, 2),
         w * h / 200},
        {"dark paper",
         inkedPage(
             w, h, [](int, int) { return 125.0; }, 4, 3),
         w * h / 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TIEBitmap bilevel = localThreshold(c.page, 300, 300);
        ASSERT_EQ(bilevel.PixelFormat(), TIEPixelFormat::ie1g);
        ASSERT_EQ(bilevel.Width(), w);
        ASSERT_EQ(bilevel.Height(), h);
        EXPECT_LE(wrongPixels(bilevel), c.maxWrong);
    }
    // The page's mean threshold blackens the darker half of the gradient.
    EXPECT_GT(wrongPixels(formats::BilevelConversion(cases[0].page)), w * h / 10);
}

// A colour page is judged by its luminance: a mid-tone band behind black print turns
// white, its print black. (Within a window's reach of the band's edges the band is
// darker than the paper around it, and turns black there, as ink would.)
TEST(LocalThreshold, ColourBandBehindPrint) {
    const int w = 400, h = 400;
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(w, h, TIEPixelFormat::ie24RGB));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = page.Row(y) + 3 * x;
            const bool band = y >= 100 && y < 300;
            p[0] = band ? 210 : 255;  // blue
            p[1] = band ? 150 : 255;
            p[2] = band ? 110 : 255;  // red
            if (isInk(x, y)) p[0] = p[1] = p[2] = 20;
        }
    const TIEBitmap bilevel = localThreshold(page, 300, 300);
    EXPECT_EQ(wrongPixels(bilevel, 0, 60), 0);
    EXPECT_EQ(wrongPixels(bilevel, 140, 260), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!isInk(x, y)) continue;
            ASSERT_FALSE(bilevel.GetBit(x, y)) << x << "," << y;
        }
}

// Black areas wider than the window stay black; a white page stays white.
TEST(LocalThreshold, LargeBlackAreasAndBlankPages) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(500, 300, TIEPixelFormat::ie8g));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 500; ++x) page.Row(y)[x] = x < 250 ? 25 : 240;
    const TIEBitmap bilevel = localThreshold(page, 300, 300);
    for (int y = 0; y < 300; y += 10)
        for (int x = 0; x < 500; x += 5) ASSERT_EQ(bilevel.GetBit(x, y), x >= 250) << x << "," << y;
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{200});
    const TIEBitmap blank = localThreshold(page, 300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 500; ++x) ASSERT_TRUE(blank.GetBit(x, y)) << x << "," << y;
}

// A bilevel page, or one that holds exactly two shades, keeps its pixels exactly.
TEST(LocalThreshold, BilevelPagesAndTwoShadesAreKeptExactly) {
    const TIEBitmap bilevel = test::randomBilevel(97, 61, 30, 7);
    EXPECT_EQ(localThreshold(bilevel, 300, 300), bilevel);
    for (const TIEPixelFormat format : {TIEPixelFormat::ie8g, TIEPixelFormat::ie24RGB}) {
        SCOPED_TRACE(static_cast<int>(format));
        TIEBitmap wide = formats::ConvertedCopy(bilevel, format);
        if (format == TIEPixelFormat::ie8g)  // two greys other than black and white
            for (int y = 0; y < wide.Height(); ++y)
                for (int x = 0; x < wide.Width(); ++x) wide.Row(y)[x] = wide.Row(y)[x] ? 180 : 120;
        EXPECT_TRUE(test::samePixels(localThreshold(wide, 300, 300), bilevel));
    }
}

TEST(LocalThreshold, WindowFollowsTheResolution) {
    const std::pair<int, int> cases[] = {{300, 37}, {150, 18}, {600, 75}, {72, 9},    {1200, 127},
                                         {10, 2},   {0, 37},   {-5, 37},  {20000, 37}};
    for (const auto& [dpi, radius] : cases) EXPECT_EQ(localThresholdRadius(dpi), radius) << dpi;
}

// Odd sizes and every pixel format: a bilevel page of the same size, or nothing.
TEST(LocalThreshold, SmallPagesAndOtherFormats) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 40}, {40, 1}, {2, 2}, {300, 3}, {3, 300}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TIEBitmap page;
        ASSERT_TRUE(page.Allocate(w, h, TIEPixelFormat::ie8g));
        std::mt19937 random(static_cast<unsigned>(w * 1000 + h));
        for (auto& b : page.Pixels()) b = static_cast<std::uint8_t>(random());
        const TIEBitmap bilevel = localThreshold(page, 300, 300);
        EXPECT_EQ(bilevel.Width(), w);
        EXPECT_EQ(bilevel.Height(), h);
        EXPECT_EQ(bilevel.PixelFormat(), TIEPixelFormat::ie1g);
    }
    for (const TIEPixelFormat format : {TIEPixelFormat::ie8p, TIEPixelFormat::ie16g, TIEPixelFormat::ieCMYK,
                                        TIEPixelFormat::ieRGB48, TIEPixelFormat::ie32RGB}) {
        SCOPED_TRACE(static_cast<int>(format));
        TIEBitmap page;
        ASSERT_TRUE(page.Allocate(50, 20, format));
        std::mt19937 random(3);
        for (auto& b : page.Pixels()) b = static_cast<std::uint8_t>(random());
        const TIEBitmap bilevel = localThreshold(page, 300, 300);
        EXPECT_EQ(bilevel.PixelFormat(), TIEPixelFormat::ie1g);
        EXPECT_EQ(bilevel.Width(), 50);
    }
    EXPECT_TRUE(localThreshold(TIEBitmap(), 300, 300).Empty());
}

}  // namespace
}  // namespace pagimo::ocr
