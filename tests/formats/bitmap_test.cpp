/*
 * Checks how a bitmap lays out its rows, which sizes it refuses, and when it lets go of the stored
 * source attached to its pixels. The source test runs one page through a table of accesses: the
 * source is attached, survives reads and a copy, and is then dropped by the access under test.
 */
#include "formats/bitmap.h"

#include <gtest/gtest.h>

#include <memory>

#include "formats/fax_source.h"

namespace pagimo::formats {
namespace {

TEST(Bitmap, RowLengthPadsToFourBytes) {
    struct Case {
        int width;
        TIEPixelFormat format;
        std::size_t expected;
    };
    // Bits are rounded up to bytes and bytes to a multiple of four: 1700 bits are 213 bytes,
    // stored as 216; 5 pixels of 48 bits are 30 bytes, stored as 32.
    const Case cases[] = {
        {1700, TIEPixelFormat::ie1g, 216}, {1700, TIEPixelFormat::ie24RGB, 5100},
        {1, TIEPixelFormat::ie1g, 4},      {33, TIEPixelFormat::ie1g, 8},
        {3, TIEPixelFormat::ie8g, 4},      {5, TIEPixelFormat::ieRGB48, 32},
        {0, TIEPixelFormat::ie8g, 0},      {10, TIEPixelFormat::None, 0},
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
    // Pixel 8 is the first of the second byte, and the highest bit comes first.
    EXPECT_EQ(b.Row(1)[1], 0x80);
}

// The stored strip stays with the pixels while nothing can have changed them: reads and
// copies keep it, every access that may write drops it, and it takes no part in equality.
TEST(Bitmap, SourceIsDroppedByAnyAccessThatMayChangeThePixels) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(20, 3, TIEPixelFormat::ie1g));
    const auto source = std::make_shared<FaxSource>();
    const struct {
        const char* name;
        // Clear has to come last in the table: it empties the page, and each pass begins by
        // reading row 0 and pixel (0, 0).
        void (*change)(TIEBitmap&);
    } changes[] = {
        {"Row", [](TIEBitmap& b) { b.Row(0); }},
        {"Pixels", [](TIEBitmap& b) { b.Pixels(); }},
        {"Palette", [](TIEBitmap& b) { b.Palette(); }},
        {"SetBit", [](TIEBitmap& b) { b.SetBit(1, 1, true); }},
        {"Allocate", [](TIEBitmap& b) { ASSERT_TRUE(b.Allocate(20, 3, TIEPixelFormat::ie1g)); }},
        {"Clear", [](TIEBitmap& b) { b.Clear(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const TIEBitmap plain = page;
        page.SetSource(source);
        // The const reference picks the reading overloads; the same Row and Pixels calls on page
        // itself would drop the source.
        const TIEBitmap& read = page;
        read.Row(0);
        read.Pixels();
        EXPECT_TRUE(read.GetBit(0, 0) == false);
        const TIEBitmap copy = page;
        EXPECT_EQ(copy.Source(), source.get());
        EXPECT_EQ(page.Source(), source.get());
        EXPECT_EQ(plain.Source(), nullptr);
        EXPECT_TRUE(copy == plain);
        c.change(page);
        EXPECT_EQ(page.Source(), nullptr);
    }
}

}  // namespace
}  // namespace pagimo::formats
