/*
 * Tests the threshold and isolated-pixel filters, mostly through TImageEnProc, which works on the
 * caller's bitmap in place. Small drawn pages show the rules one by one, and random pages are
 * compared with a slow reference that counts neighbours pixel by pixel. The remaining tests cover
 * what surrounds a filter: conversion of other pixel formats to bilevel, the single undo snapshot,
 * and the cases where a call must change nothing.
 */
#include "ocr/filters.h"

#include <gtest/gtest.h>

#include <vector>

#include "ocr/image_proc.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;
using test::artFromBilevel;
using test::bilevelFromArt;
using test::randomBilevel;
using test::samePixels;

// A page one row high with the same colour in every pixel, stored as blue, green, red.
TIEBitmap rgbPixel(int red, int green, int blue, int width = 1) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(width, 1, TIEPixelFormat::ie24RGB));
    for (int x = 0; x < width; ++x) {
        b.Row(0)[3 * x] = static_cast<std::uint8_t>(blue);
        b.Row(0)[3 * x + 1] = static_cast<std::uint8_t>(green);
        b.Row(0)[3 * x + 2] = static_cast<std::uint8_t>(red);
    }
    return b;
}

TEST(ConvertToBWThreshold, LuminanceAgainstThreshold) {
    struct Case {
        // A pixel turns white when its luminance is at least the threshold: pure red has 53, so it
        // is white at 53 and black at 54. Thresholds outside 0 to 255 are accepted: 256 makes even
        // white black, and -5 makes black white.
        int red, green, blue, threshold;
        bool white;
    } cases[] = {
        {128, 128, 128, 128, true},   // L = 128 equals T
        {127, 128, 128, 128, false},  // L = 127
        {200, 150, 100, 128, true},   // L = 156
        {200, 150, 100, 160, false}, {0, 0, 0, 0, true},
        {255, 255, 255, 256, false}, {255, 255, 255, 1000000000, false},
        {0, 0, 0, -5, true},         {255, 0, 0, 53, true},  // L = 53
        {255, 0, 0, 54, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue << " T=" << c.threshold);
        // 13 pixels: one whole byte and a partial one.
        TIEBitmap page = rgbPixel(c.red, c.green, c.blue, 13);
        // Keeps a pointer to the page, so the result is read from `page` itself.
        TImageEnProc proc(&page);
        proc.ConvertToBWThreshold(c.threshold);
        ASSERT_EQ(page.PixelFormat(), TIEPixelFormat::ie1g);
        ASSERT_EQ(page.Width(), 13);
        for (int x = 0; x < 13; ++x) EXPECT_EQ(page.GetBit(x, 0), c.white) << x;
        EXPECT_EQ(proc.UndoCaption(), "ConvertToBWThreshold " + std::to_string(c.threshold));
    }
}

TEST(ConvertToBWThreshold, BilevelPageIsExpandedAndThresholdedAgain) {
    TIEBitmap page = randomBilevel(37, 5, 40, 7);
    const TIEBitmap original = page;
    TImageEnProc proc(&page);
    proc.ConvertToBWThreshold(128);
    // Black expands to 0 and white to 255, so a threshold of 128 brings back the same pixels.
    EXPECT_TRUE(samePixels(page, original));
    ASSERT_TRUE(proc.Undo());
    EXPECT_EQ(page, original);
    EXPECT_FALSE(proc.CanUndo());
}

TEST(ConvertToBWThreshold, GreyPageIsConvertedFirst) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(3, 1, TIEPixelFormat::ie8g));
    page.Row(0)[0] = 127;
    page.Row(0)[1] = 128;
    page.Row(0)[2] = 200;
    TImageEnProc proc(&page);
    proc.ConvertToBWThreshold(128);
    ASSERT_EQ(page.PixelFormat(), TIEPixelFormat::ie1g);
    EXPECT_EQ(artFromBilevel(page), std::vector<std::string>{"#.."});
    ASSERT_TRUE(proc.Undo());
    // One undo goes back to the grey page, so the snapshot is taken before the conversion and not
    // between the two steps.
    EXPECT_EQ(page.PixelFormat(), TIEPixelFormat::ie8g);
}

