/*
 * Encodes small synthetic bitmaps to JPEG in memory, decodes them again and compares pixels,
 * status codes, stored colour space and density with expected values. pattern supplies many of the
 * source images, and maxByteDifference measures what the round trip lost. Several tests then
 * patch, cut or split the encoded bytes to reach the decoder's failure paths. The
 * JpegAgainstImageMagick tests exchange files with ImageMagick through a temporary folder and are
 * skipped where the tool is not installed. Status and size are asserted before pixels are
 * compared, because maxByteDifference does no bounds checks of its own.
 */
#include "formats/jpeg_codec.h"

#include <gtest/gtest.h>

#include <random>

#include "formats/pixel_convert.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

using pagimo::test::TempFolder;

// A smooth colour pattern: JPEG keeps it within a few levels at high quality.
TIEBitmap pattern(int width, int height, TIEPixelFormat format) {
    TIEBitmap b;
    // EXPECT is used here because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(b.Allocate(width, height, format));
    const int channels = BitsPerPixel(format) / 8;
    // The sum peaks at 40 + 108 + 44 + 60 = 252 for a 37x23 bitmap with four channels, so that
    // size never wraps. A 40x40 bitmap with three channels reaches 275, which the cast stores as
    // 19: a hard edge that costs accuracy, so tight tolerances need the small sizes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                b.Row(y)[x * channels + c] = static_cast<std::uint8_t>(40 + x * 3 + y * 2 + c * 20);
    return b;
}

// The loop bounds come from a alone, so b must have at least as many rows and bytes per row. An
// empty a gives 0, which looks like a perfect match.
int maxByteDifference(const TIEBitmap& a, const TIEBitmap& b, int channels) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < a.Width() * channels; ++i)
            worst = std::max(worst, std::abs(a.Row(y)[i] - b.Row(y)[i]));
    return worst;
}

TEST(JpegCodec, RoundTripsWithinTolerance) {
    struct Case {
        TIEPixelFormat format;
        JpegColorSpace space;
        int quality;
        // Kept apart from format because a 32-bit source comes back as 24-bit.
        TIEPixelFormat decoded;
        // Largest difference allowed in a single byte; it grows as quality falls, from 6 at
        // quality 95 to 40 at quality 30 for the same YCbCr source.
        int tolerance;
    };
    const Case cases[] = {
        {TIEPixelFormat::ie24RGB, JpegColorSpace::YCbCr, 95, TIEPixelFormat::ie24RGB, 6},
        {TIEPixelFormat::ie24RGB, JpegColorSpace::RGB, 95, TIEPixelFormat::ie24RGB, 6},
        {TIEPixelFormat::ie24RGB, JpegColorSpace::YCbCr, 30, TIEPixelFormat::ie24RGB, 40},
        {TIEPixelFormat::ie8g, JpegColorSpace::Grey, 95, TIEPixelFormat::ie8g, 4},
        {TIEPixelFormat::ie8g, JpegColorSpace::YCbCr, 95, TIEPixelFormat::ie8g, 4},
        {TIEPixelFormat::ieCMYK, JpegColorSpace::CMYK, 95, TIEPixelFormat::ieCMYK, 4},
        {TIEPixelFormat::ieCMYK, JpegColorSpace::YCCK, 95, TIEPixelFormat::ieCMYK, 6},
        {TIEPixelFormat::ie32RGB, JpegColorSpace::YCbCr, 95, TIEPixelFormat::ie24RGB, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format) * 100 + static_cast<int>(c.space) * 10);
        // Neither side is a multiple of 8 (37 = 4 * 8 + 5, 23 = 2 * 8 + 7), so the blocks at the
        // right and bottom edges are only partly covered by the image.
        const TIEBitmap source = pattern(37, 23, c.format);
        std::vector<std::uint8_t> jpeg;
        ASSERT_EQ(EncodeJpeg(source, {c.quality, c.space}, jpeg), Status::Ok);
        TIEBitmap decoded;
        JpegDecodeInfo info;
        ASSERT_EQ(DecodeJpeg(jpeg, decoded, {}, info), Status::Ok);
        // The requested space is not always the stored one: the ie8g case that asks for YCbCr must
        // come back as Grey.
        EXPECT_EQ(info.colorSpace, StoredJpegColorSpace(c.format, c.space));
        EXPECT_EQ(info.warnings, 0);
        ASSERT_EQ(decoded.PixelFormat(), c.decoded);
        ASSERT_EQ(decoded.Width(), 37);
        ASSERT_EQ(decoded.Height(), 23);
        // A 32-bit source has four bytes per pixel and its decoded image three, so the expected
        // image is rebuilt without the fourth byte: pixel x moves from offset x * 4 to x * 3.
        const TIEBitmap expected = c.format == TIEPixelFormat::ie32RGB ? [&] {
            TIEBitmap rgb = pattern(37, 23, TIEPixelFormat::ie24RGB);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    for (int k = 0; k < 3; ++k) rgb.Row(y)[x * 3 + k] = source.Row(y)[x * 4 + k];
            return rgb;
        }() : source;
        EXPECT_LE(maxByteDifference(expected, decoded, BitsPerPixel(c.decoded) / 8), c.tolerance);
    }
}

