/*
 * Checks how black margins are painted, both over a page's own edge pixels and in new space added
 * around a crop. inMargin restates the expected geometry; the page tests fill a bitmap with white,
 * paint it and compare pixels with that rule. Between them they cover bilevel, grey, RGB and
 * palette pixels, including pages too narrow for a full margin. The selection test derives the
 * frame's size and the crop's offset from the same width / 40 rule and expects the crop unchanged
 * in the middle.
 */
#include "ocr/margins.h"

#include <gtest/gtest.h>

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
    const std::pair<int, int> black[] = {{62, 1000}, {2418, 1000}, {1000, 31}, {1000, 3477},
                                         {0, 0}, {2479, 3507}};
    const std::pair<int, int> white[] = {{63, 1000}, {2417, 1000}, {1000, 32}, {1000, 3476}};
    for (const auto& [x, y] : black) EXPECT_FALSE(page.GetBit(x, y)) << x << "," << y;
    for (const auto& [x, y] : white) EXPECT_TRUE(page.GetBit(x, y)) << x << "," << y;
    // Every seventh row is compared over its full width; 3507 = 7 * 501, so the last row is among
    // them. The edges at rows 31/32 and 3476/3477 fall between the steps and rest on the points
    // above.
    for (int y = 0; y < page.Height(); y += 7)
        for (int x = 0; x < page.Width(); ++x)
            ASSERT_EQ(page.GetBit(x, y), !inMargin(x, y, 2480, 3508)) << x << "," << y;
}

TEST(Margins, NarrowPagesAndOtherFormats) {
    struct Case {
        int width, height;
        TIEPixelFormat format;
    } cases[] = {{39, 5, TIEPixelFormat::ie1g},  {39, 5, TIEPixelFormat::ie24RGB},
                 {80, 1, TIEPixelFormat::ie1g},  {83, 9, TIEPixelFormat::ie8g},
                 {120, 3, TIEPixelFormat::ie24RGB}, {200, 7, TIEPixelFormat::ie1g}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " "
                                        << static_cast<int>(c.format));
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
        // Row 0 lies in the top margin, so it is painted from end to end and would show a write
        // past the last pixel. For 39 bilevel pixels, used is (39 + 7) / 8 = 5.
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

// Around a selection the margins are added, with white between them and the crop, so
// every pixel of the crop is kept.
TEST(Margins, AddedAroundASelection) {
    struct Case {
        int width, height;
        TIEPixelFormat format;
    } cases[] = {{81, 10, TIEPixelFormat::ie1g}, {81, 10, TIEPixelFormat::ie24RGB},
                 {39, 4, TIEPixelFormat::ie8g}, {1000, 3, TIEPixelFormat::ie1g}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " "
                                        << static_cast<int>(c.format));
        // The left half of the crop black, the right half white.
        TIEBitmap crop;
        // The left half is not written below, so the test counts on Allocate giving zeroed, that
        // is black, pixels.
        ASSERT_TRUE(crop.Allocate(c.width, c.height, c.format));
        const auto bytes = static_cast<std::size_t>(std::max(1, crop.BitsPerPixel() / 8));
        for (int y = 0; y < c.height; ++y)
            for (int x = c.width / 2; x < c.width; ++x) {
                if (c.format == TIEPixelFormat::ie1g)
                    crop.SetBit(x, y, true);
                else
                    std::fill_n(crop.Row(y) + static_cast<std::size_t>(x) * bytes, bytes, 0xFF);
            }
        const int m = c.width / 40;
        // At width 81, m is 2 and gap 16: the frame is 81 + 4 + 1 + 32 = 118 wide and the crop
        // starts at column 19. At width 1000, m is 25 and the gap grows to 25 with it.
        const int gap = std::max(m, 16);
        const TIEBitmap framed = withMarginsAround(crop);
        ASSERT_EQ(framed.PixelFormat(), TIEPixelFormat::ie1g);
        ASSERT_EQ(framed.Width(), c.width + 2 * m + 1 + 2 * gap);
        ASSERT_EQ(framed.Height(), c.height + 2 * (m / 2) + 1 + 2 * gap);
        for (int y = 0; y < framed.Height(); ++y)
            for (int x = 0; x < framed.Width(); ++x) {
                const bool margin = x <= m || x >= framed.Width() - m || y <= m / 2 ||
                                    y >= framed.Height() - m / 2;
                const int cx = x - (m + 1 + gap);
                const int cy = y - (m / 2 + 1 + gap);
                const bool blackContent = cx >= 0 && cx < c.width / 2 && cy >= 0 && cy < c.height;
                ASSERT_EQ(framed.GetBit(x, y), !margin && !blackContent) << x << "," << y;
            }
    }
    EXPECT_TRUE(withMarginsAround(TIEBitmap()).Empty());
}

}  // namespace
}  // namespace pagimo::ocr
