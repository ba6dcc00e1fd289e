// Skew measurement and rotation by any angle on drawn pages: lines of word-like bars
// drawn at an exact slope, blank and noise pages, grey and colour pages.
#include "ocr/skew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ocr/angle_rotation.h"
#include "formats/pixel_convert.h"
#include "ocr/image_proc.h"
#include "ocr/rotation.h"
#include "tests/ocr/bar_page.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;
using test::barPage;
using test::samePixels;

constexpr double kPi = 3.14159265358979323846;

// Writes the value into every byte, padding included, so on an ie1g page 0xFF gives all white and
// 0x00 all black with its padding bits clear. A failed allocation is reported but does not stop
// the test that called it.
TIEBitmap filled(int width, int height, TIEPixelFormat format, std::uint8_t value) {
    TIEBitmap page;
    EXPECT_TRUE(page.Allocate(width, height, format));
    std::fill(page.Pixels().begin(), page.Pixels().end(), value);
    return page;
}

// Counts by pixel coordinates, not by bytes, so the padding bits at a row's end never enter the
// total. GetBit is true for white, hence the inverted sum; it is meant for one-bit pages.
int blackPixels(const TIEBitmap& page) {
    int n = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) n += page.GetBit(x, y) ? 0 : 1;
    return n;
}

// Both signs and a level page are covered, so an estimator that mirrored the angle or returned a
// constant would fail. The confidence floor matters because a caller can tell a sure measurement
// from a lucky one by it.
TEST(Skew, DrawnLinesGiveTheirSlopeAndSign) {
    for (const double degrees : {-9.5, -4.0, -0.8, 0.0, 1.3, 6.5}) {
        SCOPED_TRACE(degrees);
        const SkewEstimate skew = findSkew(barPage(degrees));
        ASSERT_TRUE(skew.found);
        EXPECT_NEAR(skew.angle, degrees, 0.1);
        EXPECT_GT(skew.confidence, 0.8);
    }
}

