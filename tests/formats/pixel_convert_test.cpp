/*
 * Checks the conversions between bitmap pixel formats by building small pages from literal
 * colours, converting them, and comparing the resulting bytes or bits with values worked out by
 * hand. rgbPage and greyPage turn nested vectors into bitmaps, while rgbAt and bitsOf read results
 * back in a form that prints well on failure. asPalette stores a colour page a second way, so one
 * expectation can cover both storage forms. The tests share no bitmaps and can run in any order.
 * One quantiser test also runs ImageMagick's convert through the shell and uses its output as the
 * yardstick.
 */
#include "formats/pixel_convert.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace pagimo::formats {
namespace {

namespace fs = std::filesystem;

using F = TIEPixelFormat;

// Channels are ints rather than bytes so that differences can go negative and test failures print
// numbers. The defaulted equality lets asPalette search for a colour and EXPECT_EQ compare pixels.
struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Builds an ie24RGB page whose height is the number of rows. A row may hold fewer colours than the
// width, and its remaining pixels then keep what Allocate left there; a row must not hold more,
// because nothing checks x against the width.
TIEBitmap rgbPage(int width, const std::vector<std::vector<Rgb>>& rows) {
    TIEBitmap b;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. A
    // failed allocation marks the test as failed but does not stop the helper.
    EXPECT_TRUE(b.Allocate(width, static_cast<int>(rows.size()), F::ie24RGB));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            // Pixels are three bytes in the order blue, green, red, so {10, 20, 30} is stored as
            // 30, 20, 10. rgbAt undoes the same swap.
            std::uint8_t* p = b.Row(static_cast<int>(y)) + 3 * x;
            p[0] = static_cast<std::uint8_t>(rows[y][x].blue);
            p[1] = static_cast<std::uint8_t>(rows[y][x].green);
            p[2] = static_cast<std::uint8_t>(rows[y][x].red);
        }
    return b;
}

// Same contract as rgbPage, with one byte per pixel. Values must lie in 0 to 255, because the cast
// wraps others: 256 would become 0.
TIEBitmap greyPage(int width, const std::vector<std::vector<int>>& rows) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(width, static_cast<int>(rows.size()), F::ie8g));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            b.Row(static_cast<int>(y))[x] = static_cast<std::uint8_t>(rows[y][x]);
    return b;
}

// Valid for ie24RGB pages, as the offset assumes three bytes per pixel and neither the format nor
// the coordinates are checked.
Rgb rgbAt(const TIEBitmap& b, int x, int y) {
    const std::uint8_t* p = b.Row(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

// The same picture stored as ie8p: one palette entry per distinct colour.
TIEBitmap asPalette(const TIEBitmap& rgb) {
    // Indices follow the order in which colours first appear from the top left: A, B, A becomes 0,
    // 1, 0. The source must be ie24RGB with at most 256 distinct colours, since the index is cut
    // to one byte.
    TIEBitmap p;
    EXPECT_TRUE(p.Allocate(rgb.Width(), rgb.Height(), F::ie8p));
    std::vector<Rgb> colors;
    for (int y = 0; y < rgb.Height(); ++y)
        for (int x = 0; x < rgb.Width(); ++x) {
            const Rgb c = rgbAt(rgb, x, y);
            std::size_t i = 0;
            while (i < colors.size() && !(colors[i] == c)) ++i;
            if (i == colors.size()) colors.push_back(c);
            p.Row(y)[x] = static_cast<std::uint8_t>(i);
            // Rewritten for repeated colours too, which is harmless because the entry at i already
            // holds the same colour.
            p.Palette()[i] = {static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green),
                              static_cast<std::uint8_t>(c.red)};
        }
    return p;
}

// Gives one character per pixel, '1' for a set bit, which is white in ie1g, with '|' between rows.
// A 2x2 page with a black top-left corner reads "01|11".
std::string bitsOf(const TIEBitmap& b) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        if (y > 0) s += '|';
        for (int x = 0; x < b.Width(); ++x) s += b.GetBit(x, y) ? '1' : '0';
    }
    return s;
}