// The counter grid exactly as described: one cell larger than the page on every side.
TIEBitmap referenceIsolated(const TIEBitmap& page, int colour, int limit) {
    const int w = page.Width();
    const int h = page.Height();
    // The border of one cell lets pixels at the edge count into their neighbours without range
    // checks: at(-1, -1) is cell 0.
    std::vector<int> counters(static_cast<std::size_t>((w + 2) * (h + 2)), 0);
    const auto at = [&](int x, int y) -> int& {
        return counters[static_cast<std::size_t>((y + 1) * (w + 2) + x + 1)];
    };
    // Each pixel of the colour adds one to its own cell and the eight around it. A cell then holds
    // how many such pixels lie in the 3 x 3 square centred on it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (page.GetBit(x, y) == (colour == 1))
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) ++at(x + dx, y + dy);
    // Changes go into a copy and are decided by the finished counters, so removing one pixel
    // doesn't make its neighbour look isolated.
    TIEBitmap out = page;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y) >= 1 && at(x, y) <= limit) out.SetBit(x, y, colour == 0);
    return out;
}

TEST(RemoveIsolatedPixels, SmallShapes) {
    struct Case {
        const char* name;
        // The limit counts the pixel itself, and diagonal neighbours count too. Both pixels of a
        // diagonal pair have 2, and each pixel of the L has 3. In the plus each arm has 4 and the
        // centre 5, so a limit of 4 leaves the centre alone.
        int colour, limit;
        std::vector<std::string> before, after;
    } cases[] = {
        {"lone pixel, N 1", 0, 1, {".....", "..#..", "....."}, {".....", ".....", "....."}},
        {"touching pair stays at N 1", 0, 1, {".....", "..##.", "....."}, {".....", "..##.", "....."}},
        {"pair goes at N 2", 0, 2, {".....", ".#...", "..#..", "....."}, {".....", ".....", ".....", "....."}},
        {"L of three stays at N 2",
         0,
         2,
         {".....", ".#...", ".##..", "....."},
         {".....", ".#...", ".##..", "....."}},
        {"L of three goes at N 3",
         0,
         3,
         {".....", ".#...", ".##..", "....."},
         {".....", ".....", ".....", "....."}},
        {"corner pixel: outside is not black", 0, 1, {"#...", "....", "...#"}, {"....", "....", "...."}},
        {"plus: arms with three neighbours go at N 4, the centre stays",
         0,
         4,
         {".....", "..#..", ".###.", "..#..", "....."},
         {".....", ".....", "..#..", ".....", "....."}},
        {"white speck on black", 1, 1, {"###", "#.#", "###"}, {"###", "###", "###"}},
        {"N above 9 clears every pixel of the colour", 0, 12, {"###", "###"}, {"...", "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap page = bilevelFromArt(c.before);
        TImageEnProc proc(&page);
        proc.RemoveIsolatedPixels(c.colour, c.limit);
        EXPECT_EQ(artFromBilevel(page), c.after);
        EXPECT_EQ(proc.UndoCaption(), "RemoveIsolatedPixels");
    }
}

TEST(RemoveIsolatedPixels, MatchesCounterGridOnRandomPages) {
    // Widths around the 64-pixel words, densities from sparse specks to mostly black.
    const int widths[] = {1, 2, 7, 8, 9, 63, 64, 65, 127, 129, 200};
    unsigned seed = 1;
    for (int width : widths)
        for (int density : {5, 30, 70})
            for (int colour : {0, 1})
                for (int limit : {1, 2, 3, 5, 9}) {
                    SCOPED_TRACE(testing::Message()
                                 << width << " " << density << " " << colour << " " << limit);
                    // A new seed for each combination gives each its own page, and the same pages
                    // come up on every run.
                    TIEBitmap page = randomBilevel(width, 23, density, ++seed);
                    // Computed first, because the filter then changes the page in place.
                    const TIEBitmap expected = referenceIsolated(page, colour, limit);
                    removeIsolatedPixels(page, colour, limit);
                    ASSERT_TRUE(samePixels(page, expected));
                }
}

TEST(RemoveIsolatedPixels, ZeroLimitDoesNothingAndTakesNoSnapshot) {
    TIEBitmap page = bilevelFromArt({"...", ".#.", "..."});
    TImageEnProc proc(&page);
    proc.RemoveIsolatedPixels(0, 0);
    EXPECT_EQ(artFromBilevel(page), (std::vector<std::string>{"...", ".#.", "..."}));
    // A call that can't remove anything must not use up the undo snapshot.
    EXPECT_FALSE(proc.CanUndo());
}

TEST(RemoveIsolatedPixels, ColourPageIsConvertedToBilevelFirst) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(3, 3, TIEPixelFormat::ie24RGB));
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{255});
    // Bytes 3 to 5 of the middle row are the pixel at x = 1.
    std::fill(page.Row(1) + 3, page.Row(1) + 6, std::uint8_t{0});  // centre black
    TImageEnProc proc(&page);
    proc.RemoveIsolatedPixels(0, 1);
    ASSERT_EQ(page.PixelFormat(), TIEPixelFormat::ie1g);
    EXPECT_EQ(artFromBilevel(page), (std::vector<std::string>{"...", "...", "..."}));
    ASSERT_TRUE(proc.Undo());
    EXPECT_EQ(page.PixelFormat(), TIEPixelFormat::ie24RGB);
}