// Pages without lines: a blank page, noise of several densities, a photo-like page of
// large blobs, two drawn boxes, a page with one speck.
TEST(Skew, PagesWithoutLinesAreLeftAlone) {
    std::vector<std::pair<const char*, TIEBitmap>> pages;
    pages.emplace_back("blank", filled(1200, 1600, TIEPixelFormat::ie1g, 0xFF));
    pages.emplace_back("all black", filled(1200, 1600, TIEPixelFormat::ie1g, 0x00));
    // The density is part of the seed, giving 9, 27 and 57, so each page has its own noise and is
    // the same on every run.
    for (const int percent : {2, 20, 50})
        pages.emplace_back("noise",
                           test::randomBilevel(1200, 1600, percent, 7u + static_cast<unsigned>(percent)));
    TIEBitmap blobs = filled(1200, 1600, TIEPixelFormat::ie1g, 0xFF);
    // The seed is fixed and the raw output is reduced with %, not passed through a standard
    // distribution, whose results may differ between libraries. The blobs are therefore the same
    // everywhere.
    std::mt19937 random(5);
    for (int i = 0; i < 80; ++i) {
        const int cx = static_cast<int>(random() % 1200);
        const int cy = static_cast<int>(random() % 1600);
        const int r = 20 + static_cast<int>(random() % 100);
        // The square round the disc is clamped to the page, so a blob centred near an edge is cut
        // off there. Each disc inverts what it covers: where two overlap the paper turns white
        // again, which leaves curved edges instead of one black mass.
        for (int y = std::max(0, cy - r); y < std::min(1600, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(1200, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) blobs.SetBit(x, y, !blobs.GetBit(x, y));
    }
    pages.emplace_back("photo", std::move(blobs));
    TIEBitmap boxes = filled(200, 120, TIEPixelFormat::ie1g, 0xFF);
    // The first box is 51 x 31 pixels, the second a flat bar of 91 x 6. The bar has a straight
    // level edge much like a line of text, yet two pieces are too little to call a slope.
    for (int y = 10; y <= 55; ++y)
        for (int x = 10; x <= 190; ++x)
            if ((y <= 40 && x <= 60) || (y >= 50 && x >= 100)) boxes.SetBit(x, y, false);
    pages.emplace_back("two boxes", std::move(boxes));
    TIEBitmap speck = filled(1200, 1600, TIEPixelFormat::ie1g, 0xFF);
    speck.SetBit(600, 800, false);
    pages.emplace_back("one speck", std::move(speck));
    for (auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        const SkewEstimate skew = findSkew(page);
        EXPECT_FALSE(skew.found) << skew.angle << " at confidence " << skew.confidence;
        // The copy is taken before the first call that may change the page. Both ways in, the free
        // function and the component, must then report no turn, and the component must not record
        // an undo step for work it did not do.
        const TIEBitmap before = page;
        EXPECT_EQ(straightenPage(page), std::nullopt);
        EXPECT_EQ(page, before);
        TImageEnProc proc(&page);
        EXPECT_EQ(proc.Straighten(), std::nullopt);
        EXPECT_FALSE(proc.CanUndo());
    }
}

TEST(Skew, StraighteningTurnsTheLinesLevel) {
    TIEBitmap page = barPage(3.0);
    const std::optional<double> turned = straightenPage(page);
    ASSERT_TRUE(turned.has_value());
    // The returned value is the turn applied, not the skew found, so it has the opposite sign:
    // lines at 3.0 degrees are levelled by about -3.0.
    EXPECT_NEAR(*turned, -3.0, 0.1);
    EXPECT_EQ(page.Width(), 1200);
    EXPECT_EQ(page.Height(), 1600);
    const SkewEstimate after = findSkew(page);
    ASSERT_TRUE(after.found);
    EXPECT_NEAR(after.angle, 0.0, 0.1);
    // A level page is not turned again.
    const TIEBitmap level = barPage(0.0);
    // Straightening works in place, so a copy is turned and compared with the untouched page.
    // Running it twice on a document must not keep resampling or shifting it.
    TIEBitmap copy = level;
    EXPECT_EQ(straightenPage(copy), std::nullopt);
    EXPECT_EQ(copy, level);
}

TEST(Skew, ProcessingComponentKeepsTheUnturnedPageForUndo) {
    const TIEBitmap original = barPage(-2.0);
    TIEBitmap page = original;
    // The component works through a pointer to the page, so the page must outlive it, and both the
    // turn and the undo show up in that same object.
    TImageEnProc proc(&page);
    const std::optional<double> turned = proc.Straighten();
    ASSERT_TRUE(turned.has_value());
    EXPECT_NEAR(*turned, 2.0, 0.1);
    // Without this check the comparison after Undo would also pass if Straighten had reported a
    // turn but left the pixels as they were.
    EXPECT_FALSE(samePixels(page, original));
    EXPECT_EQ(proc.UndoCaption(), "Straighten");
    ASSERT_TRUE(proc.Undo());
    EXPECT_EQ(page, original);
}

TEST(Skew, GreyAndColourPagesAreMeasuredOnTheirInk) {
    const TIEBitmap bilevel = barPage(-5.0);
    for (const TIEPixelFormat format : {TIEPixelFormat::ie8g, TIEPixelFormat::ie24RGB}) {
        const SkewEstimate skew = findSkew(formats::ConvertedCopy(bilevel, format));
        ASSERT_TRUE(skew.found);
        EXPECT_NEAR(skew.angle, -5.0, 0.1);
    }
}

// Specks 8 pixels apart on a grid, present at random: no two touch, before or after.
TIEBitmap scatteredSpecks(int width, int height) {
    TIEBitmap page = filled(width, height, TIEPixelFormat::ie1g, 0xFF);
    std::mt19937 random(11);
    for (int y = 3; y < height; y += 8)
        for (int x = 3; x < width; x += 8)
            if (random() % 2 == 0) page.SetBit(x, y, false);
    return page;
}

TEST(AngleRotation, BilevelPixelsAreMovedNotResampled) {
    const TIEBitmap specks = scatteredSpecks(301, 207);
    const TIEBitmap dense = test::randomBilevel(301, 207, 30, 11);
    for (const double degrees : {0.4, -3.0, 10.0, 44.0, -60.0, 135.0}) {
        SCOPED_TRACE(degrees);
        // The whole-image size makes room for the turned corners, so no speck can fall outside and
        // the count must match exactly. With the page's own size, checked further down, specks may
        // be cut off and the count can only stay or drop.
        const TIEBitmap whole = rotateByAngle(specks, degrees, RotatedSize::WholeImage);
        ASSERT_EQ(whole.PixelFormat(), TIEPixelFormat::ie1g);
        EXPECT_EQ(blackPixels(whole), blackPixels(specks)) << "every black pixel kept, none added";
        const double r = degrees * kPi / 180;
        // The box round a turned rectangle: at 10 degrees the width is 301 x 0.985 + 207 x 0.174,
        // about 332, and the height about 256. The absolute values are needed past 90 degrees,
        // where the cosine is negative, as at 135.
        EXPECT_NEAR(whole.Width(), 301 * std::abs(std::cos(r)) + 207 * std::abs(std::sin(r)), 1.0);
        EXPECT_NEAR(whole.Height(), 301 * std::abs(std::sin(r)) + 207 * std::abs(std::cos(r)), 1.0);
        // Touching pixels may gain a joining pixel, never lose one.
        EXPECT_GE(blackPixels(rotateByAngle(dense, degrees, RotatedSize::WholeImage)), blackPixels(dense));
        const TIEBitmap kept = rotateByAngle(specks, degrees);
        EXPECT_EQ(kept.Width(), 301);
        EXPECT_EQ(kept.Height(), 207);
        EXPECT_LE(blackPixels(kept), blackPixels(specks));
    }
}

TEST(AngleRotation, PaddingBitsOfTheResultAreZero) {
    const TIEBitmap turned = rotateByAngle(filled(77, 50, TIEPixelFormat::ie1g, 0x00), 5.0);
    // A row of 77 pixels fills nine bytes with 72 of them and puts the last five in the high bits
    // of byte 9, leaving its low three bits as padding. White is a set bit, so white turned in at
    // the corners could spill into them.
    for (int y = 0; y < turned.Height(); ++y) EXPECT_EQ(turned.Row(y)[9] & 0x07, 0) << y;
}

TEST(AngleRotation, QuarterTurnsAndZeroAreExact) {
    const TIEBitmap page = test::randomBilevel(123, 45, 50, 3);
    EXPECT_TRUE(samePixels(rotateByAngle(page, 0.0), page));
    // A quarter turn swaps the sides, 123 x 45 becoming 45 x 123, so it needs the whole-image size
    // to lose nothing. The half turn and the two full turns keep the sides and can use the
    // default.
    EXPECT_TRUE(samePixels(rotateByAngle(page, 90.0, RotatedSize::WholeImage), rotateQuarterTurns(page, 1)));
    EXPECT_TRUE(samePixels(rotateByAngle(page, -180.0), rotateQuarterTurns(page, 2)));
    EXPECT_TRUE(samePixels(rotateByAngle(page, 720.0), page));
}

// A point left of the middle goes down when the page turns counter-clockwise.
TEST(AngleRotation, PositiveAnglesTurnCounterClockwise) {
    // The odd size puts a pixel exactly in the middle, at 100, 100. The dot starts 80 to its left,
    // and 30 degrees should bring it near x = 30.7, y = 140, since y grows downwards.
    TIEBitmap page = filled(201, 201, TIEPixelFormat::ie1g, 0xFF);
    page.SetBit(100 - 80, 100, false);
    const TIEBitmap turned = rotateByAngle(page, 30.0);
    ASSERT_EQ(blackPixels(turned), 1);
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x)
            if (!turned.GetBit(x, y)) {
                EXPECT_NEAR(x, 100 - 80 * std::cos(kPi / 6), 1.5);
                EXPECT_NEAR(y, 100 + 80 * std::sin(kPi / 6), 1.5);
            }
}

// Whether every byte of pixel (x, y) is `value`; an ie1g pixel is white for 0xFF.
bool pixelIs(const TIEBitmap& page, int x, int y, std::uint8_t value) {
    // One-bit pixels have no byte of their own, so they are compared as white or not white. Wider
    // formats compare each byte of the pixel.
    if (page.PixelFormat() == TIEPixelFormat::ie1g) return page.GetBit(x, y) == (value == 0xFF);
    const auto n = static_cast<std::size_t>(page.BitsPerPixel() / 8);
    const std::uint8_t* p = page.Row(y) + static_cast<std::size_t>(x) * n;
    return std::all_of(p, p + n, [value](std::uint8_t b) { return b == value; });
}

TEST(AngleRotation, CornersTurnedInAreWhite) {
    struct Case {
        TIEPixelFormat format;
        std::uint8_t ink;    // every byte of a fully inked pixel
        std::uint8_t paper;  // every byte of white
    };
    // CMYK stores amounts of ink, so its white is 0 and the values swap. A corner fill of 255 for
    // all formats would pass the others and come out black there.
    for (const Case c : {Case{TIEPixelFormat::ie1g, 0x00, 0xFF}, Case{TIEPixelFormat::ie8g, 0, 255},
                         Case{TIEPixelFormat::ie24RGB, 0, 255}, Case{TIEPixelFormat::ie32RGB, 0, 255},
                         Case{TIEPixelFormat::ieCMYK, 255, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const TIEBitmap turned = rotateByAngle(filled(400, 300, c.format, c.ink), 8.0);
        ASSERT_EQ(turned.PixelFormat(), c.format);
        EXPECT_TRUE(pixelIs(turned, 0, 0, c.paper)) << "top-left corner";
        EXPECT_TRUE(pixelIs(turned, 399, 299, c.paper)) << "bottom-right corner";
        EXPECT_TRUE(pixelIs(turned, 200, 150, c.ink)) << "middle";
    }
}

TEST(AngleRotation, GreyEdgesAreSampledBetweenTheirSides) {
    // A vertical edge, black left, white right: turned, the edge pixels fall between.
    TIEBitmap page = filled(200, 200, TIEPixelFormat::ie8g, 255);
    for (int y = 0; y < 200; ++y) std::fill(page.Row(y), page.Row(y) + 100, 0);
    const TIEBitmap turned = rotateByAngle(page, 2.0);
    int between = 0;
    for (int y = 10; y < 190; ++y) {
        // At 2 degrees the edge drifts about 90 x tan 2, or 3 pixels, from column 100 at the
        // outermost rows tested. Columns 90 and 110 therefore stay clear of it and keep their full
        // black and white.
        EXPECT_LT(turned.Row(y)[90], 5) << y;
        EXPECT_GT(turned.Row(y)[110], 250) << y;
        for (int x = 90; x < 110; ++x) {
            const int v = turned.Row(y)[x];
            between += v > 20 && v < 235 ? 1 : 0;
        }
    }
    EXPECT_GE(between, 100) << "the edge is sampled, not stepped";
}

TEST(AngleRotation, OtherFormatsComeBackInTheirOwn) {
    TIEBitmap grey16;
    ASSERT_TRUE(grey16.Allocate(64, 48, TIEPixelFormat::ie16g));
    EXPECT_EQ(rotateByAngle(grey16, 3.0).PixelFormat(), TIEPixelFormat::ie16g);
    TIEBitmap palette;
    ASSERT_TRUE(palette.Allocate(64, 48, TIEPixelFormat::ie8p));
    // Palette indexes cannot be averaged, as the value between two indexes may be an unrelated
    // colour, so a palette page comes back as 24-bit colour, while 16-bit grey keeps its format.
    EXPECT_EQ(rotateByAngle(palette, 3.0).PixelFormat(), TIEPixelFormat::ie24RGB);
}

// Slivers and pages past the measured size: measured or refused, turned, never read or
// written out of bounds (the sanitizer build watches).
TEST(Skew, OddSizesAreHandled) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5000}, {5000, 1}, {33, 7}, {65536, 40}, {70000, 8}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const TIEBitmap page = test::randomBilevel(width, height, 40, 5);
        const SkewEstimate skew = findSkew(page);
        // A side of 65536 is still accepted for measuring, with either answer allowed on noise;
        // 70000 must be refused. Rotation has no such limit here and keeps the size of every page
        // in the list.
        if (width > 65536) {
            EXPECT_FALSE(skew.found);
        }
        const TIEBitmap turned = rotateByAngle(page, 3.0);
        EXPECT_EQ(turned.Width(), width);
        EXPECT_EQ(turned.Height(), height);
    }
}

TEST(AngleRotation, BadAnglesAndEmptyPagesGiveNothing) {
    const TIEBitmap page = filled(10, 10, TIEPixelFormat::ie8g, 0);
    // An angle that is not finite, or a page without pixels, yields an empty bitmap and not a copy
    // of the input, so callers can test the result with Empty().
    EXPECT_TRUE(rotateByAngle(page, std::nan("")).Empty());
    EXPECT_TRUE(rotateByAngle(page, INFINITY).Empty());
    EXPECT_TRUE(rotateByAngle(TIEBitmap{}, 3.0).Empty());
    EXPECT_FALSE(findSkew(TIEBitmap{}).found);
}

}  // namespace
}  // namespace pagimo::ocr