TEST(PixelConvert, LuminanceOfPrimaries) {
    // The primaries add up to 53 + 181 + 20 = 254 while white gives 255, so the fraction has to be
    // dropped once after summing, not per channel. The values fit weights of 0.21, 0.71 and 0.08:
    // for (100, 150, 200) that is 21 + 106.5 + 16 = 143.5, cut to 143.
    const TIEBitmap page = rgbPage(
        6, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {1, 1, 1}, {100, 150, 200}}});
    const int expected[] = {53, 181, 20, 255, 1, 143};
    for (const TIEBitmap& source : {page, asPalette(page)}) {
        SCOPED_TRACE(static_cast<int>(source.PixelFormat()));
        const TIEBitmap grey = ConvertedCopy(source, F::ie8g);
        ASSERT_EQ(grey.PixelFormat(), F::ie8g);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(grey.Row(0)[x], expected[x]) << x;
    }
}

TEST(PixelConvert, FromBilevel) {
    TIEBitmap bits;
    // Ten pixels need a second byte in each row, so a conversion that mishandles the partly filled
    // last byte shows up here.
    ASSERT_TRUE(bits.Allocate(10, 2, F::ie1g));
    const std::string pattern = "1011000011|0100111101";
    // Row y starts at character y * 11, because the separator takes the place after the ten
    // pixels: pixel (0, 1) is character 11.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) bits.SetBit(x, y, pattern[static_cast<std::size_t>(y * 11 + x)] == '1');

    const TIEBitmap grey = ConvertedCopy(bits, F::ie8g);
    const TIEBitmap palette = ConvertedCopy(bits, F::ie8p);
    const TIEBitmap rgb = ConvertedCopy(bits, F::ie24RGB);
    ASSERT_EQ(palette.PixelFormat(), F::ie8p);
    EXPECT_EQ(palette.Palette()[0], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(palette.Palette()[1], (PaletteEntry{255, 255, 255}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool white = bits.GetBit(x, y);
            EXPECT_EQ(grey.Row(y)[x], white ? 255 : 0);
            EXPECT_EQ(palette.Row(y)[x], white ? 1 : 0);
            const int v = white ? 255 : 0;
            EXPECT_EQ(rgbAt(rgb, x, y), (Rgb{v, v, v}));
        }
    // Returning to one bit goes through the mean threshold. The rows hold 5 and 6 white pixels, so
    // their means are 127 and 153 and the threshold is 140, which separates 0 from 255 and
    // restores the pattern.
    EXPECT_EQ(bitsOf(ConvertedCopy(grey, F::ie1g)), pattern);
}

TEST(PixelConvert, GreyAndPaletteToRgb) {
    const TIEBitmap grey = greyPage(3, {{0, 77, 255}});
    const TIEBitmap rgb = ConvertedCopy(grey, F::ie24RGB);
    EXPECT_EQ(rgbAt(rgb, 1, 0), (Rgb{77, 77, 77}));
    // The repeated colour shares one palette entry, so expanding the indices has to give both
    // pixels the same colour again.
    const TIEBitmap page = rgbPage(3, {{{10, 20, 30}, {200, 0, 7}, {10, 20, 30}}});
    EXPECT_EQ(ConvertedCopy(asPalette(page), F::ie24RGB), page);
}

// Hand-computed pages: each row is (width, rows of colours, expected bits).
TEST(BilevelConversion, MeanColourThreshold) {
    // The expected bits use the bitsOf notation, where '1' is white.
    struct Case {
        const char* name;
        TIEBitmap page;
        std::string bits;
    };
    const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0};
    // The two greys sit on either side of the threshold of 115 in the fourth page type below: a
    // pixel equal to the threshold becomes white and one a single level darker becomes black.
    const Rgb grey115{115, 115, 115}, grey114{114, 114, 114}, tint{90, 30, 200};
    const Case cases[] = {
        // Every pixel equals the mean, so every pixel is white.
        {"uniform white", rgbPage(3, {{white, white, white}}), "111"},
        {"uniform black", rgbPage(3, {{black, black, black}, {black, black, black}}), "111|111"},
        {"uniform tint", rgbPage(9, {std::vector<Rgb>(9, tint)}), "111111111"},
        // Half black, half white: means 127, threshold 127.
        {"half and half", rgbPage(4, {{black, white, black, white}, {white, white, black, black}}),
         "0101|1100"},
        // Means r = g = 121, b = 57: threshold 115; red L 53, green L 181.
        {"threshold is L of the means", rgbPage(4, {{red, green, grey115, grey114}}), "0110"},
        // Row means 1 and 2 (integer), page mean 1; a page-wide mean would give 2.
        {"row means are truncated first", rgbPage(2, {{{1, 1, 1}, {2, 2, 2}}, {{2, 2, 2}, {3, 3, 3}}}),
         "11|11"},
    };
    // Every page is thresholded as 24-bit colour and as a palette image, and both must give the
    // same bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(BilevelConversion(c.page)), c.bits);
        EXPECT_EQ(bitsOf(BilevelConversion(asPalette(c.page))), c.bits);
        // Neutral pages must also agree when reduced to grey first. Coloured pages are left out
        // because averaging luminances that are already truncated need not equal the luminance of
        // the averaged channels.
        if (IsGreyOnly(c.page)) {
            EXPECT_EQ(bitsOf(BilevelConversion(ConvertedCopy(c.page, F::ie8g))), c.bits);
        }
    }
}

