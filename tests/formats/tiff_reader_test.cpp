/*
 * Checks the pixels, parameters, page counts and failure reports that ReadTiffPage and its
 * companions give. Sound files mostly come from libtiff and tiffcp in a temporary folder, and
 * libtiff's own reading of the same file is then the usual yardstick; small or damaged files are
 * put together with FileBuilder or come from shared fixtures. Single pages mostly go through
 * readPage, which gathers the results of one read in a Decoded. The cost tests also use
 * readDocument, which walks the page chain once and lets the pages draw on one budget, so that
 * data shared between pages cannot be charged to each as if it were new.
 */
#include "formats/tiff_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/ccitt_encoder.h"
#include "formats/fax_source.h"
#include "formats/jpeg_codec.h"
#include "formats/pixel_convert.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"

namespace pagimo::formats {
namespace {

using test::FileBuilder;
using test::Source;

// ---- reading files made by libtiff and its tools, compared with libtiff's reading ----

struct Decoded {
    // What ReadTiffPage returned: the number of pages in the document, not the number read.
    int pages = 0;
    bool aborted = false;
    Status status = Status::Ok;
    TIEBitmap bitmap;
    // Goes in with the page index and the format choice and comes back filled with the page's
    // properties.
    TIOParamsVals params;
};

// Gathers what one read reports without judging it, so that tests of bad input can use it too. The
// reader is given pointers to the flag and the status inside the result. The index counts from
// zero, and `native` asks for the samples as stored instead of the usual 1-bit or 24-bit form.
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
    const TIEBitmap rgb =
        page.PixelFormat() == TIEPixelFormat::ie24RGB ? page : ConvertedCopy(page, TIEPixelFormat::ie24RGB);
    // Two 8-bit values differ by 255 at most, so 256 marks a failed conversion and exceeds the
    // tolerances used here.
    if (rgb.Empty()) return 256;
    int worst = 0;
    for (int y = 0; y < rgb.Height(); ++y) {
        for (int x = 0; x < rgb.Width(); ++x) {
            // libtiff's image is one plain array without padding between rows, so its index is
            // worked out from the width, while our row is reached through Row().
            const std::uint32_t p = rgba[static_cast<std::size_t>(y * rgb.Width() + x)];
            // Pixels of 24 bits are stored blue, green, red, so byte 2 is the one to compare with
            // libtiff's red.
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
    // The largest difference allowed in a colour component: 0 where neither coding nor conversion
    // loses anything, 1 where 16-bit or CMYK samples are reduced to 8-bit RGB, and 3 or 8 for
    // JPEG.
    int tolerance;
};

// The uneven size makes the edges matter. A bilevel row of 37 pixels is 4 bytes and 5 bits; tiles
// 16 pixels wide need three across, with 5 columns used in the last; and 23 rows in strips of 5
// leave a last strip of 3.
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

// Each name becomes part of a test's name, so it must be unique and consist of letters, digits and
// underscores. The arguments vary the coding (-c), the byte order (-B), the bit order within bytes
// (-f), the strip height (-r), tiles (-t) and separate colour planes (-p).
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
    {"grey8_fill2", kGrey8, "-f lsb2msb", 0},
    {"grey8_lzw_fill2", kGrey8, "-c lzw -f lsb2msb", 0},
    {"rgb8_zip_fill2", kRgb8, "-c zip -f lsb2msb", 0},
    {"grey8_packbits_fill2", kGrey8, "-c packbits -f lsb2msb", 0},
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
    // Uncompressed strips whose last strip holds fewer rows than the others.
    {"rgb8_none_short_last_strip", kRgb8, "-c none -r 5", 0},
    {"rgb8_planar_none_short_last_strip", kRgb8, "-p separate -c none -r 7", 0},
    {"bilevel_none_short_last_strip", kBilevelWhite, "-c none -r 6", 0},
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

// Holds no state of its own; it is there to carry the table row that GetParam returns.
class ToolFiles : public ::testing::TestWithParam<ToolCase> {};

// The source is recoded with tiffcp when the row has arguments, and our pixels are compared with
// libtiff's reading of that very file, not with the source. What a lossy recoding changed
// therefore does not count as a fault of the reader.
TEST_P(ToolFiles, ReadsAsLibtiffDoes) {
    const ToolCase& c = GetParam();
    pagimo::test::TempFolder folder;
    const std::string source = folder.file("source.tif");
    test::WriteSource(source, c.source);
    std::string file = source;
    if (*c.tiffcpArgs != '\0') {
        file = folder.file("converted.tif");
        ASSERT_EQ(test::Run(std::string("tiffcp ") + c.tiffcpArgs + " " + source + " " + file), 0);
    }
    const auto bytes = test::ReadBytes(file);
    const Decoded d = readPage(bytes);
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    EXPECT_EQ(d.pages, 1);
    ASSERT_EQ(d.bitmap.Width(), static_cast<int>(c.source.width));
    ASSERT_EQ(d.bitmap.Height(), static_cast<int>(c.source.height));
    // Without NativePixelFormat a bilevel page stays at 1 bit a pixel, while the grey, palette,
    // CMYK and 16-bit pages of the table come out as 24-bit RGB.
    if (c.source.samples == 1 && c.source.bits == 1) {
        EXPECT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie1g);
    } else {
        EXPECT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    }
    EXPECT_LE(maxDifference(d.bitmap, test::LibtiffRgba(file, 0)), c.tolerance);
    // A parameters-only read announces the format a decode gives.
    for (const bool native : {false, true}) {
        SCOPED_TRACE(native);
        // This bitmap must stay empty, so the format has to follow from the tags alone. It depends
        // on `native`: an 8-bit grey page is announced as 24-bit RGB without it and as 8-bit grey
        // with it.
        TIEBitmap none;
        TIOParamsVals params;
        params.NativePixelFormat = native;
        TiffReadOptions options;
        options.parametersOnly = true;
        TIEPixelFormat announced = TIEPixelFormat::None;
        options.pixelFormat = &announced;
        ReadTiffPage(none, bytes, &params, {}, options);
        EXPECT_TRUE(none.Empty());
        EXPECT_EQ(announced, readPage(bytes, 0, native).bitmap.PixelFormat());
    }
}

// The suffix is the row's name instead of its index, so a failure names its case and a test filter
// can pick it.
INSTANTIATE_TEST_SUITE_P(Tiffcp, ToolFiles, ::testing::ValuesIn(kToolCases),
                         [](const auto& param) { return std::string(param.param.name); });

// libtiff writes modified Huffman (Compression 2), which tiffcp cannot produce.
TEST(TiffReader, ReadsModifiedHuffman) {
    pagimo::test::TempFolder folder;
    const std::string file = folder.file("mh.tif");
    test::WriteSource(file, kBilevelWhite, COMPRESSION_CCITTRLE);
    const Decoded d = readPage(test::ReadBytes(file));
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    // The parameter does not repeat the Compression tag: tag value 2 is reported as 1 here.
    // Elsewhere in these tests Group 3 gives 2 for one-dimensional and 3 for two-dimensional
    // coding, and LZW gives 5.
    EXPECT_EQ(d.params.TIFFCompression, 1);
    EXPECT_EQ(maxDifference(d.bitmap, test::LibtiffRgba(file, 0)), 0);
}

// libtiff shows CIE L*a*b* against a D50 white without adaptation, so it is no oracle
// here: neutral samples (a* = b* = 0) must read as greys that grow with L*.
TEST(TiffReader, ReadsCieLabNeutralsAsGrey) {
    pagimo::test::TempFolder folder;
    const std::string file = folder.file("lab.tif");
    test::WriteSource(file, kLab8);
    const Decoded d = readPage(test::ReadBytes(file));
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    const int y = 18;  // b* = 0 on this row; a* = 0 in column 18
    const std::uint8_t* neutral = d.bitmap.Row(y) + 3 * 18;
    // One level of difference between the channels leaves room for rounding in the conversion.
    EXPECT_NEAR(neutral[0], neutral[1], 1);
    EXPECT_NEAR(neutral[1], neutral[2], 1);
    const std::uint8_t* darker = d.bitmap.Row(y - 10) + 3 * 18;  // L* lower by 30 levels
    EXPECT_LT(darker[1], neutral[1]);
    // Column 36 is the last of the 37. Byte 2 is red and must exceed green there, which a wrong
    // sign of a* would turn round.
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
        {"grey8", kGrey8, TIEPixelFormat::ie8g},       {"grey16", kGrey16, TIEPixelFormat::ie16g},
        {"palette8", kPalette8, TIEPixelFormat::ie8p}, {"cmyk8", kCmyk8, TIEPixelFormat::ieCMYK},
        {"rgb16", kRgb16, TIEPixelFormat::ieRGB48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pagimo::test::TempFolder folder;
        const std::string file = folder.file("native.tif");
        test::WriteSource(file, c.source);
        // The copy is big-endian, so its 16-bit samples match libtiff's host-order rows on a
        // little-endian machine only if the reader swaps their bytes. LZW sends the same samples
        // through a decoder as well.
        const std::string big = folder.file("big.tif");
        ASSERT_EQ(test::Run("tiffcp -B -c lzw " + file + " " + big), 0);
        for (const std::string& path : {file, big}) {
            const Decoded d = readPage(test::ReadBytes(path), 0, true);
            ASSERT_FALSE(d.aborted) << statusText(d.status);
            ASSERT_EQ(d.bitmap.PixelFormat(), c.format);
            const auto rows = test::LibtiffScanlines(path);  // host byte order
            // The length of a row of samples with no padding; comparing just these bytes leaves
            // out whatever a bitmap row may have behind them.
            const std::size_t rowBytes = rows.size() / c.source.height;
            for (int y = 0; y < d.bitmap.Height(); ++y) {
                // Samples must be in libtiff's order too, so a 48-bit pixel has red first, unlike
                // the 24-bit format with its blue first.
                ASSERT_EQ(0, std::memcmp(d.bitmap.Row(y), rows.data() + static_cast<std::size_t>(y) * rowBytes,
                                         rowBytes))
                    << "row " << y;
            }
            // The rows of a palette page are only indexes, so a wrong colour table would pass the
            // comparison above. One entry is checked for that, with its components in the order
            // blue, green, red.
            if (c.format == TIEPixelFormat::ie8p) {
                EXPECT_EQ(d.bitmap.Palette()[5],
                          (PaletteEntry{test::PaletteBlue(5), test::PaletteGreen(5), test::PaletteRed(5)}));
            }
        }
    }
}

}  // namespace
}  // namespace pagimo::formats

