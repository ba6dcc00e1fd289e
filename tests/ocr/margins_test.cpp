#include "ocr/margins.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// Both margins derive from the width, and both divisions round down. The comparisons make the left
// and top margins one pixel thicker than the right and bottom ones. Below 40 pixels of width m is
// 0, which still blackens column 0 and row 0 but nothing at the right or bottom.
bool inMargin(int x, int y, int w, int h) {
    const int m = w / 40;
    return x <= m || x >= w - m || y <= m / 2 || y >= h - m / 2;
}

TEST(Margins, PageOf2480By3508) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(2480, 3508, TIEPixelFormat::ie1g));
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    paintMargins(page);
    // M = 62: columns 0..62 and 2418..2479, rows 0..31 and 3477..3507.
    const std::pair<int, int> black[] = {{62, 1000},   {2418, 1000}, {1000, 31},
                                         {1000, 3477}, {0, 0},       {2479, 3507}};
    const std::pair<int, int> white[] = {{63, 1000}, {2417, 1000}, {1000, 32}, {1000, 3476}};
    for (const auto& [x, y] : black) EXPECT_FALSE(page.GetBit(x, y)) << x << "," << y;
    for (const auto& [x, y] : white) EXPECT_TRUE(page.GetBit(x, y)) << x << "," << y;
    for (int y = 0; y < page.Height(); y += 7)
        for (int x = 0; x < page.Width(); ++x)
            ASSERT_EQ(page.GetBit(x, y), !inMargin(x, y, 2480, 3508)) << x << "," << y;
}

TEST(Margins, NarrowPagesAndOtherFormats) {
    struct Case {
        int width, height;
        TIEPixelFormat format;
    } cases[] = {{39, 5, TIEPixelFormat::ie1g},     {39, 5, TIEPixelFormat::ie24RGB},
                 {80, 1, TIEPixelFormat::ie1g},     {83, 9, TIEPixelFormat::ie8g},
                 {120, 3, TIEPixelFormat::ie24RGB}, {200, 7, TIEPixelFormat::ie1g}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << static_cast<int>(c.format));
        TIEBitmap page;
        ASSERT_TRUE(page.Allocate(c.width, c.height, c.format));
        std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
        paintMargins(page);
        const auto bytes = static_cast<std::size_t>(std::max(1, page.BitsPerPixel() / 8));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool white = c.format == TIEPixelFormat::ie1g
                                       ? page.GetBit(x, y)
                                       : page.Row(y)[static_cast<std::size_t>(x) * bytes] == 255;
                ASSERT_EQ(white, !inMargin(x, y, c.width, c.height)) << x << "," << y;
            }
        // Bytes past the last pixel of a row are not touched.
        const auto used = static_cast<std::size_t>((c.width * page.BitsPerPixel() + 7) / 8);
        for (std::size_t i = used; i < page.RowLength(); ++i) EXPECT_EQ(page.Row(0)[i], 0xFF);
    }
}

TEST(Margins, PalettePageUsesItsDarkestEntry) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(3, 3, TIEPixelFormat::ie8p));
    for (auto& e : page.Palette()) e = {200, 200, 200};
    // The darkest entry sits at an index other than 0, so a fixed index 0 would fail. At width 3,
    // m is 0: (0, 0) is margin and (1, 1) is not.
    page.Palette()[9] = {10, 20, 5};
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{1});
    paintMargins(page);
    EXPECT_EQ(page.Row(0)[0], 9);
    EXPECT_EQ(page.Row(1)[1], 1);
}

// The margins of the OCR run: a strip is painted only in the bands along its edge whose
// outer quarter is mostly black already.
TEST(Margins, PaintedOnlyWhereTheEdgeIsDark) {
    // M = 20: strips of 21 and 20 columns, 11 and 10 rows, judged in bands of 20 by their
    // outer 5 columns or 2 rows.
    const int w = 800, h = 300;
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> dark;     // black boxes x0, y0, x1, y1 on white
        std::vector<std::array<int, 4>> painted;  // the parts of the strips that turn black
    };
    const Case cases[] = {
        {"white page", {}, {}},
        {"dark left edge, three columns deep", {{0, 0, 3, h}}, {{0, 0, 21, h}}},
        // Beyond the strip, slices of 5 columns at least a quarter black are painted too.
        {"a shadow deeper than the strip", {{0, 100, 30, 200}}, {{0, 100, 31, 200}}},
        {"a shadow with a speck beyond it", {{0, 100, 23, 200}, {27, 100, 28, 200}}, {{0, 100, 26, 200}}},
        {"two columns: less than half the outer part", {{0, 0, 2, h}}, {}},
        {"dark left edge over rows 100 to 139", {{0, 100, 3, 140}}, {{0, 100, 21, 140}}},
        {"half a band dark", {{0, 100, 5, 110}}, {{0, 100, 21, 120}}},
        {"less than half a band", {{0, 100, 5, 109}}, {}},
        {"dark right edge", {{w - 3, 0, w, h}}, {{w - 20, 0, w, h}}},
        {"dark top edge", {{0, 0, w, 1}}, {{0, 0, w, 11}}},
        {"dark bottom edge", {{0, h - 1, w, h}}, {{0, h - 10, w, h}}},
        // Ink near the edge but not at it: no dark edge.
        {"a line six columns in", {{6, 0, 8, h}}, {}},
        {"a ruled frame inside the margins", {{40, 40, 760, 43}, {40, 40, 43, 260}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap page;
        ASSERT_TRUE(page.Allocate(w, h, TIEPixelFormat::ie1g));
        std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
        const auto inAny = [](const std::vector<std::array<int, 4>>& boxes, int x, int y) {
            for (const auto& b : boxes)
                if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
            return false;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inAny(c.dark, x, y)) page.SetBit(x, y, false);
        paintMarginsWhereDark(page);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(page.GetBit(x, y), !inAny(c.dark, x, y) && !inAny(c.painted, x, y)) << x << "," << y;
    }
    TIEBitmap empty;
    paintMarginsWhereDark(empty);
    EXPECT_TRUE(empty.Empty());
}

// The paint reaches at most twice the strip's depth into a shadow of any width.
TEST(Margins, PaintedNoDeeperThanTwiceTheStrip) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(800, 100, TIEPixelFormat::ie1g));  // left strip 21 columns
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 800; ++x) page.SetBit(x, y, x >= 4 && (x % 2 == 1 || x >= 200));
    paintMarginsWhereDark(page);
    for (int x = 0; x < 60; ++x) EXPECT_EQ(page.GetBit(x, 50), x >= 41 && x % 2 == 1) << x;
}

