// The scan strip's reduced copies: the smallest whole factor that fits the box, each
// pixel the rounded mean of its block (edge blocks of what is left), bytes for every
// format.
#include "app/core/page_preview.h"

#include <gtest/gtest.h>

namespace pagimo::app {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

TIEBitmap filled(int width, int height, TIEPixelFormat format, int value) {
    TIEBitmap bitmap;
    EXPECT_TRUE(bitmap.Allocate(width, height, format));
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < bitmap.RowLength(); ++x)
            bitmap.Row(y)[x] = static_cast<std::uint8_t>(value);
    return bitmap;
}

TEST(PreviewCopy, APageThatFitsIsCopiedAsItIs) {
    const TIEBitmap page = filled(96, 120, TIEPixelFormat::ie1g, 0x5A);
    EXPECT_EQ(PreviewCopy(page, 192, 240), page);
    EXPECT_TRUE(PreviewCopy(TIEBitmap{}, 192, 240).Empty());
}

TEST(PreviewCopy, ALargePageIsReducedByTheFactorThatFitsBothSides) {
    struct Case {
        int width, height;
        TIEPixelFormat format;
        int reducedWidth, reducedHeight;
        TIEPixelFormat reducedFormat;
    };
    const Case cases[] = {
        {2480, 3508, TIEPixelFormat::ie1g, 166, 234, TIEPixelFormat::ie8g},        // A4 at 300 dpi, factor 15
        {3508, 2480, TIEPixelFormat::ie24RGB, 185, 131, TIEPixelFormat::ie24RGB},  // sideways, factor 19
        {400, 200, TIEPixelFormat::ie8g, 134, 67, TIEPixelFormat::ie8g},           // factor 3, edge blocks
        {500, 100, TIEPixelFormat::ie16g, 167, 34, TIEPixelFormat::ie8g},
    };
    for (const Case& c : cases) {
        const TIEBitmap reduced = PreviewCopy(filled(c.width, c.height, c.format, 0), 192, 240);
        EXPECT_EQ(reduced.Width(), c.reducedWidth) << c.width;
        EXPECT_EQ(reduced.Height(), c.reducedHeight) << c.width;
        EXPECT_EQ(reduced.PixelFormat(), c.reducedFormat) << c.width;
    }
}

TEST(PreviewCopy, EachPixelIsTheMeanOfItsBlock) {
    // Bilevel columns alternating white and black: a block of 2 x 2 is half white.
    TIEBitmap stripes = filled(400, 400, TIEPixelFormat::ie1g, 0xAA);
    const TIEBitmap grey = PreviewCopy(stripes, 200, 200);
    ASSERT_EQ(grey.Width(), 200);
    EXPECT_EQ(grey.Row(0)[0], 128);
    EXPECT_EQ(grey.Row(199)[199], 128);
    // Colour of 5 x 5 reduced by 3: the last block is 2 x 2, its mean what it covers.
    TIEBitmap colour = filled(5, 5, TIEPixelFormat::ie24RGB, 0);
    colour.Row(4)[4 * 3 + 2] = 200;  // red of the corner pixel
    const TIEBitmap reduced = PreviewCopy(colour, 2, 2);
    ASSERT_EQ(reduced.Width(), 2);
    EXPECT_EQ(reduced.Row(1)[3 + 2], 50) << "200 over the 4 pixels of the corner block";
    EXPECT_EQ(reduced.Row(1)[3 + 1], 0);
    EXPECT_EQ(reduced.Row(0)[2], 0);
}

}  // namespace
}  // namespace pagimo::app