namespace pagimo::formats {
namespace {

using Entry = test::FileBuilder::Entry;

// A one-page file: an 8 x 4 grey page in one uncompressed strip.
std::vector<std::uint8_t> smallGreyFile(bool littleEndian = true) {
    test::FileBuilder b(littleEndian);
    std::vector<std::uint8_t> pixels(32);
    // The samples run 0, 8, 16 up to 248, so all 32 are different and fit a byte.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 8);
    const std::uint32_t strip = b.data(pixels);
    b.directory(test::PageEntries(8, 4, 8, strip, 32));
    return b.bytes();
}

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The count expected even where the page cannot be decoded: a page with damaged contents still
    // belongs to the chain.
    int pages;
    bool aborted;
    Status status;
};

// The cases fall into two groups. A chain that is empty, broken or circular just ends the count,
// without an abort, as the pages before that point are still good. An unusable header, or a page
// that cannot be decoded, sets the flag and a status. Each builder is new, so the cases share no
// bytes.
std::vector<BadCase> badCases() {
    std::vector<BadCase> cases;
    cases.push_back({"not_tiff", {'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}, 0, true, Status::BadHeader});
    cases.push_back({"shorter_than_header", {'I', 'I', 42, 0}, 0, true, Status::BadHeader});
    // The header is sound but its first directory offset is 0, the value that ends a chain: a
    // document without pages, not a damaged one.
    cases.push_back({"no_first_directory", {'I', 'I', 42, 0, 0, 0, 0, 0}, 0, false, Status::Ok});
    {
        // The first directory offset points past the end of the file.
        auto bytes = smallGreyFile();
        bytes[4] = 0xF0;
        cases.push_back({"first_directory_past_end", bytes, 0, false, Status::Ok});
    }
    {
        test::FileBuilder b;
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(32, 7));
        const std::uint32_t dir = b.directory(test::PageEntries(8, 4, 8, strip, 32));
        // The link to the next page names the directory it stands in. The page counts once and the
        // walk stops there.
        b.link(dir, dir);
        cases.push_back({"directory_points_at_itself", b.bytes(), 1, false, Status::Ok});
    }
    // The expected count is the length of the loop. Comparing a directory only with the one just
    // before it would catch none of these, so the walk has to recognise directories met several
    // steps earlier.
    for (int loop : {2, 3, 5}) {
        test::FileBuilder b;
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(32, 7));
        std::vector<std::uint32_t> dirs;
        // The directories share one strip, since only their links matter here.
        for (int i = 0; i < loop; ++i) dirs.push_back(b.directory(test::PageEntries(8, 4, 8, strip, 32)));
        for (int i = 0; i < loop; ++i)
            b.link(dirs[static_cast<std::size_t>(i)], dirs[static_cast<std::size_t>((i + 1) % loop)]);
        cases.push_back({loop == 2   ? "loop_of_two"
                         : loop == 3 ? "loop_of_three"
                                     : "loop_of_five",
                         b.bytes(), loop, false, Status::Ok});
    }
    {
        test::FileBuilder b;
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(32, 7));
        const std::uint32_t dir = b.directory(test::PageEntries(8, 4, 8, strip, 32));
        // A bad link behind a good page ends the chain after that page and does not spoil it,
        // hence one page and no abort.
        b.link(dir, 0x7FFFFFF0u);
        cases.push_back({"next_directory_past_end", b.bytes(), 1, false, Status::Ok});
    }
    {
        test::FileBuilder b;
        // The header points to a directory, but one that describes no image, so it is not counted
        // as a page.
        b.setFirst(b.directory({}));
        cases.push_back({"directory_without_entries", b.bytes(), 0, false, Status::Ok});
    }
    {
        test::FileBuilder b;
        // Offset 0x10000 is 65536, far beyond the end of this small file. The directory itself is
        // in order, so the page counts; only reading its data fails.
        b.directory(test::PageEntries(8, 4, 8, 0x10000, 32));
        cases.push_back({"strip_past_end", b.bytes(), 1, true, Status::Truncated});
    }
    {
        test::FileBuilder b;
        // The length (257) and a strip offset (273) are there but the width (256) is not, so the
        // page is counted while no bitmap can be sized for it.
        b.directory({{257, 4, {4}, {}}, {273, 4, {8}, {}}});
        cases.push_back({"no_width", b.bytes(), 1, true, Status::BadHeader});
    }
    {
        test::FileBuilder b;
        const std::uint32_t strip = b.data({0, 0, 0, 0});
        // 100000 x 100000 makes 10,000,000,000 pixels, past the reader's limit. Four bytes would
        // also be too few for such a page, so the status TooLarge shows that the size is judged
        // before the data.
        b.directory(test::PageEntries(100000, 100000, 1, strip, 4));
        cases.push_back({"huge_page_few_bytes", b.bytes(), 1, true, Status::TooLarge});
    }
    {
        // Within the pixel limit, but far more than four bytes can hold, coded or not.
        for (std::uint32_t compression : {1u, 4u, 5u, 32773u, 32946u}) {
            // 16000 x 16000 pixels at 1 bit are 32,000,000 bytes, against four stored. The size
            // alone is allowed, so the refusal has to come from weighing the page against its
            // data, and the status is Truncated.
            test::FileBuilder b;
            const std::uint32_t strip = b.data({0, 0, 0, 0});
            b.directory(test::PageEntries(16000, 16000, 1, strip, 4, compression));
            cases.push_back({compression == 1       ? "large_page_none"
                             : compression == 4     ? "large_page_g4"
                             : compression == 5     ? "large_page_lzw"
                             : compression == 32773 ? "large_page_packbits"
                                                    : "large_page_deflate",
                             b.bytes(), 1, true, Status::Truncated});
        }
    }
    {
        test::FileBuilder b;
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(8 * 4 * 3, 1));
        auto entries = test::PageEntries(8, 4, 8, strip, 96);
        // This relies on the order of PageEntries, where positions 2, 4 and 6 belong to tags 258,
        // 262 and 277. The 96 bytes of data would do for three 8-bit samples, which leaves the
        // unequal depths as the fault.
        entries[2] = {258, 3, {8, 8, 16}, {}};
        entries[4] = {262, 3, {2}, {}};
        entries[6] = {277, 3, {3}, {}};
        // The comma expression writes the directory first and takes the bytes after it, so the
        // changed entries are in the file that the case keeps.
        cases.push_back(
            {"unequal_bits_per_sample", (b.directory(entries), b.bytes()), 1, true, Status::BadHeader});
    }
    {
        // LZW data whose first code after the start is no literal: 511 in 9 bits.
        test::FileBuilder b;
        const std::uint32_t strip = b.data({0xFF, 0xFF, 0xFF, 0xFF});
        b.directory(test::PageEntries(8, 4, 8, strip, 4, 5));
        cases.push_back({"bad_lzw_code", b.bytes(), 1, true, Status::BadCode});
    }
    {
        test::FileBuilder b;
        const std::uint32_t strip = b.data({0xFF, 0xFF, 0xFF, 0xFF});
        b.directory(test::PageEntries(8, 4, 8, strip, 4, 34712));
        cases.push_back({"unknown_compression", b.bytes(), 1, true, Status::Unsupported});
    }
    return cases;
}

