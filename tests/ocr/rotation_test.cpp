/*
 * Checks page rotation at two levels. The plain functions come first: angles are mapped to counts
 * of quarter turns, and rotateQuarterTurns is compared pixel by pixel with the coordinate table in
 * target, using pages of seeded random content. The remaining tests go through TImageEnProc, which
 * holds a pointer to the page and changes it in place, so a test that needs the starting page
 * copies it before the first Rotate. They cover round trips, undo, captions and the palette.
 */
#include "ocr/rotation.h"

#include <gtest/gtest.h>

#include <random>

#include "ocr/image_proc.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;
using test::randomBilevel;
using test::samePixels;

// The seed fixes the content, so a failing case can be repeated. Allocation is checked with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
TIEBitmap randomBytes(int width, int height, TIEPixelFormat format, unsigned seed) {
    std::mt19937 rng(seed);
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(width, height, format));
    for (auto& byte : b.Pixels()) byte = static_cast<std::uint8_t>(rng());
    return b;
}

// Target of pixel (x, y) after `turns` counter-clockwise quarter turns of a W x H page.
std::pair<int, int> target(int x, int y, int w, int h, int turns) {
    // For a page 3 wide and 2 high, one turn gives a page 2 wide and 3 high: (2, 0) goes to (0, 3
    // - 1 - 2) = (0, 0), and (0, 1) goes to (1, 2).
    switch (turns) {
    case 1: return {y, w - 1 - x};
    case 2: return {w - 1 - x, h - 1 - y};
    case 3: return {h - 1 - y, x};
    default: return {x, y};
    }
}

bool pixelsMoved(const TIEBitmap& src, const TIEBitmap& dst, int turns) {
    const bool swap = turns % 2 == 1;
    // The size is compared first, because the loop below reads dst at computed positions that are
    // inside it only when the sizes match.
    if (dst.Width() != (swap ? src.Height() : src.Width()) ||
        dst.Height() != (swap ? src.Width() : src.Height()))
        return false;
    // This is 0 for one-bit pages, which are compared bit by bit and never use it.
    const auto bytes = static_cast<std::size_t>(src.BitsPerPixel() / 8);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            const auto [tx, ty] = target(x, y, src.Width(), src.Height(), turns);
            if (src.PixelFormat() == TIEPixelFormat::ie1g) {
                if (src.GetBit(x, y) != dst.GetBit(tx, ty)) return false;
            } else if (!std::equal(src.Row(y) + static_cast<std::size_t>(x) * bytes,
                                   src.Row(y) + static_cast<std::size_t>(x + 1) * bytes,
                                   dst.Row(ty) + static_cast<std::size_t>(tx) * bytes)) {
                return false;
            }
        }
    return true;
}

// Angles are taken modulo a full turn, so 450 gives 1 and -90 gives 3, and go to the nearest
// quarter: 135.5 / 90 is about 1.51, giving 2. Exactly 45 stays at 0.
TEST(Rotation, QuarterTurnsForAngles) {
    struct Case {
        double angle;
        int turns;
    } cases[] = {{90, 1},   {270, 3}, {-90, 3},    {180, 2},     {-180, 2},  {360, 0},   {450, 1},
                 {-270, 1}, {45, 0},  {45.001, 1}, {44.9999, 0}, {135.5, 2}, {0.0004, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(quarterTurnsFor(c.angle), c.turns);
    }
}

TEST(Rotation, EveryPixelLandsWhereTheTableSays) {
    // Sizes that are not multiples of 8 or of the tile sizes, and wider than one tile.
    const std::pair<int, int> sizes[] = {{1, 1},   {1, 13},   {13, 1},   {9, 17},
                                         {64, 64}, {71, 300}, {300, 71}, {257, 263}};
    const TIEPixelFormat formats[] = {TIEPixelFormat::ie1g,  TIEPixelFormat::ie8g,    TIEPixelFormat::ie24RGB,
                                      TIEPixelFormat::ie16g, TIEPixelFormat::ie32RGB, TIEPixelFormat::ieRGB48};
    unsigned seed = 0;
    for (const auto& [w, h] : sizes)
        for (TIEPixelFormat format : formats)
            for (int turns : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message()
                             << w << "x" << h << " format " << static_cast<int>(format) << " turns " << turns);
                const TIEBitmap src = format == TIEPixelFormat::ie1g ? randomBilevel(w, h, 50, ++seed)
                                                                     : randomBytes(w, h, format, ++seed);
                const TIEBitmap dst = rotateQuarterTurns(src, turns);
                // Checked before the pixels, since pixelsMoved reads both pages in the format of
                // src.
                ASSERT_EQ(dst.PixelFormat(), format);
                ASSERT_TRUE(pixelsMoved(src, dst, turns));
            }
}