TEST(JpegCodec, ColourStoredAsGreyUsesLuminance) {
    const TIEBitmap source = pattern(16, 16, TIEPixelFormat::ie24RGB);
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(source, {100, JpegColorSpace::Grey}, jpeg), Status::Ok);
    TIEBitmap decoded;
    ASSERT_EQ(DecodeJpeg(jpeg, decoded), Status::Ok);
    ASSERT_EQ(decoded.PixelFormat(), TIEPixelFormat::ie8g);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* p = source.Row(y) + x * 3;
            // Pixels hold blue first, so the bytes are passed in reverse to give red, green, blue.
            // The bound of 2 leaves room for rounding in the colour conversion and the DCT at
            // quality 100.
            worst = std::max(worst, std::abs(decoded.Row(y)[x] - Luminance(p[2], p[1], p[0])));
        }
    EXPECT_LE(worst, 2);
}

TEST(JpegCodec, ConvertsOtherFormatsFirst) {
    // 8x8 blocks of one value each, so the blocks survive the DCT almost unchanged.
    TIEBitmap bits, palette;
    ASSERT_TRUE(bits.Allocate(32, 16, TIEPixelFormat::ie1g));
    ASSERT_TRUE(palette.Allocate(32, 16, TIEPixelFormat::ie8p));
    // Only entry 1 is set. The check of block (0, 0) further down relies on entry 0 being black
    // after Allocate.
    palette.Palette()[1] = {200, 40, 10};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Checkerboard of 8x8 squares: (11, 3) gives 1 + 0 = 1, on, and (3, 3) gives 0, off.
            // These are the two pixels sampled after decoding.
            const bool on = ((x / 8) + (y / 8)) % 2 == 1;
            bits.SetBit(x, y, on);
            palette.Row(y)[x] = on ? 1 : 0;
        }
    struct Case {
        const TIEBitmap* source;
        TIEPixelFormat decoded;
        // Expected bytes of an "on" pixel in the order the decoded row holds them, which is also
        // the order of the palette entry; a grey result uses just the first.
        int on[3];
    };
    const Case cases[] = {
        {&bits, TIEPixelFormat::ie8g, {255, 255, 255}},
        {&palette, TIEPixelFormat::ie24RGB, {200, 40, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.decoded));
        std::vector<std::uint8_t> jpeg;
        // Only the quality is given, so the colour space is the default one. The bilevel source
        // must still come back as 8-bit grey.
        ASSERT_EQ(EncodeJpeg(*c.source, {95}, jpeg), Status::Ok);
        TIEBitmap decoded;
        ASSERT_EQ(DecodeJpeg(jpeg, decoded), Status::Ok);
        ASSERT_EQ(decoded.PixelFormat(), c.decoded);
        const int channels = c.decoded == TIEPixelFormat::ie8g ? 1 : 3;
        for (int k = 0; k < channels; ++k) {
            EXPECT_NEAR(decoded.Row(3)[11 * channels + k], c.on[k], 12);  // block (1, 0)
            EXPECT_NEAR(decoded.Row(3)[3 * channels + k], 0, 12);         // block (0, 0)
        }
    }
}