TEST(TiffReader, BadInputSetsTheAbortFlagOrEndsTheChain) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        const Decoded d = readPage(c.bytes);
        // The count is returned even by a read that aborts, so one bad page does not hide how many
        // there are.
        EXPECT_EQ(d.pages, c.pages);
        EXPECT_EQ(d.aborted, c.aborted);
        EXPECT_EQ(d.status, c.status) << statusText(d.status);
        if (c.status == Status::TooLarge || c.status == Status::Truncated) {
            EXPECT_TRUE(d.bitmap.Empty());  // refused before allocating
        }
        // Counting alone never fails on a readable header.
        TIEBitmap unused;
        bool aborted = false;
        ProgressRecord progress;
        progress.abort = &aborted;
        EXPECT_EQ(ReadTiffPage(unused, c.bytes, nullptr, progress), c.pages);
    }
}

TEST(TiffReader, PagesOfALoopAreReadOnceEach) {
    test::FileBuilder b;
    std::vector<std::uint32_t> dirs;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Each page is filled with a value of its own, 0, 40 or 80, so its first byte tells which
        // directory was read.
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(32, static_cast<std::uint8_t>(40 * i)));
        dirs.push_back(b.directory(test::PageEntries(8, 4, 8, strip, 32)));
    }
    b.link(dirs[0], dirs[1]);
    b.link(dirs[1], dirs[2]);
    // The last link closes the ring; a walk that did not notice directories already met would
    // never end.
    b.link(dirs[2], dirs[0]);
    for (int page = 0; page < 3; ++page) {
        const Decoded d = readPage(b.bytes(), page, true);
        ASSERT_FALSE(d.aborted);
        EXPECT_EQ(d.pages, 3);
        EXPECT_EQ(d.bitmap.Row(0)[0], 40 * page);
    }
    // Index 3 is one past the last page. Asking for it is not a failure: the flag stays clear, the
    // bitmap stays empty, and the count tells the caller why.
    const Decoded beyond = readPage(b.bytes(), 3);
    EXPECT_FALSE(beyond.aborted);
    EXPECT_EQ(beyond.pages, 3);
    EXPECT_TRUE(beyond.bitmap.Empty());
}

// A strip cut short keeps the rows decoded before the cut, with the abort flag set.
TEST(TiffReader, TruncatedStripGivesThePartialPage) {
    pagimo::test::TempFolder folder;
    const std::string file = folder.file("lzw.tif");
    test::WriteSource(file, kGrey8, COMPRESSION_LZW);
    // The handler is global to libtiff, so its warnings stay silent for the rest of the process,
    // not just for this file.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(tif);
    const auto rows = test::LibtiffScanlines(file);

    // Half of the coded bytes go into a new file whose byte count is halved as well. The strip
    // then lies wholly inside the file, so the page is not refused at the outset and it is the
    // decoder that runs out of data.
    raw.resize(raw.size() / 2);
    test::FileBuilder b;
    const std::uint32_t strip = b.data(raw);
    b.directory(
        test::PageEntries(kGrey8.width, kGrey8.height, 8, strip, static_cast<std::uint32_t>(raw.size()), 5));
    // The native format keeps one byte a pixel, so the rows can be compared directly with
    // libtiff's.
    const Decoded d = readPage(b.bytes(), 0, true);
    EXPECT_TRUE(d.aborted);
    EXPECT_EQ(d.status, Status::Truncated);
    ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie8g);
    const std::size_t w = kGrey8.width;
    // Counts the leading rows that equal those of the whole file. At least 3 of the 23 must have
    // survived, and at least one must be missing, or the cut would have tested nothing.
    int good = 0;
    while (good < d.bitmap.Height() &&
           std::memcmp(d.bitmap.Row(good), rows.data() + static_cast<std::size_t>(good) * w, w) == 0) {
        ++good;
    }
    EXPECT_GT(good, 2);
    EXPECT_LT(good, d.bitmap.Height());
    // The rows not decoded are zero.
    const auto pixels = d.bitmap.Pixels();
    // The check starts at the first row that differs, so a row the cut went through has to be zero
    // as a whole too, not half decoded.
    EXPECT_TRUE(std::all_of(
        pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(good) * d.bitmap.RowLength()),
        pixels.end(), [](std::uint8_t v) { return v == 0; }));
}

// Every prefix of a good file returns a count or sets the abort flag; none crashes, and a
// page read without failure has the full size.
TEST(TiffReader, EveryPrefixOfAGoodFileFailsCleanly) {
    struct Case {
        const char* name;
        Source source;
        const char* args;
    };
    const Case cases[] = {
        {"g4", kBilevelWhite, "-c g4 -r 8"},
        {"g3_2d", kBilevelWhite, "-c g3:2d"},
        {"lzw_predictor", kRgb8, "-c lzw:2 -r 6"},
        {"zip_tiled", kGrey8, "-c zip -t -w 16 -l 16"},
        {"jpeg", kRgb8, "-c jpeg"},
        {"palette_packbits_bigendian", kPalette8, "-c packbits -B"},
        {"planar", kRgb8, "-p separate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pagimo::test::TempFolder folder;
        const std::string source = folder.file("source.tif");
        const std::string file = folder.file("file.tif");
        test::WriteSource(source, c.source);
        ASSERT_EQ(test::Run(std::string("tiffcp ") + c.args + " " + source + " " + file), 0);
        const auto bytes = test::ReadBytes(file);
        // There is one read for each length from the empty file to all but the last byte; the
        // small sources keep this affordable.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(n));
            const Decoded d = readPage(prefix);
            EXPECT_GE(d.pages, 0);
            // A prefix may have lost its directory and give no page without an abort, so the width
            // is checked only where an unaborted read produced a bitmap.
            if (!d.aborted && d.pages == 1 && !d.bitmap.Empty()) {
                EXPECT_EQ(d.bitmap.Width(), static_cast<int>(c.source.width));
            }
        }
    }
}

}  // namespace
}  // namespace pagimo::formats

