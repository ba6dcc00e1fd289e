// Telling pages with ink from blank ones, and text from white space.
#include "ocr/page_ink.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// An A4 page at 300 dpi of one colour (white, or grey `paper`), in the format.
TIEBitmap plainPage(TIEPixelFormat format, std::uint8_t paper = 255) {
    TIEBitmap page;
    EXPECT_TRUE(page.Allocate(2480, 3508, format));
    std::fill(page.Pixels().begin(), page.Pixels().end(), format == TIEPixelFormat::ie1g ? 0xFF : paper);
    return page;
}

// Darkens a block of `count` pixels, 100 to a row, from (x, y).
void ink(TIEBitmap& page, int x, int y, int count, std::uint8_t grey = 0) {
    for (int i = 0; i < count; ++i) {
        const int px = x + i % 100;
        const int py = y + i / 100;
        if (page.PixelFormat() == TIEPixelFormat::ie1g) {
            page.SetBit(px, py, false);
        } else {
            const auto channels = static_cast<std::size_t>(page.ChannelCount());
            std::fill_n(page.Row(py) + static_cast<std::size_t>(px) * channels, channels, grey);
        }
    }
}

TEST(PageInk, APageNeedsAFewLettersOfInkInsideItsEdges) {
    // The inner part of A4 at 300 dpi holds 2356 x 3334 pixels: one in 20000 is 392.
    struct Case {
        const char* name;
        TIEPixelFormat format;
        int x, y, count;
        std::uint8_t paper, grey;
        bool inked;
    };
    const Case cases[] = {
        {"blank", TIEPixelFormat::ie1g, 0, 0, 0, 255, 0, false},
        {"a few specks", TIEPixelFormat::ie1g, 1000, 1000, 391, 255, 0, false},
        {"a word", TIEPixelFormat::ie1g, 1000, 1000, 392, 255, 0, true},
        {"a dark scanner edge only", TIEPixelFormat::ie1g, 0, 0, 6000, 255, 0, false},
        {"grey text", TIEPixelFormat::ie8g, 1000, 1000, 500, 255, 100, true},
        {"faint marks", TIEPixelFormat::ie8g, 1000, 1000, 5000, 255, 150, false},
        {"dark paper", TIEPixelFormat::ie8g, 0, 0, 0, 120, 0, true},
        {"colour text", TIEPixelFormat::ie24RGB, 1200, 2000, 600, 240, 20, true},
        {"colour, blank", TIEPixelFormat::ie24RGB, 0, 0, 0, 240, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap page = plainPage(c.format, c.paper);
        ink(page, c.x, c.y, c.count, c.grey);
        EXPECT_EQ(pageHasInk(page), c.inked);
    }
    EXPECT_FALSE(pageHasInk(TIEBitmap{})) << "no page";
}

TEST(PageInk, SmallPagesNeedThirtyTwoDarkPixels) {
    TIEBitmap small;
    ASSERT_TRUE(small.Allocate(120, 40, TIEPixelFormat::ie8g));
    std::fill(small.Pixels().begin(), small.Pixels().end(), std::uint8_t{255});
    ink(small, 10, 10, 31);
    EXPECT_FALSE(pageHasInk(small));
    ink(small, 10, 10, 32);
    EXPECT_TRUE(pageHasInk(small));
}

TEST(PageInk, TextIsAnythingButWhiteSpace) {
    EXPECT_FALSE(hasText({}));
    EXPECT_FALSE(hasText({"", " ", "\t \f", "\r"}));
    EXPECT_TRUE(hasText({"", " a"}));
    EXPECT_TRUE(hasText({"\xce\xb1"}));
}

}  // namespace
}  // namespace pagimo::ocr