TEST(JpegCodec, StoredColourSpaceFollowsWhatLibjpegConverts) {
    struct Case {
        TIEPixelFormat format;
        JpegColorSpace requested, stored;
    };
    // A request that does not fit the pixel format falls back instead of failing: grey stays Grey,
    // 24-bit colour asked for an ink space becomes YCbCr, and CMYK asked for YCbCr stays CMYK.
    const Case cases[] = {
        {TIEPixelFormat::ie8g, JpegColorSpace::YCbCr, JpegColorSpace::Grey},
        {TIEPixelFormat::ie8g, JpegColorSpace::CMYK, JpegColorSpace::Grey},
        {TIEPixelFormat::ie24RGB, JpegColorSpace::RGB, JpegColorSpace::RGB},
        {TIEPixelFormat::ie24RGB, JpegColorSpace::Grey, JpegColorSpace::Grey},
        {TIEPixelFormat::ie24RGB, JpegColorSpace::CMYK, JpegColorSpace::YCbCr},
        {TIEPixelFormat::ie24RGB, JpegColorSpace::YCCK, JpegColorSpace::YCbCr},
        {TIEPixelFormat::ieCMYK, JpegColorSpace::YCbCr, JpegColorSpace::CMYK},
        {TIEPixelFormat::ieCMYK, JpegColorSpace::YCCK, JpegColorSpace::YCCK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format) * 10 + static_cast<int>(c.requested));
        EXPECT_EQ(StoredJpegColorSpace(c.format, c.requested), c.stored);
    }
}

TEST(JpegCodec, RefusesBitmapsItCannotEncode) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(EncodeJpeg(TIEBitmap{}, {}, out), Status::BadHeader);
    TIEBitmap big;
    // JPEG stores width and height in 16 bits, so 70000 cannot be written. One row is enough to
    // cross the limit and keeps the bitmap small.
    ASSERT_TRUE(big.Allocate(70000, 1, TIEPixelFormat::ie8g));
    EXPECT_EQ(EncodeJpeg(big, {}, out), Status::TooLarge);
    // The same vector went through both refused calls, so neither may leave partial output behind.
    EXPECT_TRUE(out.empty());
}

// Offsets of the JFIF APP0 fields in a stream that starts FF D8 FF E0 (JFIF 1.02).
constexpr std::size_t kJfifUnits = 13;

TEST(JpegCodec, ReadsJfifDensityInEveryUnit) {
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(pattern(8, 8, TIEPixelFormat::ie8g), {80, JpegColorSpace::Grey, 200, 150}, jpeg),
              Status::Ok);
    ASSERT_EQ(jpeg[3], 0xE0);
    // The units byte sits at 13 after the start marker (2), APP0 marker (2), length (2), "JFIF"
    // with its zero (5) and version (2). The value 1 means dots per inch. Both asserts must hold
    // before the loop patches bytes at fixed offsets.
    ASSERT_EQ(jpeg[kJfifUnits], 1);
    struct Case {
        std::uint8_t unit;
        int x, y, dpiX, dpiY;
    };
    const Case cases[] = {
        {1, 200, 150, 200, 150},
        {2, 118, 40, 300, 102},  // dots per cm: 118 * 2.54 = 299.7
        {0, 1, 1, 0, 0},         // aspect ratio only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        jpeg[kJfifUnits] = c.unit;
        // Densities are 16-bit with the high byte first: x at offsets 14 and 15, y at 16 and 17.
        // Overwriting them keeps the stream length, so one encoded stream serves all cases.
        jpeg[kJfifUnits + 1] = static_cast<std::uint8_t>(c.x >> 8);
        jpeg[kJfifUnits + 2] = static_cast<std::uint8_t>(c.x);
        jpeg[kJfifUnits + 3] = static_cast<std::uint8_t>(c.y >> 8);
        jpeg[kJfifUnits + 4] = static_cast<std::uint8_t>(c.y);
        TIEBitmap decoded;
        // Starting at -1 tells a density the decoder set to 0 from one it never wrote.
        int dpiX = -1, dpiY = -1;
        ASSERT_EQ(DecodeJpeg(jpeg, decoded, {}, &dpiX, &dpiY), Status::Ok);
        EXPECT_EQ(dpiX, c.dpiX);
        EXPECT_EQ(dpiY, c.dpiY);
    }
}