namespace pagimo::formats {
namespace {

TEST(TiffReader, SetsPageParameters) {
    pagimo::test::TempFolder folder;
    const std::string file = folder.file("page.tif");
    test::WriteSource(file, kBilevelWhite, COMPRESSION_CCITTFAX3, true);
    const Decoded d = readPage(test::ReadBytes(file));
    ASSERT_FALSE(d.aborted);
    EXPECT_EQ(d.params.Width, 37);
    EXPECT_EQ(d.params.Height, 23);
    EXPECT_EQ(d.params.BitsPerSample, 1);
    EXPECT_EQ(d.params.SamplesPerPixel, 1);
    // 118.11 x 2.54 is 299.9994, which has to be rounded; cutting off the fraction would give 299.
    EXPECT_EQ(d.params.DpiX, 300);  // 118.11 per centimetre
    EXPECT_EQ(d.params.DpiY, 300);
    EXPECT_EQ(d.params.TIFFCompression, 2);
    EXPECT_EQ(d.params.PhotometricInterpretation, 0);
    EXPECT_EQ(d.params.TIFFPageNumber, 0);  // no PageNumber tag
    EXPECT_EQ(d.params.TIFFPageCount, 0);
    EXPECT_TRUE(d.params.LittleEndian);

    const std::string pages = folder.file("pages.tif");
    const std::string big = folder.file("big.tif");
    // Naming the input three times makes a file of three pages. The next command recodes that
    // file, so both hold the same pictures in different codings and byte orders.
    ASSERT_EQ(test::Run("tiffcp -c g3:2d -B " + file + " " + file + " " + file + " " + big), 0);
    ASSERT_EQ(test::Run("tiffcp -c lzw " + big + " " + pages), 0);
    for (const std::string& path : {big, pages}) {
        SCOPED_TRACE(path);
        for (int i = 0; i < 3; ++i) {
            const Decoded p = readPage(test::ReadBytes(path), i);
            ASSERT_FALSE(p.aborted);
            EXPECT_EQ(p.pages, 3);
            EXPECT_EQ(p.params.LittleEndian, path == pages);
            EXPECT_EQ(p.params.TIFFCompression, path == pages ? 5 : 3);
            EXPECT_EQ(maxDifference(p.bitmap, test::LibtiffRgba(path, i)), 0);
        }
    }
}

// Tags written with libtiff come back in the page parameters.
TEST(TiffReader, ReadsTextsPositionsAndMetadataBlocks) {
    pagimo::test::TempFolder folder;
    const std::string file = folder.file("tags.tif");
    const std::vector<std::uint8_t> icc(300, 0x5A);
    const std::string xmp = "<x:xmpmeta>page</x:xmpmeta>";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        // The second letter of the mode fixes the byte order, b for big-endian and l for
        // little-endian, so both are tested on any machine.
        TIFF* tif = TIFFOpen(file.c_str(), bigEndian ? "wb" : "wl");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, "Scanned letter");
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "First page");
        TIFFSetField(tif, TIFFTAG_PAGENAME, "One");
        // The tag holds two numbers, page 2 and a total of 7, which come back as TIFFPageNumber
        // and TIFFPageCount.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, 2, 7);
        TIFFSetField(tif, TIFFTAG_XPOSITION, 1.5f);
        TIFFSetField(tif, TIFFTAG_YPOSITION, 2.9f);
        // The two resolutions differ so that swapped axes would show.
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
        TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(xmp.size()), xmp.data());
        const std::uint8_t rows[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        // libtiff's function takes a non-const buffer, hence the cast. Samples of 8 bits need no
        // byte swap, so there is no cause for it to change the rows.
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rows[0]), 0, 0);
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rows[1]), 1, 0);
        TIFFClose(tif);

        Decoded d = readPage(test::ReadBytes(file), 0, true);
        ASSERT_FALSE(d.aborted);
        EXPECT_EQ(d.params.TIFFDocumentName, "Scanned letter");
        EXPECT_EQ(d.params.TIFFImageDescription, "First page");
        EXPECT_EQ(d.params.TIFFPageName, "One");
        EXPECT_EQ(d.params.TIFFPageNumber, 2);
        EXPECT_EQ(d.params.TIFFPageCount, 7);
        // Positions are cut to whole numbers, not rounded: 1.5 gives 1 and 2.9 gives 2.
        EXPECT_EQ(d.params.TIFFXPos, 1);
        EXPECT_EQ(d.params.TIFFYPos, 2);
        EXPECT_EQ(d.params.DpiX, 200);
        EXPECT_EQ(d.params.DpiY, 100);
        EXPECT_EQ(d.params.Orientation, 6);
        EXPECT_EQ(d.params.Metadata.icc, icc);
        EXPECT_EQ(std::string(d.params.Metadata.xmp.begin(), d.params.Metadata.xmp.end()), xmp);
        EXPECT_EQ(d.bitmap.Width(), 4);  // not turned unless asked

        // Orientation 6: the first stored row is the right-hand column, top down.
        d.params = {};
        // The first read filled the parameters and they have just been cleared, so the format
        // choice has to be made again along with the request to turn the page.
        d.params.NativePixelFormat = true;
        d.params.AdjustOrientation = true;
        bool aborted = false;
        ProgressRecord progress;
        progress.abort = &aborted;
        ReadTiffPage(d.bitmap, test::ReadBytes(file), &d.params, progress);
        ASSERT_FALSE(aborted);
        ASSERT_EQ(d.bitmap.Width(), 2);
        ASSERT_EQ(d.bitmap.Height(), 4);
        // The stored rows are 1 2 3 4 and 5 6 7 8. The first becomes the right-hand column and the
        // second the left-hand one, so the top row reads 5 1 and the 4 x 2 page becomes 2 x 4.
        const std::uint8_t turned[4][2] = {{5, 1}, {6, 2}, {7, 3}, {8, 4}};
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(d.bitmap.Row(y)[0], turned[y][0]);
            EXPECT_EQ(d.bitmap.Row(y)[1], turned[y][1]);
        }
    }
}

TEST(TiffReader, ReportsProgressAndStopsWhenTheCallerAborts) {
    pagimo::test::TempFolder folder;
    const std::string file = folder.file("rows.tif");
    test::WriteSource(file, kGrey8);
    const auto bytes = test::ReadBytes(file);
    std::vector<int> seen;
    bool aborted = false;
    ProgressRecord progress;
    progress.abort = &aborted;
    // The caller stops a read by setting the shared abort flag, here from inside the progress
    // callback on its fifth call.
    progress.onProgress = [&](int percent) {
        seen.push_back(percent);
        if (seen.size() == 5) aborted = true;
    };
    TIEBitmap bitmap;
    TIOParamsVals params;
    // A read stopped by the caller still returns the page count.
    EXPECT_EQ(ReadTiffPage(bitmap, bytes, &params, progress), 1);
    // Exactly five reports means the flag is looked at before another row is reported.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.front(), 100 / 23);
    // Row 5 of 23 is 21.7 percent, cut to 21. The step must be kept as a fraction: five times the
    // whole step of 4 would give only 20.
    EXPECT_EQ(seen.back(), static_cast<int>(5 * (100.0 / 23)));

    seen.clear();
    // The stopped read left the flag set, so it is cleared before the same bitmap and parameters
    // are used again.
    aborted = false;
    progress.onProgress = [&](int percent) { seen.push_back(percent); };
    ReadTiffPage(bitmap, bytes, &params, progress);
    // There is one report for each of the 23 rows, and the last one must reach 100 in spite of the
    // fractional step.
    EXPECT_EQ(seen.size(), 23u);
    EXPECT_EQ(seen.back(), 100);
}