TEST(BilevelConversion, PacksWideRowsAndLeavesPaddingZero) {
    // 21 pixels: two full bytes and five bits; dark pixels at 0, 9, 17 and 20.
    std::vector<int> row(21, 200);
    // The mean is (17 * 200 + 4 * 10) / 21 = 163, so 200 becomes white and 10 black.
    for (const int x : {0, 9, 17, 20}) row[static_cast<std::size_t>(x)] = 10;
    TIEBitmap bits = greyPage(21, {row});
    ASSERT_TRUE(ConvertPixelFormat(bits, F::ie1g));
    // 21 bits fit in three bytes, but rows are padded to four. This has to hold before the memcmp,
    // which reads four bytes.
    ASSERT_EQ(bits.RowLength(), 4u);
    // The first pixel is the highest bit: a dark pixel 0 gives 0x7F and a dark pixel 9 gives 0xBF.
    // Pixels 16 to 20 read 10110, followed by three zero filler bits, which makes 0xB0.
    const std::uint8_t expected[] = {0x7F, 0xBF, 0xB0, 0x00};
    EXPECT_EQ(std::memcmp(bits.Row(0), expected, 4), 0);
}

TEST(BilevelConversion, BilevelSourceIsCopied) {
    TIEBitmap bits;
    ASSERT_TRUE(bits.Allocate(5, 1, F::ie1g));
    bits.SetBit(3, 0, true);
    EXPECT_EQ(BilevelConversion(bits), bits);
    // An empty bitmap has no mean to compute; the result is an empty bitmap too.
    EXPECT_TRUE(BilevelConversion(TIEBitmap{}).Empty());
}

TEST(IsGreyOnly, Cases) {
    struct Case {
        const char* name;
        TIEBitmap page;
        bool grey;
    };
    TIEBitmap greyPalette = asPalette(rgbPage(2, {{{9, 9, 9}, {200, 200, 200}}}));
    TIEBitmap unusedColour = greyPalette;
    // The order is blue, green, red, so this entry has a red of 1. No pixel uses it, yet the
    // expected answer is false: a palette image is judged by its whole palette, not by the colours
    // that appear.
    unusedColour.Palette()[255] = {0, 0, 1};
    TIEBitmap filler = rgbPage(1, {{{5, 5, 5}}});
    filler.Row(0)[3] = 99;  // row padding is not a pixel
    TIEBitmap wide;
    EXPECT_TRUE(wide.Allocate(2, 1, F::ieRGB48));
    // The second pixel, 7, 7, 8, differs by one step of 16 bits, and its samples would all be 0
    // once scaled to 8 bits. It counts as coloured only if the full samples are compared.
    const std::uint16_t samples[] = {300, 300, 300, 7, 7, 8};
    std::memcpy(wide.Row(0), samples, sizeof samples);
    TIEBitmap wideGrey = wide;
    // Copies the first pixel's three samples over the second one, six bytes further on, leaving a
    // page of 300s.
    std::memcpy(wideGrey.Row(0) + 6, samples, 6);
    TIEBitmap cmyk;
    EXPECT_TRUE(cmyk.Allocate(1, 1, F::ieCMYK));
    // Full cyan ink, yet the expected answer is true. For ieCMYK a true result therefore does not
    // mean that the pixels are neutral.
    cmyk.Row(0)[0] = 255;
    const Case cases[] = {
        {"neutral greys", rgbPage(3, {{{0, 0, 0}, {128, 128, 128}}, {{255, 255, 255}}}), true},
        {"one coloured pixel", rgbPage(3, {{{0, 0, 0}, {128, 128, 128}}, {{255, 255, 254}}}), false},
        {"filler bytes ignored", filler, true},
        {"grey palette", greyPalette, true},
        {"unused coloured palette entry", unusedColour, false},
        {"48-bit coloured", wide, false},
        {"48-bit grey", wideGrey, true},
        {"grey format", greyPage(1, {{4}}), true},
        {"other format", cmyk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsGreyOnly(c.page), c.grey);
    }
}

