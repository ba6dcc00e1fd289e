// The scan window's page checks: the black-page test's threshold and border, and the
// inversion of bilevel pages only.
#include <gtest/gtest.h>

#include "scan/page_checks.h"

namespace pagimo::scan {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// A 200 x 200 bilevel page, black, with `white` inner pixels of the reduced copy white
// (each reduced pixel is a 2 x 2 block), plus a white border that must not count.
TIEBitmap PageWithWhite(int white) {
    TIEBitmap page;
    EXPECT_TRUE(page.Allocate(200, 200, TIEPixelFormat::ie1g));
    for (int i = 0; i < 200; ++i) {
        page.SetBit(i, 0, true);
        page.SetBit(0, i, true);
    }
    for (int n = 0; n < white; ++n) {
        const int x = 1 + n % 98, y = 1 + n / 98;
        page.SetBit(2 * x, 2 * y, true);
    }
    return page;
}

TEST(PageChecks, FourHundredWhiteInnerPixelsKeepThePage) {
    EXPECT_EQ(ReducedWhiteCount(PageWithWhite(400)), 400);
    EXPECT_FALSE(IsBlackPage(PageWithWhite(400)));
    EXPECT_TRUE(IsBlackPage(PageWithWhite(399)));
}

TEST(PageChecks, ColourPagesAreThresholdedAt160) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(50, 50, TIEPixelFormat::ie24RGB));
    for (auto& b : page.Pixels()) b = 160;
    EXPECT_EQ(ReducedWhiteCount(page), 98 * 98);
    for (auto& b : page.Pixels()) b = 159;
    EXPECT_TRUE(IsBlackPage(page));
}

TEST(PageChecks, WiaInAnyLetterCase) {
    for (const char* name : {"WIA Canon", "my wia", "xWiAx"}) EXPECT_TRUE(IsWiaSourceName(name)) << name;
    for (const char* name : {"W I A", "Flatbed", ""}) EXPECT_FALSE(IsWiaSourceName(name)) << name;
}

TEST(PageChecks, OnlyBilevelPagesAreInverted) {
    TIEBitmap bilevel, colour;
    ASSERT_TRUE(bilevel.Allocate(8, 1, TIEPixelFormat::ie1g));
    ASSERT_TRUE(colour.Allocate(1, 1, TIEPixelFormat::ie24RGB));
    EXPECT_TRUE(InvertBilevelPage(bilevel));
    EXPECT_EQ(bilevel.Row(0)[0], 0xFF);
    EXPECT_FALSE(InvertBilevelPage(colour));
    EXPECT_EQ(colour.Row(0)[0], 0);
}

}  // namespace
}  // namespace pagimo::scan