TEST(JpegCodec, EveryPrefixGivesAStatusAndLongOnesKeepAPartialImage) {
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(pattern(40, 40, TIEPixelFormat::ie24RGB), {90}, jpeg), Status::Ok);
    // The longest prefix tried is size - 3, which already lacks a byte of scan data. Size - 2 is
    // left out because it lacks only the end marker and must decode as Ok, as checked below.
    for (std::size_t n = 0; n + 2 < jpeg.size(); ++n) {
        SCOPED_TRACE(n);
        TIEBitmap decoded;
        const Status s = DecodeJpeg(std::span(jpeg).first(n), decoded);
        ASSERT_NE(s, Status::Ok);
        ASSERT_NE(s, Status::Internal);
        // A partial image keeps the full 40x40 size; a bitmap of reduced height would fail here.
        EXPECT_TRUE(decoded.Empty() || (decoded.Width() == 40 && decoded.Height() == 40));
    }
    TIEBitmap partial;
    EXPECT_EQ(DecodeJpeg(std::span(jpeg).first(jpeg.size() - 50), partial), Status::Truncated);
    EXPECT_EQ(partial.Width(), 40);
    // Without only the end-of-image marker every row is there.
    TIEBitmap whole, noEnd;
    JpegDecodeInfo info;
    ASSERT_EQ(DecodeJpeg(jpeg, whole), Status::Ok);
    EXPECT_EQ(DecodeJpeg(std::span(jpeg).first(jpeg.size() - 2), noEnd, {}, info), Status::Ok);
    EXPECT_EQ(noEnd, whole);
    // The missing end marker does not change the status, so the warning count is the only sign of
    // it.
    EXPECT_EQ(info.warnings, 1);
}

TEST(JpegCodec, GarbageAndCorruptDataFailCleanly) {
    // A fixed seed makes every run use the same garbage and the same damage, so a failing trial
    // number can be reproduced.
    std::mt19937 random(7);
    std::vector<std::uint8_t> garbage(500);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    TIEBitmap decoded;
    EXPECT_EQ(DecodeJpeg(garbage, decoded), Status::BadHeader);
    EXPECT_TRUE(decoded.Empty());

    std::vector<std::uint8_t> good;
    ASSERT_EQ(EncodeJpeg(pattern(64, 64, TIEPixelFormat::ie24RGB), {90}, good), Status::Ok);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<std::uint8_t> bad = good;
        // Positions may repeat and a new byte may equal the old one, so a trial can leave the
        // picture readable; this is why Ok is an accepted result below.
        for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
        JpegDecodeInfo info;
        const Status s = DecodeJpeg(bad, decoded, {}, info);
        ASSERT_NE(s, Status::Internal);
        // decoded is shared by all trials, so after a successful one it still holds an image. A
        // later failure other than Truncated must therefore clear it.
        EXPECT_TRUE(s == Status::Ok || s == Status::Truncated || decoded.Empty());
    }
}

TEST(JpegCodec, LimitsApplyBeforeAllocation) {
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(pattern(100, 100, TIEPixelFormat::ie8g), {}, jpeg), Status::Ok);
    TIEBitmap decoded;
    // 100 * 100 = 10000 pixels: a limit of 9999 refuses the image and a limit of exactly 10000
    // accepts it, so the bound is inclusive.
    EXPECT_EQ(DecodeJpeg(jpeg, decoded, JpegDecodeLimits{9999}), Status::TooLarge);
    EXPECT_TRUE(decoded.Empty());
    EXPECT_EQ(DecodeJpeg(jpeg, decoded, JpegDecodeLimits{10000}), Status::Ok);
}

