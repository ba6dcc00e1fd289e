/*
 * Checks that CropBitmap returns exactly the part of a rectangle that lies on the page, in four
 * pixel formats. A 13 by 5 source is filled with a computed pattern, cropped by rectangles inside,
 * across and outside its edges, and compared with the source pixel by pixel. The expected position
 * comes from the clipped corner, so a crop with the right size but the wrong origin fails too.
 */
#include "app/core/bitmap_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using pagimo::app::CropBitmap;
using pagimo::formats::TIEBitmap;
using pagimo::formats::TIEPixelFormat;

namespace {

// A value per pixel that differs between neighbours, for every format.
std::uint32_t valueAt(const TIEBitmap& b, int x, int y) {
    // Bilevel pixels share bytes and are read bit by bit; the other formats have their bytes
    // joined into one number, so a wrong or swapped channel shows.
    if (b.BitsPerPixel() == 1) return b.GetBit(x, y) ? 1u : 0u;
    const auto bytes = static_cast<std::size_t>(b.BitsPerPixel() / 8);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes && i < 4; ++i)
        v = (v << 8) | b.Row(y)[static_cast<std::size_t>(x) * bytes + i];
    return v;
}

TIEBitmap pattern(int w, int h, TIEPixelFormat format) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(w, h, format));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (b.BitsPerPixel() == 1) {
                // One step in x moves the remainder by 2, so row 0 repeats 1,0,0,1,0. A crop
                // shifted by one to four pixels, as from a wrong bit offset, cannot match.
                b.SetBit(x, y, (x * 7 + y * 3) % 5 < 2);
                continue;
            }
            const auto bytes = static_cast<std::size_t>(b.BitsPerPixel() / 8);
            for (std::size_t i = 0; i < bytes; ++i)
                b.Row(y)[static_cast<std::size_t>(x) * bytes + i] =
                    static_cast<std::uint8_t>(x * 31 + y * 17 + static_cast<int>(i) * 5);
        }
    }
    return b;
}

const TIEPixelFormat kFormats[] = {TIEPixelFormat::ie1g, TIEPixelFormat::ie8g, TIEPixelFormat::ie24RGB,
                                   TIEPixelFormat::ie32RGB};

TEST(CropBitmap, KeepsTheRectangleClippedToThePage) {
    struct Case {
        int x, y, w, h;
        int expectW, expectH;
    };
    // Expected sizes follow from clipping: x -4 with width 8 leaves columns 0 to 3, and x 10 with
    // width 20 leaves 10 to 12.
    const Case cases[] = {
        {3, 1, 7, 3, 7, 3},                    // inside, odd bit offset for ie1g
        {-4, -2, 8, 4, 4, 2},                  // over the top-left corner
        {10, 3, 20, 20, 3, 2},                 // over the bottom-right corner
        {13, 0, 4, 4, 0, 0},                   // right of the page
        {2, 2, 0, 3, 0, 0},                    // empty rectangle
        {5, 1, 2147483647, 2147483647, 8, 4},  // a size whose end overflows int
    };
    for (const TIEPixelFormat format : kFormats) {
        const TIEBitmap source = pattern(13, 5, format);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(format) << " at " << c.x << "," << c.y);
            const TIEBitmap part = CropBitmap(source, c.x, c.y, c.w, c.h);
            ASSERT_EQ(part.Width(), c.expectW);
            ASSERT_EQ(part.Height(), c.expectH);
            if (part.Empty()) continue;
            EXPECT_EQ(part.PixelFormat(), format);
            // A negative corner is cut to 0, so the part's first pixel is the source's column or
            // row 0.
            const int left = std::max(c.x, 0);
            const int top = std::max(c.y, 0);
            for (int y = 0; y < part.Height(); ++y)
                for (int x = 0; x < part.Width(); ++x)
                    EXPECT_EQ(valueAt(part, x, y), valueAt(source, left + x, top + y));
        }
    }
}

}  // namespace
