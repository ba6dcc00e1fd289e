#include "formats/tiff_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/pixel_convert.h"
#include "tests/formats/tiff_test_files.h"

namespace pagimo::formats {
namespace {

using test::FileBuilder;
using test::Source;

// ---- reading files made by libtiff and its tools, compared with libtiff's reading ----

struct Decoded {
    int pages = 0;
    bool aborted = false;
    Status status = Status::Ok;
    TIEBitmap bitmap;
    TIOParamsVals params;
};

Decoded readPage(const std::vector<std::uint8_t>& bytes, int index = 0, bool native = false) {
    Decoded d;
    d.params.ImageIndex = index;
    d.params.NativePixelFormat = native;
    ProgressRecord progress;
    progress.abort = &d.aborted;
    TiffReadOptions options;
    options.status = &d.status;
    d.pages = ReadTiffPage(d.bitmap, bytes, &d.params, progress, options);
    return d;
}

// Largest difference of any colour component between our page and libtiff's RGBA image.
int maxDifference(const TIEBitmap& page, const std::vector<std::uint32_t>& rgba) {
    const TIEBitmap rgb = page.PixelFormat() == TIEPixelFormat::ie24RGB
                              ? page
                              : ConvertedCopy(page, TIEPixelFormat::ie24RGB);
    if (rgb.Empty()) return 256;
    int worst = 0;
    for (int y = 0; y < rgb.Height(); ++y) {
        for (int x = 0; x < rgb.Width(); ++x) {
            const std::uint32_t p = rgba[static_cast<std::size_t>(y * rgb.Width() + x)];
            const std::uint8_t* ours = rgb.Row(y) + 3 * x;
            worst = std::max({worst, std::abs(ours[2] - static_cast<int>(TIFFGetR(p))),
                              std::abs(ours[1] - static_cast<int>(TIFFGetG(p))),
                              std::abs(ours[0] - static_cast<int>(TIFFGetB(p)))});
        }
    }
    return worst;
}

struct ToolCase {
    const char* name;
    Source source;
    const char* tiffcpArgs;  // empty: the file libtiff wrote is read as it is
    int tolerance;
};

constexpr Source kBilevelWhite{37, 23, 1, 1, PHOTOMETRIC_MINISWHITE};
constexpr Source kBilevelBlack{37, 23, 1, 1, PHOTOMETRIC_MINISBLACK};
constexpr Source kGrey8{37, 23, 1, 8, PHOTOMETRIC_MINISBLACK};
constexpr Source kGrey8White{37, 23, 1, 8, PHOTOMETRIC_MINISWHITE};
constexpr Source kGrey4{37, 23, 1, 4, PHOTOMETRIC_MINISBLACK};
constexpr Source kGrey2{37, 23, 1, 2, PHOTOMETRIC_MINISWHITE};
constexpr Source kGrey16{37, 23, 1, 16, PHOTOMETRIC_MINISBLACK};
constexpr Source kRgb8{37, 23, 3, 8, PHOTOMETRIC_RGB};
constexpr Source kRgba8{37, 23, 4, 8, PHOTOMETRIC_RGB};
constexpr Source kRgb16{37, 23, 3, 16, PHOTOMETRIC_RGB};
constexpr Source kPalette8{37, 23, 1, 8, PHOTOMETRIC_PALETTE};
constexpr Source kPalette4{37, 23, 1, 4, PHOTOMETRIC_PALETTE};
constexpr Source kCmyk8{37, 23, 4, 8, PHOTOMETRIC_SEPARATED};
constexpr Source kLab8{37, 23, 3, 8, PHOTOMETRIC_CIELAB};

const ToolCase kToolCases[] = {
    {"bilevel_white_none", kBilevelWhite, "", 0},
    {"bilevel_black_none", kBilevelBlack, "", 0},
    {"bilevel_g3_1d", kBilevelWhite, "-c g3", 0},
    {"bilevel_g3_2d", kBilevelWhite, "-c g3:2d", 0},
    {"bilevel_g3_2d_fill2", kBilevelWhite, "-c g3:2d -f lsb2msb", 0},
    {"bilevel_g4", kBilevelWhite, "-c g4", 0},
    {"bilevel_g4_black", kBilevelBlack, "-c g4", 0},
    {"bilevel_g3_black", kBilevelBlack, "-c g3", 0},
    {"bilevel_g4_bigendian", kBilevelWhite, "-c g4 -B", 0},
    {"bilevel_g4_fill2", kBilevelWhite, "-c g4 -f lsb2msb", 0},
    {"bilevel_g4_strips", kBilevelWhite, "-c g4 -r 5", 0},
    {"bilevel_g4_tiled", kBilevelWhite, "-c g4 -t -w 16 -l 16", 0},
    {"bilevel_none_fill2", kBilevelWhite, "-c none -f lsb2msb", 0},
    {"bilevel_packbits", kBilevelWhite, "-c packbits", 0},
    {"bilevel_lzw_bigendian", kBilevelBlack, "-c lzw -B", 0},
    {"bilevel_tiled", kBilevelBlack, "-t -w 16 -l 16", 0},
    {"grey8", kGrey8, "", 0},
    {"grey8_white", kGrey8White, "", 0},
    {"grey4", kGrey4, "", 0},
    {"grey2_white", kGrey2, "", 0},
    {"grey8_lzw", kGrey8, "-c lzw", 0},
    {"grey8_lzw_predictor", kGrey8, "-c lzw:2", 0},
    {"grey8_zip_predictor", kGrey8, "-c zip:2", 0},
    {"grey8_packbits", kGrey8, "-c packbits", 0},
    {"grey8_tiled_lzw", kGrey8, "-c lzw -t -w 16 -l 16", 0},
    {"grey8_jpeg", kGrey8, "-c jpeg", 3},
    {"grey16", kGrey16, "", 1},
    {"grey16_bigendian_zip", kGrey16, "-c zip:2 -B", 1},
    {"rgb8", kRgb8, "", 0},
    {"rgb8_lzw", kRgb8, "-c lzw", 0},
    {"rgb8_lzw_predictor", kRgb8, "-c lzw:2", 0},
    {"rgb8_lzw_predictor_bigendian", kRgb8, "-c lzw:2 -B", 0},
    {"rgb8_zip", kRgb8, "-c zip", 0},
    {"rgb8_packbits_strips", kRgb8, "-c packbits -r 4", 0},
    {"rgb8_planar", kRgb8, "-p separate", 0},
    {"rgb8_planar_lzw_predictor", kRgb8, "-p separate -c lzw:2 -r 7", 0},
    {"rgb8_tiled", kRgb8, "-t -w 16 -l 32", 0},
    {"rgb8_tiled_zip_bigendian", kRgb8, "-c zip -t -w 32 -l 16 -B", 0},
    {"rgb8_jpeg", kRgb8, "-c jpeg", 8},
    {"rgb8_jpeg_rgb", kRgb8, "-c jpeg -r 16", 8},
    {"rgb8_jpeg_tiled", kRgb8, "-c jpeg -t -w 16 -l 16", 8},
    {"rgba8_lzw", kRgba8, "-c lzw", 0},
    {"rgb16", kRgb16, "", 1},
    {"rgb16_bigendian_lzw_predictor", kRgb16, "-c lzw:2 -B", 1},
    {"palette8", kPalette8, "", 0},
    {"palette8_lzw", kPalette8, "-c lzw", 0},
    {"palette4_packbits", kPalette4, "-c packbits", 0},
    {"cmyk8", kCmyk8, "", 1},
    {"cmyk8_lzw_bigendian", kCmyk8, "-c lzw -B", 1},
};

class ToolFiles : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolFiles, ReadsAsLibtiffDoes) {
    const ToolCase& c = GetParam();
    test::TempFolder folder;
    const std::string source = folder.path("source.tif");
    test::WriteSource(source, c.source);
    std::string file = source;
    if (*c.tiffcpArgs != '\0') {
        file = folder.path("converted.tif");
        ASSERT_EQ(test::Run(std::string("tiffcp ") + c.tiffcpArgs + " " + source + " " + file), 0);
    }
    const auto bytes = test::ReadBytes(file);
    const Decoded d = readPage(bytes);
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    EXPECT_EQ(d.pages, 1);
    ASSERT_EQ(d.bitmap.Width(), static_cast<int>(c.source.width));
    ASSERT_EQ(d.bitmap.Height(), static_cast<int>(c.source.height));
    if (c.source.samples == 1 && c.source.bits == 1) {
        EXPECT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie1g);
    } else {
        EXPECT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    }
    EXPECT_LE(maxDifference(d.bitmap, test::LibtiffRgba(file, 0)), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Tiffcp, ToolFiles, ::testing::ValuesIn(kToolCases),
                         [](const auto& param) { return std::string(param.param.name); });

// libtiff writes modified Huffman (Compression 2), which tiffcp cannot produce.
TEST(TiffReader, ReadsModifiedHuffman) {
    test::TempFolder folder;
    const std::string file = folder.path("mh.tif");
    test::WriteSource(file, kBilevelWhite, COMPRESSION_CCITTRLE);
    const Decoded d = readPage(test::ReadBytes(file));
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    EXPECT_EQ(d.params.TIFFCompression, 1);
    EXPECT_EQ(maxDifference(d.bitmap, test::LibtiffRgba(file, 0)), 0);
}

// libtiff shows CIE L*a*b* against a D50 white without adaptation, so it is no oracle
// here: neutral samples (a* = b* = 0) must read as greys that grow with L*.
TEST(TiffReader, ReadsCieLabNeutralsAsGrey) {
    test::TempFolder folder;
    const std::string file = folder.path("lab.tif");
    test::WriteSource(file, kLab8);
    const Decoded d = readPage(test::ReadBytes(file));
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    const int y = 18;  // b* = 0 on this row; a* = 0 in column 18
    const std::uint8_t* neutral = d.bitmap.Row(y) + 3 * 18;
    EXPECT_NEAR(neutral[0], neutral[1], 1);
    EXPECT_NEAR(neutral[1], neutral[2], 1);
    const std::uint8_t* darker = d.bitmap.Row(y - 10) + 3 * 18;  // L* lower by 30 levels
    EXPECT_LT(darker[1], neutral[1]);
    const std::uint8_t* redder = d.bitmap.Row(y) + 3 * 36;  // a* = +18
    EXPECT_GT(redder[2], redder[1]);
}

// With NativePixelFormat the samples are kept: compared with libtiff's scanlines.
TEST(TiffReader, NativePixelFormatKeepsSamples) {
    struct Case {
        const char* name;
        Source source;
        TIEPixelFormat format;
    };
    const Case cases[] = {
        {"grey8", kGrey8, TIEPixelFormat::ie8g},
        {"grey16", kGrey16, TIEPixelFormat::ie16g},
        {"palette8", kPalette8, TIEPixelFormat::ie8p},
        {"cmyk8", kCmyk8, TIEPixelFormat::ieCMYK},
        {"rgb16", kRgb16, TIEPixelFormat::ieRGB48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string file = folder.path("native.tif");
        test::WriteSource(file, c.source);
        const std::string big = folder.path("big.tif");
        ASSERT_EQ(test::Run("tiffcp -B -c lzw " + file + " " + big), 0);
        for (const std::string& path : {file, big}) {
            const Decoded d = readPage(test::ReadBytes(path), 0, true);
            ASSERT_FALSE(d.aborted) << statusText(d.status);
            ASSERT_EQ(d.bitmap.PixelFormat(), c.format);
            const auto rows = test::LibtiffScanlines(path);  // host byte order
            const std::size_t rowBytes = rows.size() / c.source.height;
            for (int y = 0; y < d.bitmap.Height(); ++y) {
                ASSERT_EQ(0, std::memcmp(d.bitmap.Row(y), rows.data() + static_cast<std::size_t>(y) * rowBytes,
                                         rowBytes))
                    << "row " << y;
            }
            if (c.format == TIEPixelFormat::ie8p) {
                EXPECT_EQ(d.bitmap.Palette()[5], (PaletteEntry{test::PaletteBlue(5),
                                                              test::PaletteGreen(5),
                                                              test::PaletteRed(5)}));
            }
        }
    }
}

}  // namespace
}  // namespace pagimo::formats