// A Group 4 page keeps its strip only while the strip is no longer than its pixels, so
// pages sharing one long strip cannot each hold a copy of it.
TEST(TiffReader, KeepsAStoredStripNoLongerThanThePage) {
    // A row of 64 pixels takes 8 bytes, so the four rows are 32 bytes, the length the stored strip
    // is measured against. Zero bits are white to the encoder.
    const std::vector<std::uint8_t> white(8 * 4, 0);
    std::vector<std::uint8_t> coded;
    ASSERT_EQ(encodeFaxStrip(white, 8, 64, 4, {}, coded), Status::Ok);
    for (const std::size_t extra : {std::size_t{0}, std::size_t{32}}) {
        SCOPED_TRACE(extra);
        std::vector<std::uint8_t> strip = coded;
        // The zeros behind the coded data do not disturb decoding, but 32 more bytes make the
        // strip longer than the page's 32 bytes, however short the code itself is.
        strip.resize(coded.size() + extra, 0);
        FileBuilder b;
        const std::uint32_t at = b.data(strip);
        auto entries = test::PageEntries(64, 4, 1, at, static_cast<std::uint32_t>(strip.size()),
                                         COMPRESSION_CCITTFAX4);
        // Position 4 is the photometric entry. The encoder took zero bits as white, so the page
        // has to declare the same.
        entries[4].values = {PHOTOMETRIC_MINISWHITE};
        b.directory(entries);
        const Decoded d = readPage(b.bytes());
        ASSERT_FALSE(d.aborted);
        ASSERT_EQ(d.bitmap.Source() != nullptr, extra == 0);
        if (extra == 0) {
            EXPECT_EQ(d.bitmap.Source()->data, strip);
        }
    }
}

// A read the caller stops keeps the rows up to the row it stopped at, as a read to the
// end gives them, and zero below, whatever the coding.
TEST(TiffReader, RowsAfterTheCallersAbortAreZero) {
    const struct {
        const char* name;
        Source source;
        std::uint16_t compression;
    } cases[] = {
        {"grey uncompressed", kGrey8, COMPRESSION_NONE},
        {"colour LZW", kRgb8, COMPRESSION_LZW},
        {"bilevel Group 4", kBilevelWhite, COMPRESSION_CCITTFAX4},
        {"bilevel Group 3", kBilevelBlack, COMPRESSION_CCITTFAX3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pagimo::test::TempFolder folder;
        const std::string file = folder.file("rows.tif");
        test::WriteSource(file, c.source, c.compression);
        const auto bytes = test::ReadBytes(file);
        // The full read of the same file is the yardstick for the rows that the stopped read
        // keeps.
        const Decoded whole = readPage(bytes);
        ASSERT_FALSE(whole.aborted);
        int rows = 0;
        bool aborted = false;
        ProgressRecord progress;
        progress.abort = &aborted;
        // The flag takes the result of the comparison: false for the first four reports and true
        // for the fifth.
        progress.onProgress = [&](int) { aborted = ++rows == 5; };
        TIEBitmap bitmap;
        TIOParamsVals params;
        ReadTiffPage(bitmap, bytes, &params, progress);
        ASSERT_EQ(bitmap.Height(), whole.bitmap.Height());
        // The fifth row, whose report set the flag, is among those kept. The bitmap still has its
        // full height, so there are rows below it to check for zero.
        const std::size_t kept = 5 * bitmap.RowLength();
        const auto pixels = bitmap.Pixels();
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(kept),
                               whole.bitmap.Pixels().begin()));
        EXPECT_TRUE(std::all_of(pixels.begin() + static_cast<std::ptrdiff_t>(kept), pixels.end(),
                                [](std::uint8_t v) { return v == 0; }));
    }
}

TEST(TiffReader, RecognisesTiffContent) {
    auto good = smallGreyFile();
    auto bigEndian = smallGreyFile(false);
    // Byte 8 is the first one after the header. In a big-endian file the value 0xBA there makes
    // the answer no, although the header is sound.
    auto mmBa = bigEndian;
    mmBa[8] = 0xBA;
    test::FileBuilder noSize;
    // The directory holds nothing but a Compression entry (259). A sound header is therefore not
    // enough: the first directory must also be there and give the size of an image.
    noSize.directory({{259, 3, {1}, {}}});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool tiff;
    } cases[] = {
        {"little_endian", good, true},
        {"big_endian", bigEndian, true},
        {"big_endian_ninth_byte_ba", mmBa, false},
        {"eight_bytes", {good.begin(), good.begin() + 8}, false},
        {"directory_without_size", noSize.bytes(), false},
        {"not_tiff", {'P', '4', '\n', '1', ' ', '1', '\n', 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsTiffStream(c.bytes), c.tiff);
    }
}

}  // namespace
}  // namespace pagimo::formats

namespace pagimo::formats {
namespace {

// Inputs that once exhausted memory or crashed: each must fail with the abort flag,
// quickly and with no large allocation.
TEST(TiffReader, FormerCrashersFailCleanly) {
    // The path starts from the source directory fixed at build time, so the test does not depend
    // on the folder it is started in.
    const std::filesystem::path folder = std::filesystem::path(PAGIMO_SOURCE_DIR) / "tests/data/tiff/crashers";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const Decoded d = readPage(test::ReadBytes(entry.path().string()));
        EXPECT_TRUE(d.aborted);
        EXPECT_TRUE(d.bitmap.Empty());
    }
    // An empty folder would otherwise pass without a single file having been read.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace pagimo::formats

namespace pagimo::formats {
namespace {

// Takes the characters without a closing zero, but keeps a zero that is part of the string; the
// Software test below adds its own that way.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Old-style JPEG: the image is the interchange-format stream that tags 513 and 514 name.
TEST(TiffReader, ReadsOldStyleJpegFromTheInterchangeStream) {
    TIEBitmap source;
    ASSERT_TRUE(source.Allocate(24, 16, TIEPixelFormat::ie24RGB));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            std::uint8_t* p = source.Row(y) + 3 * x;
            // Blue rises to 8 x 15 = 120 and red to 10 x 23 = 230, so both stay within a byte.
            // Smooth slopes lose little in JPEG, which allows a small tolerance at the end.
            p[0] = static_cast<std::uint8_t>(8 * y);
            p[1] = 128;
            p[2] = static_cast<std::uint8_t>(10 * x);
        }
    }
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(source, {90, JpegColorSpace::YCbCr}, jpeg), Status::Ok);
    test::FileBuilder b;
    // One place and one length serve both as the strip (273 and 279) and as the interchange stream
    // (513 and 514).
    const std::uint32_t at = b.data(jpeg);
    const auto length = static_cast<std::uint32_t>(jpeg.size());
    b.directory({{256, 4, {24}, {}},
                 {257, 4, {16}, {}},
                 {258, 3, {8, 8, 8}, {}},
                 {259, 3, {6}, {}},
                 {262, 3, {6}, {}},
                 {273, 4, {at}, {}},
                 {277, 3, {3}, {}},
                 {278, 4, {16}, {}},
                 {279, 4, {length}, {}},
                 {512, 3, {1}, {}},
                 {513, 4, {at}, {}},
                 {514, 4, {length}, {}}});
    const Decoded d = readPage(b.bytes());
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    EXPECT_EQ(d.params.TIFFCompression, 6);
    ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    int worst = 0;
    for (int y = 0; y < 16; ++y) {
        for (int i = 0; i < 24 * 3; ++i)
            worst = std::max(worst, std::abs(d.bitmap.Row(y)[i] - source.Row(y)[i]));
    }
    // The 12 levels allow for the loss at quality 90 and for the way through YCbCr and back.
    EXPECT_LE(worst, 12);
}

// Uncompressed YCbCr with 2 x 1 subsampling: data units Y0 Y1 Cb Cr.
TEST(TiffReader, ReadsSubsampledYCbCr) {
    test::FileBuilder b;
    // Grey (Cb = Cr = 128) at levels 20 and 200, then pure red-ish (Cr high).
    const std::uint32_t strip = b.data({20, 200, 128, 128, 76, 76, 85, 255});
    // Tag 530 sets two pixels across and one down for each pair of chroma samples. The 4 x 1 page
    // is thus two units of 4 bytes, 8 in all, where three full samples a pixel would need 12.
    b.directory({{256, 4, {4}, {}},
                 {257, 4, {1}, {}},
                 {258, 3, {8, 8, 8}, {}},
                 {259, 3, {1}, {}},
                 {262, 3, {6}, {}},
                 {273, 4, {strip}, {}},
                 {277, 3, {3}, {}},
                 {278, 4, {1}, {}},
                 {279, 4, {8}, {}},
                 {530, 3, {2, 1}, {}}});
    const Decoded d = readPage(b.bytes());
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    const std::uint8_t* row = d.bitmap.Row(0);
    // In the second unit red is 76 + 1.402 x (255 - 128), about 254, blue is 76 + 1.772 x (85 -
    // 128), about 0, and green comes out near 0 too. Both pixels of a unit share its chroma, so
    // they are alike.
    const int expected[4][3] = {{20, 20, 20}, {200, 200, 200}, {0, 0, 254}, {0, 0, 254}};  // B, G, R
    for (int x = 0; x < 4; ++x) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(row[3 * x + c], expected[x][c], 2) << x << " " << c;
    }
}