TEST(ColorQuantizer, KeepsUpTo256ColoursExactly) {
    std::vector<Rgb> row;
    // The red value differs for each i, which guarantees 256 distinct colours, exactly as many as
    // a palette holds. The round trip must then lose nothing.
    for (int i = 0; i < 256; ++i) row.push_back({i, (i * 7) % 256, 255 - i});
    const TIEBitmap page = rgbPage(256, {row, row});
    const TIEBitmap palette = ConvertedCopy(page, F::ie8p);
    ASSERT_EQ(palette.PixelFormat(), F::ie8p);
    EXPECT_EQ(ConvertedCopy(palette, F::ie24RGB), page);
}

// Summed channel error per pixel between two pages of the same size: mean and worst.
std::pair<double, int> colourError(const TIEBitmap& a, const TIEBitmap& b) {
    // Both pages must be ie24RGB; b is read with a's dimensions, and a needs at least one pixel
    // because the mean divides by the pixel count.
    double total = 0;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const Rgb p = rgbAt(a, x, y), q = rgbAt(b, x, y);
            // (10, 20, 30) against (12, 19, 30) gives 2 + 1 + 0 = 3.
            const int d = std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
            total += d;
            worst = std::max(worst, d);
        }
    return {total / (a.Width() * a.Height()), worst};
}

// The page quantised by ImageMagick to 256 colours without dithering, as a reference.
TIEBitmap imageMagickQuantised(const TIEBitmap& page) {
    // The folder object has to stay alive until the result has been read, and dir refers to the
    // path it holds.
    const pagimo::test::TempFolder folder("pagimo-quant");
    const fs::path& dir = folder.path();
    {
        // The inner block closes the stream, which flushes the file before convert opens it.
        std::ofstream out(dir / "in.ppm", std::ios::binary);
        out << "P6\n" << page.Width() << " " << page.Height() << "\n255\n";
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x) {
                const Rgb c = rgbAt(page, x, y);
                out << static_cast<char>(c.red) << static_cast<char>(c.green) << static_cast<char>(c.blue);
            }
    }
    // Dithering is off because it trades accuracy in single pixels for a better average over an
    // area, which would distort a comparison made pixel by pixel.
    const std::string command = "/usr/bin/convert '" + (dir / "in.ppm").string() +
                                "' -dither None -colors 256 '" + (dir / "out.ppm").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "out.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Extraction with >> stops in front of the single whitespace byte after the maximum value. It
    // must be skipped, or each sample would be read one byte early.
    in.get();
    EXPECT_EQ(magic, "P6");
    std::vector<std::vector<Rgb>> rows(static_cast<std::size_t>(height));
    for (auto& row : rows)
        for (int x = 0; x < width; ++x) {
            // Declarators in one declaration are evaluated from left to right, so the bytes arrive
            // as red, green, blue. Calling get() three times as function arguments would not
            // guarantee that order.
            const int r = in.get(), g = in.get(), b = in.get();
            row.push_back({r, g, b});
        }
    return rgbPage(width, rows);
}

