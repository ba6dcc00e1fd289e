#include "tools/core/coverage.h"

#include <gtest/gtest.h>

#include "tests/tools/pages.h"

namespace pagimo::tools {
namespace {

using namespace test;

TEST(Coverage, InkedBytesOfAnA4PagePerMillionOfItsArea) {
    // Area (3508 - 40) x 310 - 3 = 1075077 bytes.
    const struct {
        int inked;
        int coverage;
    } cases[] = {{0, 0}, {1, 0}, {2150, 1999}, {2200, 2046}};
    for (const auto& c : cases) {
        TIEBitmap page = whitePage();
        inkBytes(page, c.inked);
        EXPECT_EQ(inkCoverage(page), c.coverage) << c.inked << " inked bytes";
    }
}

TEST(Coverage, BytesAreCountedNotPixels) {
    TIEBitmap one = whitePage();
    TIEBitmap full = whitePage();
    blacken(one, 800, 1000, 801, 1001);
    blacken(full, 800, 1000, 808, 1001);
    EXPECT_EQ(inkCoverage(one), inkCoverage(full));
    EXPECT_EQ(inkCoverage(one), 0);  // 1 / 1075077 per million
}

TEST(Coverage, MarginsAreNotCounted) {
    // Black in the top 60 rows, the bottom 119 rows, the first 15 bytes and the last 29
    // bytes of every row: none of it is sampled.
    TIEBitmap page = whitePage();
    blacken(page, 0, 0, kA4Width, 60);
    blacken(page, 0, kA4Height - 119, kA4Width, kA4Height);
    blacken(page, 0, 0, 120, kA4Height);
    blacken(page, kA4Width - 29 * 8, 0, kA4Width, kA4Height);
    EXPECT_EQ(inkCoverage(page), 0);
}

TEST(Coverage, TheWindowsEdgesAreCounted) {
    // Row 60, row H - 120, byte 15 and byte W8 - 30 are the window's first and last.
    const int lastRow = kA4Height - 120;
    const int lastByte = kA4Width / 8 - 30;
    const struct {
        int x;
        int y;
    } corners[] = {{120, 60}, {lastByte * 8 + 7, 60}, {120, lastRow}, {lastByte * 8 + 7, lastRow}};
    TIEBitmap page = whitePage();
    for (const auto& corner : corners) blacken(page, corner.x, corner.y, corner.x + 1, corner.y + 1);
    // Two full rows of the window give 2 x 266 inked bytes of 1075077.
    blacken(page, 0, 61, kA4Width, 63);
    EXPECT_EQ(inkCoverage(page), static_cast<int>(1000000.0 / 1075077 * (532 + 4)));
}

TEST(Coverage, SmallPagesMeasureZero) {
    const struct {
        int width;
        int height;
    } sizes[] = {{kA4Width, 179}, {359, kA4Height}, {100, 100}, {24, 41}, {8, 43}, {1, 1}};
    for (const auto& size : sizes) {
        TIEBitmap page = whitePage(size.width, size.height);
        blacken(page, 0, 0, size.width, size.height);
        EXPECT_EQ(inkCoverage(page), 0) << size.width << " x " << size.height;
    }
    // The smallest measured page: 360 x 180, one row of 1 byte sampled.
    TIEBitmap smallest = whitePage(360, 180);
    blacken(smallest, 0, 0, 360, 180);
    EXPECT_EQ(inkCoverage(smallest), static_cast<int>(1000000.0 / (140 * 45 - 3)));
}

TEST(Coverage, ColourPagesAreMeasuredOverTheirWholeWidth) {
    // The same drawing on a bilevel, a grey and a colour page measures the same, wherever
    // it is across the page.
    for (const int x : {200, 1240, 2200}) {
        TIEBitmap bilevel = whitePage();
        TIEBitmap grey = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie8g);
        TIEBitmap colour = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie24RGB);
        for (TIEBitmap* page : {&bilevel, &grey, &colour}) blacken(*page, x, 500, x + 40, 3000);
        EXPECT_GE(inkCoverage(bilevel), kBlankThreshold) << x;
        EXPECT_EQ(inkCoverage(grey), inkCoverage(bilevel)) << x;
        EXPECT_EQ(inkCoverage(colour), inkCoverage(bilevel)) << x;
    }
}

TEST(Coverage, AColourPageCountsAnyChannelBelowWhite) {
    TIEBitmap colour = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie24RGB);
    EXPECT_EQ(inkCoverage(colour), 0);
    // Pale yellow text (blue channel 200) in the middle of the page.
    for (int y = 1000; y < 2000; ++y)
        for (int x = 1000; x < 1500; ++x) colour.Row(y)[x * 3] = 200;
    EXPECT_EQ(inkCoverage(colour), static_cast<int>(1000000.0 / 1075077 * 1000 * (1500 / 8 - 1000 / 8 + 1)));
    // In the margin it does not count.
    TIEBitmap margin = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie24RGB);
    blacken(margin, 0, 0, 119, kA4Height);
    EXPECT_EQ(inkCoverage(margin), 0);
}

TEST(Coverage, PalettePagesAreMeasuredByTheirColours) {
    TIEBitmap page = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie8p);
    for (auto& entry : page.Palette()) entry = {255, 255, 255};
    page.Palette()[7] = {0, 0, 0};
    EXPECT_EQ(inkCoverage(page), 0);
    for (int y = 500; y < 3000; ++y) std::fill_n(page.Row(y) + 1000, 40, std::uint8_t{7});
    TIEBitmap bilevel = whitePage();
    blacken(bilevel, 1000, 500, 1040, 3000);
    EXPECT_EQ(inkCoverage(page), inkCoverage(bilevel));
}

}  // namespace
}  // namespace pagimo::tools