TEST(TiffReader, ReadsTheRequestedSubDirectory) {
    test::FileBuilder b;
    const std::uint32_t small = b.data(std::vector<std::uint8_t>(4, 9));
    const std::uint32_t sub = b.directory(test::PageEntries(2, 2, 8, small, 4));
    const std::uint32_t full = b.data(std::vector<std::uint8_t>(32, 3));
    auto entries = test::PageEntries(8, 4, 8, full, 32);
    entries.push_back({330, 4, {sub}, {}});
    // The sub-directory was written before the main one, so the header has to be pointed at the
    // main one explicitly.
    b.setFirst(b.directory(entries));
    const Decoded page = readPage(b.bytes());
    // The sub-directory hangs on tag 330, not on the chain, so it adds nothing to the page count.
    EXPECT_EQ(page.pages, 1);
    EXPECT_EQ(page.bitmap.Width(), 8);
    Decoded d;
    // Index 0 picks the first offset listed in tag 330. Left unset, as in the read above, the page
    // itself is read. The return value stays the count of main pages.
    d.params.TIFFSubIndex = 0;
    ProgressRecord progress;
    progress.abort = &d.aborted;
    EXPECT_EQ(ReadTiffPage(d.bitmap, b.bytes(), &d.params, progress), 1);
    EXPECT_FALSE(d.aborted);
    EXPECT_EQ(d.bitmap.Width(), 2);
}

// EXIF fields come out as a little-endian IFD body with offsets from its start,
// also from a big-endian file.
TEST(TiffReader, RebuildsTheExifDirectoryAsALittleEndianBlock) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little);
        // The byte order applies to the file alone; the checks below read the rebuilt block as
        // little-endian in both rounds.
        test::FileBuilder b(little);
        const std::uint32_t exif = b.directory({{33434, 4, {1, 2}, {}},  // two LONGs, out of line
                                                {36867, 2, {}, bytesOf("2026:12:21 10:00:00")},
                                                {37385, 3, {16}, {}}});  // SHORT inline
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(32, 3));
        auto entries = test::PageEntries(8, 4, 8, strip, 32);
        entries.push_back({34665, 4, {exif}, {}});
        b.setFirst(b.directory(entries));
        const Decoded d = readPage(b.bytes());
        ASSERT_FALSE(d.aborted);
        EXPECT_TRUE(d.params.HasEXIF);
        const auto& m = d.params.Metadata.exif;
        // The least a block of three entries can take: a 2-byte count, 3 x 12 bytes of entries and
        // a 4-byte link, 42 bytes together.
        ASSERT_GE(m.size(), 2u + 3 * 12 + 4);
        const auto u16 = [&](std::size_t at) { return m[at] | m[at + 1] << 8; };
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16);
        };
        EXPECT_EQ(u16(0), 3);
        EXPECT_EQ(u16(2), 33434);
        // Entry 0 starts at byte 2 and its value field is 8 bytes further on. Two LONGs need 8
        // bytes and the field has 4, so it holds their offset, counted from the start of the
        // block.
        const std::uint32_t longs = u32(2 + 8);
        ASSERT_LE(longs + 8, m.size());
        EXPECT_EQ(u32(longs), 1u);
        EXPECT_EQ(u32(longs + 4), 2u);
        // Entry 1 starts at byte 14, so its offset is read at 22. Entry 2 starts at 26, and its
        // single SHORT fits the field and is read at 34 directly.
        const std::uint32_t date = u32(2 + 12 + 8);
        EXPECT_EQ(std::string(m.begin() + date, m.begin() + date + 19), "2026:12:21 10:00:00");
        EXPECT_EQ(u16(2 + 24 + 8), 16);
    }
}