TEST(JpegCodec, AbbreviatedStreamDecodesWithItsTables) {
    std::vector<std::uint8_t> full;
    ASSERT_EQ(EncodeJpeg(pattern(16, 16, TIEPixelFormat::ie8g), {75, JpegColorSpace::Grey}, full), Status::Ok);
    // Split the stream into a tables-only stream (SOI, DQT, DHT, EOI) and an image stream
    // without its DQT and DHT segments, as a TIFF JPEGTables field and a strip hold them.
    std::vector<std::uint8_t> tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    std::size_t pos = 2;
    // Walks the header segments and stops at the start-of-scan marker (DA), since the coded data
    // after it has no length to step by. The size test keeps the marker and length bytes in range.
    while (pos + 4 <= full.size() && full[pos] == 0xFF && full[pos + 1] != 0xDA) {
        // The stored length counts its own two bytes but not the marker, hence the + 2: length
        // bytes 00 43 give 67, a segment of 69 bytes.
        const std::size_t length = static_cast<std::size_t>(full[pos + 2] << 8 | full[pos + 3]) + 2;
        auto& target = full[pos + 1] == 0xDB || full[pos + 1] == 0xC4 ? tables : image;
        target.insert(target.end(), full.begin() + static_cast<std::ptrdiff_t>(pos),
                      full.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    }
    tables.insert(tables.end(), {0xFF, 0xD9});
    // Everything from the start-of-scan marker on, including the end marker, belongs to the image
    // stream.
    image.insert(image.end(), full.begin() + static_cast<std::ptrdiff_t>(pos), full.end());

    TIEBitmap alone, withTables, reference;
    // Shows that the split really removed something the decoder needs; otherwise the success with
    // tables would prove nothing.
    EXPECT_NE(DecodeJpeg(image, alone), Status::Ok);
    JpegDecodeOptions options;
    options.tables = tables;
    JpegDecodeInfo info;
    ASSERT_EQ(DecodeJpeg(image, withTables, options, info), Status::Ok);
    ASSERT_EQ(DecodeJpeg(full, reference), Status::Ok);
    EXPECT_EQ(withTables, reference);
}

class JpegAgainstImageMagick : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests need no check of their own.
    void SetUp() override {
        if (!oracle::toolAvailable(oracle::kConvert)) {
            GTEST_SKIP() << "ImageMagick not installed";
        }
    }
    TempFolder m_temp;
};

TEST_F(JpegAgainstImageMagick, DecodesItsFilesAsItDoes) {
    struct Case {
        const char* name;
        const char* options;
        int dpi;
        int tolerance;
    };
    // A dpi of 0 is expected where no density is requested. The progressive case gives 40 per
    // centimetre: 40 * 2.54 = 101.6, rounded to 102.
    const Case cases[] = {
        {"colour", "-quality 85 -sampling-factor 2x2 -density 200 -units PixelsPerInch", 200, 1},
        {"nosub", "-quality 92 -sampling-factor 1x1", 0, 1},
        {"grey", "-colorspace Gray -quality 80", 0, 1},
        {"progressive", "-interlace Plane -quality 75 -units PixelsPerCentimeter -density 40", 102, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpg = m_temp.file(std::string(c.name) + ".jpg");
        const std::string ppm = m_temp.file(std::string(c.name) + ".ppm");
        ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " -seed 3 -size 61x47 plasma:red-blue " +
                                c.options + " " + jpg));
        // The tool decodes its own file, so two decoders are compared on one stream. Compression
        // loss is in both results, which allows a tolerance of 1.
        ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " " + jpg + " " + ppm));
        const auto reference = oracle::readNetpbm(ppm);
        ASSERT_TRUE(reference);
        TIEBitmap decoded;
        int dpiX = -1, dpiY = -1;
        ASSERT_EQ(DecodeJpeg(oracle::readBytes(jpg), decoded, {}, &dpiX, &dpiY), Status::Ok);
        EXPECT_EQ(dpiX, c.dpi);
        EXPECT_EQ(dpiY, c.dpi);
        EXPECT_LE(oracle::maxDifference(decoded, *reference), c.tolerance);
        // A negative result would pass the upper bound alone, so it is rejected here.
        EXPECT_GE(oracle::maxDifference(decoded, *reference), 0);
    }
}