// A page the engine's threshold could not make bilevel keeps the whole frame.
TEST(Margins, PagesOtherThanBilevelGetTheWholeFrame) {
    TIEBitmap grey;
    ASSERT_TRUE(grey.Allocate(83, 9, TIEPixelFormat::ie8g));
    std::fill(grey.Pixels().begin(), grey.Pixels().end(), std::uint8_t{0xFF});
    TIEBitmap framed = grey;
    paintMargins(framed);
    paintMarginsWhereDark(grey);
    EXPECT_EQ(grey, framed);
}

// Around a selection white margins are added, so every pixel of the crop is kept and no
// letter touches the image's border; a dark edge of the crop is painted as on a page.
TEST(Margins, AddedAroundASelection) {
    struct Case {
        int width, height;
        TIEPixelFormat format;
    } cases[] = {{81, 10, TIEPixelFormat::ie1g},
                 {81, 10, TIEPixelFormat::ie24RGB},
                 {39, 4, TIEPixelFormat::ie8g},
                 {1000, 3, TIEPixelFormat::ie1g}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << static_cast<int>(c.format));
        // The left half of the crop black, the right half white.
        TIEBitmap crop;
        ASSERT_TRUE(crop.Allocate(c.width, c.height, c.format));
        const auto bytes = static_cast<std::size_t>(std::max(1, crop.BitsPerPixel() / 8));
        for (int y = 0; y < c.height; ++y)
            for (int x = c.width / 2; x < c.width; ++x) {
                if (c.format == TIEPixelFormat::ie1g) crop.SetBit(x, y, true);
                else std::fill_n(crop.Row(y) + static_cast<std::size_t>(x) * bytes, bytes, 0xFF);
            }
        const int m = c.width / 40;
        const int gap = std::max(m, 16);
        const TIEBitmap framed = withMarginsAround(crop);
        ASSERT_EQ(framed.PixelFormat(), TIEPixelFormat::ie1g);
        ASSERT_EQ(framed.Width(), c.width + 2 * m + 1 + 2 * gap);
        ASSERT_EQ(framed.Height(), c.height + 2 * (m / 2) + 1 + 2 * gap);
        for (int y = 0; y < framed.Height(); ++y)
            for (int x = 0; x < framed.Width(); ++x) {
                const int cx = x - (m + 1 + gap);
                const int cy = y - (m / 2 + 1 + gap);
                const bool blackContent = cx >= 0 && cx < c.width / 2 && cy >= 0 && cy < c.height;
                ASSERT_EQ(framed.GetBit(x, y), !blackContent) << x << "," << y;
            }
    }
    // A crop with a dark top edge: its own top strip is painted, the white margins stay.
    TIEBitmap crop;
    ASSERT_TRUE(crop.Allocate(400, 50, TIEPixelFormat::ie1g));
    std::fill(crop.Pixels().begin(), crop.Pixels().end(), std::uint8_t{0xFF});
    for (int x = 0; x < 400; ++x) crop.SetBit(x, 0, false);
    const TIEBitmap framed = withMarginsAround(crop);
    const int left = 10 + 1 + 16, top = 5 + 1 + 16;
    EXPECT_TRUE(framed.GetBit(left + 200, top - 1));
    EXPECT_FALSE(framed.GetBit(left + 200, top + 5)) << "the crop's top strip painted";
    EXPECT_TRUE(framed.GetBit(left + 200, top + 6));
    EXPECT_TRUE(withMarginsAround(TIEBitmap()).Empty());
}

}  // namespace
}  // namespace pagimo::ocr