// Grey samples below 8 bits are widened to 8: 2-bit values by 85, 4-bit by 17 and 7-bit
// by 2 (so 127 gives 254, not full white).
TEST(TiffReader, WidensSmallGreySamples) {
    struct Case {
        std::uint32_t bits;
        std::vector<std::uint32_t> samples;
        std::vector<int> grey;
    };
    const Case cases[] = {
        {2, {0, 1, 2, 3}, {0, 85, 170, 255}},
        {4, {0, 1, 9, 15}, {0, 17, 153, 255}},
        {7, {0, 1, 64, 127}, {0, 2, 128, 254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Rounds the bits up to whole bytes: four 7-bit samples are 28 bits and take 4 bytes.
        std::vector<std::uint8_t> row((c.samples.size() * c.bits + 7) / 8, 0);
        std::size_t bit = 0;
        for (std::uint32_t v : c.samples) {
            // Packs the samples from the highest bit down without gaps, so the 2-bit samples 0, 1,
            // 2, 3 become 00011011. The counter is tested before it is lowered, which lets an
            // unsigned one end after bit 0.
            for (std::uint32_t i = c.bits; i-- > 0; ++bit) {
                if ((v >> i) & 1u) row[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
            }
        }
        test::FileBuilder b;
        const std::uint32_t strip = b.data(row);
        b.setFirst(b.directory(test::PageEntries(static_cast<std::uint32_t>(c.samples.size()), 1, c.bits, strip,
                                                 static_cast<std::uint32_t>(row.size()))));
        const Decoded d = readPage(b.bytes());
        ASSERT_FALSE(d.aborted);
        ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
        for (std::size_t x = 0; x < c.samples.size(); ++x) {
            EXPECT_EQ(d.bitmap.Row(0)[3 * x], c.grey[x]) << x;
        }
    }
}

// 16-bit grey keeps its high byte, except for 12-bit data marked by its Software tag,
// which is shifted right by 4.
TEST(TiffReader, Grey16KeepsTheHighByteOr12BitsByTheSoftwareTag) {
    struct Case {
        std::string software;
        int grey;
    };
    // Only the second row's text selects the shift. The third differs just in its version, which
    // shows that the start of the text alone does not decide.
    const Case cases[] = {{"", 0x0A}, {"Look@Molli v1.1 beta", 0xAB}, {"Look@Molli v1.0", 0x0A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.software);
        test::FileBuilder b;
        // In little-endian order the bytes BC 0A are 0x0ABC. The high byte is 0x0A, while a shift
        // right by 4 gives 0xAB, so the two rules cannot be confused.
        const std::uint32_t strip = b.data({0xBC, 0x0A, 0xBC, 0x0A});
        auto entries = test::PageEntries(2, 1, 16, strip, 4);
        // A TIFF text ends with a zero byte, which is appended here because bytesOf adds none.
        if (!c.software.empty()) entries.push_back({305, 2, {}, bytesOf(c.software + '\0')});
        // A TIFF directory lists its tags in ascending order, so the appended entry is sorted into
        // place.
        std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.tag < y.tag; });
        b.setFirst(b.directory(entries));
        const Decoded d = readPage(b.bytes());
        ASSERT_FALSE(d.aborted);
        ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
        EXPECT_EQ(d.bitmap.Row(0)[0], c.grey);
        // Byte 5 is the red of the second pixel and byte 0 the blue of the first, so both pixels
        // are covered.
        EXPECT_EQ(d.bitmap.Row(0)[5], c.grey);
    }
}

// The EXIF fields a page keeps include those stored in the main directory (camera make,
// artist, rights notice), so a page written back with its EXIF block keeps them.
TEST(TiffReader, ExifBlockHoldsTheMainDirectoryExifFields) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little);
        test::FileBuilder b(little);
        const std::uint32_t exif = b.directory({{33434, 4, {1, 2}, {}}});
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(32, 3));
        auto entries = test::PageEntries(8, 4, 8, strip, 32);
        entries.push_back({269, 2, {}, bytesOf("not exif")});
        entries.push_back({271, 2, {}, bytesOf("Acme Optics")});
        entries.push_back({315, 2, {}, bytesOf("Ann")});
        entries.push_back({33432, 2, {}, bytesOf("(c) Ann")});
        entries.push_back({34665, 4, {exif}, {}});
        std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.tag < y.tag; });
        b.setFirst(b.directory(entries));
        const Decoded d = readPage(b.bytes());
        ASSERT_FALSE(d.aborted);
        const auto& m = d.params.Metadata.exif;
        const auto u16 = [&](std::size_t at) { return m[at] | m[at + 1] << 8; };
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16);
        };
        ASSERT_GE(m.size(), 2u);
        std::map<int, std::string> texts;
        std::vector<int> tags;
        for (int i = 0; i < u16(0); ++i) {
            const std::size_t at = 2 + 12 * static_cast<std::size_t>(i);
            ASSERT_LE(at + 12, m.size());
            tags.push_back(u16(at));
            // Type 2 is text. The LONG field 33434 goes into the list of tags but has no text to
            // collect.
            if (u16(at + 2) != 2) continue;
            const std::uint32_t count = u32(at + 4);
            // Up to four characters stand in the value field itself, as for "Ann" with or without
            // a closing zero; longer texts are found at an offset from the start of the block.
            const std::size_t value = count <= 4 ? at + 8 : u32(at + 8);
            // A wrong count or offset ends the test here, before the string below would be built
            // from bytes outside the block.
            ASSERT_LE(value + count, m.size());
            std::string text(m.begin() + static_cast<std::ptrdiff_t>(value),
                             m.begin() + static_cast<std::ptrdiff_t>(value + count));
            // Cutting at the first zero makes the comparison independent of whether the count
            // includes a closing zero.
            texts[u16(at)] = text.substr(0, text.find('\0'));
        }
        std::sort(tags.begin(), tags.end());
        // The fields of the main directory and of the EXIF directory are in one block. The
        // document name (269), the image layout tags and the pointer to the EXIF directory (34665)
        // must not be in it.
        EXPECT_EQ(tags, (std::vector<int>{271, 315, 33432, 33434}));
        EXPECT_EQ(texts[271], "Acme Optics");
        EXPECT_EQ(texts[315], "Ann");
        EXPECT_EQ(texts[33432], "(c) Ann");
    }
}

}  // namespace
}  // namespace pagimo::formats