TEST(ImageProc, NewOperationReplacesSnapshotAndUndoRestoresIt) {
    TIEBitmap page = bilevelFromArt({".....", ".#...", ".##..", "....."});
    const TIEBitmap original = page;
    TImageEnProc proc(&page);
    proc.RemoveIsolatedPixels(0, 2);  // L stays
    // The state the undo has to return to: the second filter's snapshot replaces the first one's.
    const TIEBitmap afterFirst = page;
    proc.RemoveIsolatedPixels(0, 3);  // L goes
    EXPECT_EQ(proc.UndoCaption(), "RemoveIsolatedPixels");
    ASSERT_TRUE(proc.Undo());
    EXPECT_EQ(page, afterFirst);
    // There is only one level of undo, and it has been used.
    EXPECT_FALSE(proc.Undo());

    // The undo above brought the L back, so this filter has something to remove; with automatic
    // undo off it leaves no snapshot.
    TImageEnProc noUndo(&page);
    noUndo.SetAutoUndo(false);
    noUndo.RemoveIsolatedPixels(0, 3);
    EXPECT_FALSE(noUndo.CanUndo());
    EXPECT_EQ(artFromBilevel(page), (std::vector<std::string>(4, ".....")));
}

TEST(ImageProc, WithoutAutoConvertOtherFormatsAreLeftAlone) {
    TIEBitmap page = rgbPixel(0, 0, 0, 3);
    const TIEBitmap original = page;
    TImageEnProc proc(&page);
    // Without conversion the filters can't work on a 24-bit page, so they must return before
    // changing it or taking a snapshot.
    proc.SetAutoConvert(false);
    proc.RemoveIsolatedPixels(0, 1);
    proc.RemoveNoise(1, false);
    EXPECT_EQ(page, original);
    EXPECT_FALSE(proc.CanUndo());

    // No page is attached here, so the filter must return without touching one and there is
    // nothing to undo.
    TImageEnProc detached;
    detached.RemoveNoise(3, false);
    EXPECT_FALSE(detached.Undo());
}

}  // namespace
}  // namespace pagimo::ocr