TEST(ColorQuantizer, ManyColoursStayClose) {
    // A smooth two-way gradient with 64 x 64 distinct colours.
    std::vector<std::vector<Rgb>> rows;
    for (int y = 0; y < 64; ++y) {
        std::vector<Rgb> row;
        // Red and green alone identify the position, so all 4096 colours differ, sixteen times
        // what a palette can hold. Blue stays between 66 and 255, so nothing wraps.
        for (int x = 0; x < 64; ++x) row.push_back({x * 4, y * 4, 255 - 2 * x - y});
        rows.push_back(row);
    }
    const TIEBitmap page = rgbPage(64, rows);
    const TIEBitmap palette = ConvertedCopy(page, F::ie8p);
    ASSERT_EQ(palette.PixelFormat(), F::ie8p);
    const auto [mean, worst] = colourError(page, ConvertedCopy(palette, F::ie24RGB));
    const auto [referenceMean, referenceWorst] = colourError(page, imageMagickQuantised(page));
    // The limits are relative to the reference, not absolute: a mean up to one tenth higher
    // passes, and a worst pixel up to 10 summed levels higher, for example 30 against 20.
    EXPECT_LE(mean, referenceMean * 1.1);
    EXPECT_LE(worst, referenceWorst + 10);
}

TEST(PixelConvert, WideFormatsFromKnownValues) {
    struct Case {
        const char* name;
        F format;
        // The length must match the format's pixel size, since the whole vector is copied into a
        // 1x1 bitmap.
        std::vector<std::uint8_t> pixel;  // one pixel's bytes
        Rgb rgb;
    };
    const auto u16 = [](std::uint16_t r, std::uint16_t g, std::uint16_t b) {
        std::vector<std::uint8_t> v(6);
        const std::uint16_t s[] = {r, g, b};
        std::memcpy(v.data(), s, 6);
        return v;
    };
    const auto f32 = [](float f) {
        std::vector<std::uint8_t> v(4);
        std::memcpy(v.data(), &f, 4);
        return v;
    };
    const auto grey16 = [](std::uint16_t g) {
        std::vector<std::uint8_t> v(2);
        std::memcpy(v.data(), &g, 2);
        return v;
    };
    // For ink, each channel is (255 - ink) * (255 - black) / 255: half cyan with half black gives
    // 127 * 127 / 255 = 63 for red and 127 for the others. Lab stores L* times 2.55 and a* and b*
    // as signed bytes, so L* 53.24 becomes 136. Floats outside 0 to 1 are clamped, and NaN has to
    // come out black.
    const Case cases[] = {
        {"16-bit grey", F::ie16g, grey16(0x8000), {128, 128, 128}},
        {"16-bit white", F::ie16g, grey16(0xFFFF), {255, 255, 255}},
        {"48-bit", F::ieRGB48, u16(0xFFFF, 0x0101, 0x7F00), {255, 1, 127}},
        {"float half", F::ie32f, f32(0.5f), {128, 128, 128}},
        {"float above one", F::ie32f, f32(2.0f), {255, 255, 255}},
        {"float negative", F::ie32f, f32(-1.0f), {0, 0, 0}},
        {"float NaN", F::ie32f, f32(std::numeric_limits<float>::quiet_NaN()), {0, 0, 0}},
        {"no ink", F::ieCMYK, {0, 0, 0, 0}, {255, 255, 255}},
        {"full black ink", F::ieCMYK, {0, 0, 0, 255}, {0, 0, 0}},
        {"cyan", F::ieCMYK, {255, 0, 0, 0}, {0, 255, 255}},
        {"half cyan, half black", F::ieCMYK, {128, 0, 0, 128}, {63, 127, 127}},
        {"bgra", F::ie32RGB, {1, 2, 3, 4}, {3, 2, 1}},
        {"Lab white", F::ieCIELab, {255, 0, 0}, {255, 255, 255}},
        {"Lab black", F::ieCIELab, {0, 0, 0}, {0, 0, 0}},
        // sRGB red is L* 53.24 a* 80.09 b* 67.20. Green, L* 87.73 a* -86.18 b* 83.18, is
        // moved to (7, 255, 4) by the rounding of the 8-bit encoding.
        {"Lab red", F::ieCIELab, {136, 80, 67}, {255, 0, 0}},
        {"Lab green", F::ieCIELab, {224, static_cast<std::uint8_t>(-86), 83}, {7, 255, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap b;
        ASSERT_TRUE(b.Allocate(1, 1, c.format));
        std::memcpy(b.Row(0), c.pixel.data(), c.pixel.size());
        const TIEBitmap rgb = ConvertedCopy(b, F::ie24RGB);
        ASSERT_EQ(rgb.PixelFormat(), F::ie24RGB);
        const Rgb got = rgbAt(rgb, 0, 0);
        // Lab passes through rounded 8-bit values and a nonlinear formula, so it alone gets
        // leeway; the other formats must match exactly.
        const int tolerance = c.format == F::ieCIELab ? 2 : 0;
        EXPECT_NEAR(got.red, c.rgb.red, tolerance);
        EXPECT_NEAR(got.green, c.rgb.green, tolerance);
        EXPECT_NEAR(got.blue, c.rgb.blue, tolerance);
    }
}

TEST(PixelConvert, RgbToLabMatchesReference) {
    const TIEBitmap lab = ConvertedCopy(rgbPage(3, {{{255, 0, 0}, {0, 0, 255}, {255, 255, 255}}}), F::ieCIELab);
    ASSERT_EQ(lab.PixelFormat(), F::ieCIELab);
    // L* 53.24 a* 80.09 b* 67.20; L* 32.30 a* 79.19 b* -107.86; L* 100.
    const int expected[3][3] = {{136, 80, 67}, {82, 79, -108}, {255, 0, 0}};
    for (int x = 0; x < 3; ++x) {
        const std::uint8_t* p = lab.Row(0) + 3 * x;
        EXPECT_NEAR(p[0], expected[x][0], 1) << x;
        // a* and b* are signed: without the cast, the -108 expected for blue would read as 148.
        EXPECT_NEAR(static_cast<std::int8_t>(p[1]), expected[x][1], 1) << x;
        EXPECT_NEAR(static_cast<std::int8_t>(p[2]), expected[x][2], 1) << x;
    }
}

TEST(PixelConvert, RoundTripsThroughRgb) {
    std::vector<std::vector<Rgb>> rows;
    for (int y = 0; y < 16; ++y) {
        std::vector<Rgb> row;
        // Red and green step through most of their range while blue wraps, mixing dark, light and
        // saturated colours: x = 10, y = 8 gives (170, 128, 400 % 256 = 144).
        for (int x = 0; x < 15; ++x) row.push_back({x * 17, y * 16, (x * y * 5) % 256});
        rows.push_back(row);
    }
    const TIEBitmap page = rgbPage(15, rows);
    // 8-bit L*a*b* steps 0.39 in L* and 1 in a* and b*: dark colours move up to 9 levels.
    struct Case {
        F format;
        int tolerance;
    };
    const Case cases[] = {{F::ieRGB48, 0}, {F::ie32RGB, 0}, {F::ieCMYK, 1}, {F::ieCIELab, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Each format starts from a fresh copy, because the conversion works in place and its
        // rounding would otherwise add up from case to case.
        TIEBitmap b = page;
        ASSERT_TRUE(ConvertPixelFormat(b, c.format));
        EXPECT_EQ(b.PixelFormat(), c.format);
        ASSERT_TRUE(ConvertPixelFormat(b, F::ie24RGB));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 15; ++x) {
                const Rgb a = rgbAt(page, x, y), r = rgbAt(b, x, y);
                ASSERT_NEAR(r.red, a.red, c.tolerance) << x << "," << y;
                ASSERT_NEAR(r.green, a.green, c.tolerance) << x << "," << y;
                ASSERT_NEAR(r.blue, a.blue, c.tolerance) << x << "," << y;
            }
    }
}

TEST(PixelConvert, GreyFormatsAgree) {
    TIEBitmap grey = greyPage(256, {std::vector<int>(256, 0)});
    // Covers all 256 grey levels, so a rounding slip at any single level breaks the equality after
    // the round trip.
    for (int x = 0; x < 256; ++x) grey.Row(0)[x] = static_cast<std::uint8_t>(x);
    for (const F wide : {F::ie16g, F::ie32f}) {
        SCOPED_TRACE(static_cast<int>(wide));
        const TIEBitmap w = ConvertedCopy(grey, wide);
        ASSERT_EQ(w.PixelFormat(), wide);
        EXPECT_EQ(ConvertedCopy(w, F::ie8g), grey);
    }
    // Luminance, not one channel, when colour becomes 16-bit grey.
    const TIEBitmap g16 = ConvertedCopy(rgbPage(1, {{{0, 255, 0}}}), F::ie16g);
    std::uint16_t v = 0;
    std::memcpy(&v, g16.Row(0), 2);
    // Multiplying by 257 stretches 8 bits to the full 16-bit range, as 255 * 257 = 65535. The
    // green luminance of 181 becomes 46517.
    EXPECT_EQ(v, 181 * 257);
}

TEST(PixelConvert, IndirectPairsGoThroughRgb) {
    TIEBitmap cmyk;
    ASSERT_TRUE(cmyk.Allocate(2, 1, F::ieCMYK));
    // Counts on Allocate having zeroed the other ink bytes, which makes the first pixel paper
    // white.
    cmyk.Row(0)[4] = 255;  // second pixel: full cyan
    const TIEBitmap grey = ConvertedCopy(cmyk, F::ie8g);
    ASSERT_EQ(grey.PixelFormat(), F::ie8g);
    EXPECT_EQ(grey.Row(0)[0], 255);
    EXPECT_EQ(grey.Row(0)[1], Luminance(0, 255, 255));
    // The mean colour is (127, 255, 255), whose luminance lies above that of cyan and below 255:
    // white stays 1 and cyan becomes 0.
    EXPECT_EQ(bitsOf(ConvertedCopy(cmyk, F::ie1g)), "10");

    const TIEBitmap page = greyPage(3, {{0, 100, 255}});
    const TIEBitmap palette = ConvertedCopy(page, F::ie8p);
    ASSERT_EQ(palette.PixelFormat(), F::ie8p);
    // As unused entries count as well, the conversion must leave the whole palette neutral, not
    // just the three entries in use.
    EXPECT_TRUE(IsGreyOnly(palette));
    EXPECT_EQ(ConvertedCopy(palette, F::ie8g), page);
}

TEST(PixelConvert, FailureLeavesBitmapUnchanged) {
    TIEBitmap same = greyPage(2, {{1, 2}});
    const TIEBitmap before = same;
    // Asking for the format the bitmap already has succeeds and changes nothing.
    EXPECT_TRUE(ConvertPixelFormat(same, F::ie8g));
    EXPECT_EQ(same, before);
    EXPECT_FALSE(ConvertPixelFormat(same, F::None));
    EXPECT_EQ(same, before);
    TIEBitmap empty;
    EXPECT_FALSE(ConvertPixelFormat(empty, F::ie8g));
    // ConvertedCopy has no status to return, so an empty result is how it reports failure.
    EXPECT_TRUE(ConvertedCopy(empty, F::ie24RGB).Empty());

    // 50 MB as 1 bit per pixel, but 1.2 GB as 24-bit: over the bitmap limit.
    TIEBitmap huge;
    ASSERT_TRUE(huge.Allocate(20000, 20000, F::ie1g));
    // A marker pixel: if the source were released before the larger allocation was known to
    // succeed, this bit would be lost.
    huge.SetBit(7, 9, true);
    for (const F target : {F::ie24RGB, F::ieRGB48, F::ie32f}) {
        SCOPED_TRACE(static_cast<int>(target));
        EXPECT_FALSE(ConvertPixelFormat(huge, target));
        EXPECT_EQ(huge.PixelFormat(), F::ie1g);
        EXPECT_EQ(huge.Width(), 20000);
        EXPECT_TRUE(huge.GetBit(7, 9));
    }
}

}  // namespace
}  // namespace pagimo::formats