TEST(Rotation, PageTurnedBy90HasItsTopRightPixelAtTopLeft) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(1700, 2200, TIEPixelFormat::ie1g));
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    // One black pixel at the right end of the top row; with w = 1700 the table sends it to (0,
    // 1700 - 1 - 1699) = (0, 0).
    page.SetBit(1699, 0, false);
    TImageEnProc proc(&page);
    proc.Rotate(90);
    EXPECT_EQ(page.Width(), 2200);
    EXPECT_EQ(page.Height(), 1700);
    EXPECT_FALSE(page.GetBit(0, 0));
    EXPECT_EQ(proc.UndoCaption(), "Rotate 90");
}

TEST(Rotation, TurnsThereAndBackGiveTheSamePage) {
    struct Case {
        TIEPixelFormat format;
        // Each pair adds up to a whole number of full turns, for example 1 + 3 quarters for 90 and
        // 270.
        double first, second;
    } cases[] = {{TIEPixelFormat::ie1g, 90, 270},  {TIEPixelFormat::ie24RGB, 90, 270},
                 {TIEPixelFormat::ie1g, 180, 180}, {TIEPixelFormat::ie24RGB, 180, 180},
                 {TIEPixelFormat::ie1g, -90, 90},  {TIEPixelFormat::ie24RGB, -180, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " " << c.first << " " << c.second);
        // 1701 wide: the last byte of a bilevel row is partly padding.
        TIEBitmap page = c.format == TIEPixelFormat::ie1g ? randomBilevel(1701, 37, 50, 3)
                                                          : randomBytes(1701, 37, c.format, 3);
        const TIEBitmap original = page;
        TImageEnProc proc(&page);
        proc.Rotate(c.first);
        proc.Rotate(c.second);
        EXPECT_TRUE(samePixels(page, original));
    }
}

TEST(Rotation, AngleZeroDoesNothingAndAFullTurnKeepsThePage) {
    TIEBitmap page = randomBytes(5, 3, TIEPixelFormat::ie24RGB, 9);
    const TIEBitmap original = page;
    TImageEnProc proc(&page);
    proc.Rotate(0);
    // A zero angle leaves no undo step, whereas 360 moves no pixel either but still sets a
    // caption.
    EXPECT_FALSE(proc.CanUndo());
    proc.Rotate(360);
    EXPECT_EQ(page, original);
    EXPECT_EQ(proc.UndoCaption(), "Rotate 360");
    // Turns by one quarter, so the 5 x 3 page becomes 3 wide, while the caption keeps the angle as
    // given. A single Undo then restores the original, as the full turn before it changed nothing.
    proc.Rotate(90.125);
    EXPECT_EQ(proc.UndoCaption(), "Rotate 90.125");
    EXPECT_EQ(page.Width(), 3);
    ASSERT_TRUE(proc.Undo());
    EXPECT_EQ(page, original);
}

TEST(Rotation, PalettePageKeepsItsPalette) {
    TIEBitmap page = randomBytes(6, 4, TIEPixelFormat::ie8p, 11);
    // A recognisable entry, to show that the colour table comes through the turn along with the
    // format.
    page.Palette()[7] = {1, 2, 3};
    TImageEnProc proc(&page);
    proc.Rotate(-90);
    EXPECT_EQ(page.PixelFormat(), TIEPixelFormat::ie8p);
    EXPECT_EQ(page.Palette()[7], (formats::PaletteEntry{1, 2, 3}));
}

}  // namespace
}  // namespace pagimo::ocr