TEST_F(JpegAgainstImageMagick, ReadsOurStreamsAsWeDo) {
    const TIEBitmap rgb = pattern(33, 17, TIEPixelFormat::ie24RGB);
    for (JpegColorSpace space : {JpegColorSpace::YCbCr, JpegColorSpace::RGB, JpegColorSpace::Grey}) {
        SCOPED_TRACE(static_cast<int>(space));
        std::vector<std::uint8_t> jpeg;
        ASSERT_EQ(EncodeJpeg(rgb, {90, space}, jpeg), Status::Ok);
        const std::string jpg = m_temp.file("ours.jpg"), ppm = m_temp.file("ours.ppm");
        oracle::writeBytes(jpg, jpeg);
        ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " " + jpg + " " + ppm));
        const auto reference = oracle::readNetpbm(ppm);
        ASSERT_TRUE(reference);
        TIEBitmap decoded;
        ASSERT_EQ(DecodeJpeg(jpeg, decoded), Status::Ok);
        // The reference is the tool's decoding of the same stream, not rgb, so the loss at quality
        // 90 plays no part.
        EXPECT_LE(oracle::maxDifference(decoded, *reference), 1);
    }
}

TEST_F(JpegAgainstImageMagick, CmykInkAgreesBothWays) {
    // Our CMYK stream read by the tool, and the tool's CMYK stream read by us, each
    // compared as plain ink values (0 = no ink).
    const TIEBitmap cmyk = pattern(20, 12, TIEPixelFormat::ieCMYK);
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(cmyk, {95, JpegColorSpace::CMYK}, jpeg), Status::Ok);
    const std::string ours = m_temp.file("ours.jpg"), raw = m_temp.file("ours.cmyk");
    oracle::writeBytes(ours, jpeg);
    ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " " + ours + " -depth 8 cmyk:" + raw));
    const auto ink = oracle::readBytes(raw);
    // The raw file has no header, so its size is the only check on its layout: 20 * 12 pixels of 4
    // bytes make 960. The lambda below indexes ink without checks and depends on this.
    ASSERT_EQ(ink.size(), 20u * 12u * 4u);
    // Compares a bitmap with the tool's reading of our stream; a row is 20 * 4 = 80 bytes. An
    // inverted ink convention on either side would show up as a large difference.
    const auto inkDifference = [&](const TIEBitmap& b) {
        int worst = 0;
        for (int y = 0; y < 12; ++y)
            for (std::size_t i = 0; i < 80; ++i)
                worst = std::max(worst, std::abs(ink[static_cast<std::size_t>(y) * 80 + i] - b.Row(y)[i]));
        return worst;
    };
    EXPECT_LE(inkDifference(cmyk), 6);

    const std::string theirs = m_temp.file("theirs.jpg");
    // The raw ink file is now the input. Size and depth must be given because the file does not
    // carry them.
    ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " -size 20x12 -depth 8 cmyk:" + raw +
                            " -quality 95 " + theirs));
    TIEBitmap decoded;
    JpegDecodeInfo info;
    ASSERT_EQ(DecodeJpeg(oracle::readBytes(theirs), decoded, {}, info), Status::Ok);
    ASSERT_EQ(decoded.PixelFormat(), TIEPixelFormat::ieCMYK);
    EXPECT_LE(inkDifference(decoded), 6);
}

TEST_F(JpegAgainstImageMagick, TooManyProgressiveScansAreRefused) {
    const std::string jpg = m_temp.file("p.jpg");
    ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " -size 16x16 xc:gray -interlace Plane " + jpg));
    JpegDecodeOptions options;
    // A progressive file spreads its coefficients over several scans, so a limit of one is
    // exceeded even by this plain 16x16 image.
    options.limits.maxScans = 1;
    TIEBitmap decoded;
    JpegDecodeInfo info;
    EXPECT_EQ(DecodeJpeg(oracle::readBytes(jpg), decoded, options, info), Status::BadCode);
    EXPECT_TRUE(decoded.Empty());
}

}  // namespace
}  // namespace pagimo::formats