namespace pagimo::formats {
namespace {

// A 3 x 2 page stored as rows {1 2 3}, {4 5 6}, turned upright for each Orientation.
TEST(TiffReader, AdjustOrientationTurnsThePageUpright) {
    struct Case {
        int orientation;
        int width;
        std::vector<std::uint8_t> rows;  // visual rows, top first
    };
    // Orientations 5 to 8 swap width and height. With 6, the stored row 1 2 3 becomes the
    // right-hand column read downwards, giving 4 1, 5 2, 6 3; with 8 it becomes the left-hand
    // column read upwards, giving 3 6, 2 5, 1 4.
    const Case cases[] = {
        {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}},
        {4, 3, {4, 5, 6, 1, 2, 3}}, {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}},
        {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Turning a bilevel page moves single bits within bytes, so it is checked apart from
        // pixels of a whole byte.
        for (bool bilevel : {false, true}) {
            test::FileBuilder b;
            // Bilevel: pixel value v is white when v is odd; rows 101 and 010.
            const std::uint32_t strip = bilevel ? b.data({0xA0, 0x40}) : b.data({1, 2, 3, 4, 5, 6});
            auto entries = test::PageEntries(3, 2, bilevel ? 1 : 8, strip, bilevel ? 2 : 6);
            entries.push_back({274, 3, {static_cast<std::uint32_t>(c.orientation)}, {}});
            Decoded d;
            // The native format keeps one byte, or one bit, a pixel, so the result can be compared
            // directly with the table.
            d.params.NativePixelFormat = true;
            d.params.AdjustOrientation = true;
            ProgressRecord progress;
            progress.abort = &d.aborted;
            b.directory(entries);
            ReadTiffPage(d.bitmap, b.bytes(), &d.params, progress);
            ASSERT_FALSE(d.aborted);
            ASSERT_EQ(d.bitmap.Width(), c.width);
            // Turning keeps the 6 pixels, so the height follows from the width: 2 for a width of
            // 3, and 3 for a width of 2.
            ASSERT_EQ(d.bitmap.Height(), 6 / c.width);
            for (int i = 0; i < 6; ++i) {
                // The table lists the visual rows one after the other; with a width of 2, i = 3 is
                // column 1 of row 1.
                const int x = i % c.width, y = i / c.width;
                const std::uint8_t v = c.rows[static_cast<std::size_t>(i)];
                if (bilevel) {
                    EXPECT_EQ(d.bitmap.GetBit(x, y), v % 2 == 1) << i;
                } else {
                    EXPECT_EQ(d.bitmap.Row(y)[x], v) << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pagimo::formats

namespace pagimo::formats {
namespace {

// ---- files whose cost was once far beyond their size ----

// Reads every page as a document is read (chain walked once, one budget); the statuses
// of the pages, and the pages' metadata bytes together.
struct DocumentRead {
    // One status for each page in the order of the chain; the list stays empty when no chain could
    // be read.
    std::vector<Status> statuses;
    std::uint64_t metadataBytes = 0;
    bool anyPixels = false;
};

DocumentRead readDocument(const std::vector<std::uint8_t>& bytes, bool parametersOnly = false) {
    DocumentRead read;
    const TiffBytes file(bytes);
    const auto chain = ReadTiffChain(file);
    // A file without a readable chain gives an empty result, which the callers notice by the
    // number of statuses.
    if (!chain) return read;
    // Stands outside the loop so that what one page uses counts against the pages after it. With a
    // budget for each page, pages sharing the same data could each use it in full.
    TiffReadBudget budget;
    for (int i = 0; i < chain->count(); ++i) {
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.ImageIndex = i;
        Status status = Status::Ok;
        TiffReadOptions options;
        options.status = &status;
        options.budget = &budget;
        options.parametersOnly = parametersOnly;
        // The chain is handed in and not walked again for each page. No abort flag is given, so a
        // failure shows only in `status`, and the loop goes on to the next page.
        ReadTiffPage(bitmap, file, *chain, &params, {}, options);
        read.statuses.push_back(status);
        const MetadataBlocks& m = params.Metadata;
        read.metadataBytes += m.iptc.size() + m.xmp.size() + m.annotations.size() + m.icc.size() +
                              m.exif.size() + m.gps.size();
        read.anyPixels = read.anyPixels || !bitmap.Empty();
    }
    return read;
}

TEST(TiffReaderCost, MetadataCopiesStayWithinTheFile) {
    const auto exif = test::ExifEntriesCoveringTheFile();
    EXPECT_TRUE(test::WithinMemory([&] {
        // Both kinds of read are tried, because the metadata is copied even when no pixels are
        // decoded.
        for (const bool parametersOnly : {true, false}) {
            TIEBitmap bitmap;
            TIOParamsVals params;
            TiffReadOptions options;
            options.parametersOnly = parametersOnly;
            ReadTiffPage(bitmap, exif, &params, {}, options);
            // One entry of the file's size still fits; the other 7999 are left out.
            if (!params.HasEXIF || params.Metadata.exif.size() > exif.size() + 64) return false;
        }
        return true;
    }));
    const auto shared = test::PagesSharingMetadata();
    EXPECT_TRUE(test::WithinMemory([&] {
        for (const bool parametersOnly : {true, false}) {
            const DocumentRead read = readDocument(shared, parametersOnly);
            // The limit holds for the 3000 pages together and so depends on the budget that
            // readDocument shares between them; a limit for each page alone would allow 3000 times
            // as much.
            if (read.statuses.size() != 3000 || read.metadataBytes > shared.size()) return false;
        }
        return true;
    }));
    // Blocks are kept in tag order while they fit: four blocks of 1000 bytes sharing
    // one place in a file of 1.2 KB leave room for one copy.
    const auto few = test::PagesSharingMetadata(1, 1000);
    TIEBitmap bitmap;
    TIOParamsVals params;
    ReadTiffPage(bitmap, few, &params, {});
    // One block of 1000 bytes fits into the file's size. A second would bring the sum to 2000,
    // past the 1.2 KB, so the XMP and ICC blocks are left out while the read itself goes on.
    EXPECT_EQ(params.Metadata.iptc.size(), 1000u);
    EXPECT_TRUE(params.Metadata.xmp.empty());
    EXPECT_TRUE(params.Metadata.icc.empty());
}

TEST(TiffReaderCost, PagesTheirDataCannotHoldAreRefusedBeforeAllocating) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Status status;
    } cases[] = {
        {"strip_byte_counts_zero", test::StripsCountedAgain(true), Status::Truncated},
        {"overlapping_strips", test::StripsCountedAgain(false), Status::Truncated},
        {"old_jpeg", test::OldJpegDeclaringAHugePage(), Status::Truncated},
        {"unknown_coding", test::UnknownCodingHugePage(), Status::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty bitmap at the end does not prove that none was made and dropped on the way, so
        // the read also has to stay within the memory limit.
        EXPECT_TRUE(test::WithinMemory([&] {
            const Decoded d = readPage(c.bytes);
            return d.aborted && d.status == c.status && d.bitmap.Empty();
        }));
    }
}

// Pages sharing one strip table are charged for it once each: together they may not
// need more data than the file holds.
TEST(TiffReaderCost, PagesSharingAStripTableCannotMultiplyItsCost) {
    const auto deflate = test::PagesSharingADeflateStrip();
    EXPECT_TRUE(test::WithinMemory([&] {
        const DocumentRead read = readDocument(deflate);
        // The first page may use the strip. When pages 2 to 6 claim the same bytes, the shared
        // budget has none left for them, and they count as pages without enough data.
        return read.statuses.size() == 6 && read.statuses[0] == Status::Ok &&
               std::all_of(read.statuses.begin() + 1, read.statuses.end(),
                           [](Status s) { return s == Status::Truncated; });
    }));
    const auto fax = test::PagesSharingAFaxStrip();
    EXPECT_TRUE(test::WithinMemory([&] {
        const DocumentRead read = readDocument(fax);
        // The number of good pages is not fixed here, only its bounds. The division rounds down: a
        // file of 5000 bytes could pay for 4 pages, as 4 x 1024 is 4096 and a fifth would need
        // 5120.
        const auto ok = std::count(read.statuses.begin(), read.statuses.end(), Status::Ok);
        // Each page needs a bit per row, 1 KB: no more pages than the file has kilobytes.
        return read.statuses.size() == 100 && ok >= 1 && static_cast<std::size_t>(ok) <= fax.size() / 1024;
    }));
}

TEST(TiffReaderCost, TheBudgetRefusesPagesBeyondItsDecodedBytes) {
    const auto pages = test::PagesSharingADeflateStrip(1);
    TiffReadBudget budget;
    // The limit is 100 x 2^20 = 104,857,600 bytes. The first page of the same fixture reads well
    // under the default budget in the test above, so it is the lowered limit that refuses this
    // one.
    budget.maxHeldBytes = std::uint64_t{100} << 20;  // the page takes 104 MB
    TIEBitmap bitmap;
    TIOParamsVals params;
    Status status = Status::Ok;
    TiffReadOptions options;
    options.status = &status;
    options.budget = &budget;
    bool aborted = false;
    ProgressRecord progress;
    progress.abort = &aborted;
    ReadTiffPage(bitmap, pages, &params, progress, options);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(status, Status::TooLarge);
    // A page over the pixel limit gives TooLarge as well; this flag tells that it was the budget
    // that ran out.
    EXPECT_TRUE(budget.exhausted);
    EXPECT_TRUE(bitmap.Empty());
}

TEST(TiffReader, PlanesOfHugeRowsPerStripAreReadFromTheirOwnStrips) {
    // Rounding up the strips of a plane adds the rows per strip to the height, and a huge value
    // can wrap that sum in 32 bits. With a strip count of zero for each plane, all three planes
    // would be read from the first strip.
    const auto bytes = test::PlanarWithHugeRowsPerStrip();
    const Decoded d = readPage(bytes);
    ASSERT_FALSE(d.aborted) << statusText(d.status);
    ASSERT_EQ(d.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            const std::uint8_t* p = d.bitmap.Row(y) + 3 * x;
            // The three planes hold 10, 20 and 30 for red, green and blue, and the bitmap stores
            // blue first. Three different values show that each plane came from its own strip.
            EXPECT_EQ(p[0], 30);
            EXPECT_EQ(p[1], 20);
            EXPECT_EQ(p[2], 10);
        }
    }
}

TEST(TiffReader, ReadsOnlyClassicHeaders) {
    const auto good = smallGreyFile();
    // Replaces the low byte of the version, at offset 2 of a little-endian header. The high byte
    // stays 0, so the argument is the version as read.
    const auto withVersion = [&](std::uint8_t version) {
        auto bytes = good;
        bytes[2] = version;
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        TiffHeaderKind kind;
    } cases[] = {
        {"classic", good, TiffHeaderKind::Classic},
        {"bigtiff", withVersion(43), TiffHeaderKind::BigTiff},
        {"version_44", withVersion(44), TiffHeaderKind::DamagedVersion},
        {"version_0", withVersion(0), TiffHeaderKind::DamagedVersion},
        {"not_tiff", {'P', '4', 0, 0, 0, 0, 0, 0}, TiffHeaderKind::NotTiff},
        {"short", {'I', 'I', 42}, TiffHeaderKind::NotTiff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyTiffHeader(TiffBytes(c.bytes)), c.kind);
        const Decoded d = readPage(c.bytes);
        // The three entry points have to agree. Whatever is not a classic header makes the read
        // abort with no pages and makes IsTiffStream say no, while ClassifyTiffHeader alone tells
        // the reasons apart.
        const bool classic = c.kind == TiffHeaderKind::Classic;
        EXPECT_EQ(d.aborted, !classic);
        EXPECT_EQ(d.pages, classic ? 1 : 0);
        EXPECT_EQ(IsTiffStream(c.bytes), classic);
    }
}

}  // namespace
}  // namespace pagimo::formats
