#include "formats/bitmap.h"

#include <gtest/gtest.h>

namespace pagimo::formats {
namespace {

TEST(Bitmap, RowLengthPadsToFourBytes) {
    struct Case { int width; TIEPixelFormat format; std::size_t expected; };
    const Case cases[] = {
        {1700, TIEPixelFormat::ie1g, 216},   {1700, TIEPixelFormat::ie24RGB, 5100},
        {1, TIEPixelFormat::ie1g, 4},        {33, TIEPixelFormat::ie1g, 8},
        {3, TIEPixelFormat::ie8g, 4},        {5, TIEPixelFormat::ieRGB48, 32},
        {0, TIEPixelFormat::ie8g, 0},        {10, TIEPixelFormat::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(RowLengthFor(c.width, c.format), c.expected);
    }
}

TEST(Bitmap, AllocateRefusesHugeOrEmptySizes) {
    TIEBitmap b;
    EXPECT_FALSE(b.Allocate(100000, 100000, TIEPixelFormat::ie24RGB));
    EXPECT_TRUE(b.Empty());
    EXPECT_FALSE(b.Allocate(0, 10, TIEPixelFormat::ie8g));
    EXPECT_FALSE(b.Allocate(10, -1, TIEPixelFormat::ie8g));
    ASSERT_TRUE(b.Allocate(9, 2, TIEPixelFormat::ie1g));
    EXPECT_EQ(b.RowLength(), 4u);
    b.SetBit(8, 1, true);
    EXPECT_TRUE(b.GetBit(8, 1));
    EXPECT_EQ(b.Row(1)[1], 0x80);
}

}  // namespace
}  // namespace pagimo::formats
