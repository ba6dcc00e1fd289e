// Every reader against files made by independent tools (ImageMagick, OpenJPEG's
// opj_compress), compared pixel by pixel with the tool's own decoding of the same file.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "formats/bmp_reader.h"
#include "formats/ico_reader.h"
#include "formats/jpeg2000_reader.h"
#include "formats/jpeg_reader.h"
#include "formats/pcx_reader.h"
#include "formats/png_reader.h"
#include "formats/pnm_reader.h"
#include "formats/tga_reader.h"
#include "formats/wbmp_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

using oracle::kConvert;

constexpr const char* kOpjCompress = "/usr/bin/opj_compress";
constexpr const char* kOpjDecompress = "/usr/bin/opj_decompress";

// One row of the table below: how to make a file, which reader takes it and what that reader must
// report. For OpenJPEG cases make holds opj_compress options and no coder prefix.
struct ToolCase {
    const char* name;
    const char* file;  // written by the tool, inside the test's folder
    const char* make;  // tool arguments between the source image and the output name
    ImageReader reader;
    TIEPixelFormat format;
    int tolerance;          // largest sample difference allowed against the tool's decoding
    int dpi;                // expected DpiX and DpiY
    bool jpeg2000 = false;  // made and decoded by OpenJPEG's tools instead of ImageMagick
};

// Lets GoogleTest show the case name in its messages; without it the struct would be printed as
// raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// Each reader's header-only form.
ImageHeaderReader headerReaderOf(ImageReader reader) {
    // Pairs are found by comparing the full reader with the first member. The callers use the
    // result without a null check, so a reader added to kToolCases needs its pair here too.
    const std::pair<ImageReader, ImageHeaderReader> pairs[] = {
        {ReadBmp, ReadBmpHeader},   {ReadIco, ReadIcoHeader}, {ReadJpeg2000, ReadJpeg2000Header},
        {ReadJpeg, ReadJpegHeader}, {ReadPcx, ReadPcxHeader}, {ReadPng, ReadPngHeader},
        {ReadPnm, ReadPnmHeader},   {ReadTga, ReadTgaHeader}, {ReadWbmp, ReadWbmpHeader},
    };
    for (const auto& [full, header] : pairs)
        if (full == reader) return header;
    return nullptr;
}

// A header read of data whose full read gave bitmap and read: the same record (but the
// palette) and the bitmap's format.
void expectHeaderAgrees(ImageReader reader, std::span<const std::uint8_t> data, const TIEBitmap& bitmap,
                        const TIOParamsVals& read) {
    TIOParamsVals params;
    // The index is an input to the reader as well as part of the record, so both reads have to
    // start from the same one.
    params.ImageIndex = read.ImageIndex;
    TIEPixelFormat format = TIEPixelFormat::None;
    // A failed assertion leaves only this helper, and the calling test goes on. It also keeps the
    // comparisons below from running on a record that was never filled.
    ASSERT_EQ(headerReaderOf(reader)(data, params, format, {}), Status::Ok);
    EXPECT_EQ(format, bitmap.PixelFormat());
    EXPECT_EQ(params.Width, read.Width);
    EXPECT_EQ(params.Height, read.Height);
    EXPECT_EQ(params.DpiX, read.DpiX);
    EXPECT_EQ(params.DpiY, read.DpiY);
    EXPECT_EQ(params.BitsPerSample, read.BitsPerSample);
    EXPECT_EQ(params.SamplesPerPixel, read.SamplesPerPixel);
    EXPECT_EQ(params.ImageIndex, read.ImageIndex);
}

// The source: a 23x17 colour pattern (odd sizes exercise row padding).
const char* const kSource = "-seed 1 -size 23x17 plasma: -depth 8";

// A dpi of 0 skips the resolution check. Tolerance is 0 where both decoders must agree exactly and
// above 0 for cases such as alpha blending, reduced sample depths and JPEG, where rounding may
// differ. The '!' in a resize forces the exact size regardless of the aspect ratio, and the alpha
// expression 'i/w' rises from 0 at the left edge to 22/23 at the right.
const ToolCase kToolCases[] = {
    {"bmp24", "a.bmp", "-density 150 -units PixelsPerInch BMP3:", ReadBmp, TIEPixelFormat::ie24RGB, 0, 150},
    {"bmp8", "b.bmp", "-colors 200 -type Palette BMP3:", ReadBmp, TIEPixelFormat::ie8p, 0, 300},
    {"bmp4", "c.bmp", "-colors 12 -type Palette BMP3:", ReadBmp, TIEPixelFormat::ie8p, 0, 300},
    {"bmp1", "d.bmp", "-monochrome BMP3:", ReadBmp, TIEPixelFormat::ie1g, 0, 300},
    {"bmp rle8", "e.rle", "-colors 200 -type Palette -compress RLE BMP3:", ReadBmp, TIEPixelFormat::ie8p, 0,
     300},
    {"bmp v5 565", "f.bmp", "-define bmp:subtype=RGB565 BMP:", ReadBmp, TIEPixelFormat::ie24RGB, 1, 300},
    {"bmp v5 32 alpha", "g.bmp", "-alpha set -channel A -fx 'i/w' +channel BMP:", ReadBmp,
     TIEPixelFormat::ie24RGB, 1, 300},
    {"bmp core", "h.dib", "BMP2:", ReadBmp, TIEPixelFormat::ie24RGB, 0, 300},
    {"pcx24", "a.pcx", "-density 120 -units PixelsPerInch PCX:", ReadPcx, TIEPixelFormat::ie24RGB, 0, 120},
    {"pcx8", "b.pcx", "-colors 200 -type Palette PCX:", ReadPcx, TIEPixelFormat::ie8p, 0, 0},
    {"ico bmp", "a.ico", "-resize 32x32! ICO:", ReadIco, TIEPixelFormat::ie24RGB, 0, 300},
    {"ico bmp alpha", "b.ico", "-resize 16x16! -alpha set -channel A -fx 'j/h' +channel ICO:", ReadIco,
     TIEPixelFormat::ie24RGB, 1, 300},
    {"ico png", "c.cur", "-resize 256x256! ICO:", ReadIco, TIEPixelFormat::ie24RGB, 0, 0},
    {"tga24", "a.tga", "TGA:", ReadTga, TIEPixelFormat::ie24RGB, 0, 300},
    {"tga24 rle", "b.vst", "-compress RLE TGA:", ReadTga, TIEPixelFormat::ie24RGB, 0, 300},
    {"tga grey", "c.icb", "-colorspace Gray TGA:", ReadTga, TIEPixelFormat::ie8g, 0, 300},
    {"tga grey rle", "d.tga", "-colorspace Gray -compress RLE TGA:", ReadTga, TIEPixelFormat::ie8g, 0, 300},
    {"tga mapped", "e.targa", "-type Palette -colors 30 TGA:", ReadTga, TIEPixelFormat::ie8p, 0, 300},
    {"tga mapped rle", "f.vda", "-type Palette -colors 30 -compress RLE TGA:", ReadTga, TIEPixelFormat::ie8p, 0,
     300},
    {"tga32 alpha", "g.tga", "-alpha set -channel A -fx 'i/w' +channel TGA:", ReadTga, TIEPixelFormat::ie24RGB,
     1, 300},
    {"ppm raw", "a.ppm", "PPM:", ReadPnm, TIEPixelFormat::ie24RGB, 0, 300},
    {"ppm plain", "b.pxm", "-compress none PPM:", ReadPnm, TIEPixelFormat::ie24RGB, 0, 300},
    {"ppm raw 16", "c.pix", "-depth 16 PPM:", ReadPnm, TIEPixelFormat::ie24RGB, 1, 300},
    {"ppm plain 16", "d.ppm", "-depth 16 -compress none PPM:", ReadPnm, TIEPixelFormat::ie24RGB, 1, 300},
    {"pgm raw", "e.pgm", "-colorspace Gray PGM:", ReadPnm, TIEPixelFormat::ie8g, 0, 300},
    {"pgm plain", "f.pgm", "-colorspace Gray -compress none PGM:", ReadPnm, TIEPixelFormat::ie8g, 0, 300},
    {"pgm 4 bit", "g.pgm", "-colorspace Gray -depth 4 PGM:", ReadPnm, TIEPixelFormat::ie8g, 0, 300},
    {"pbm raw", "h.pbm", "-monochrome PBM:", ReadPnm, TIEPixelFormat::ie1g, 0, 300},
    {"pbm plain", "i.pbm", "-monochrome -compress none PBM:", ReadPnm, TIEPixelFormat::ie1g, 0, 300},
    {"wbmp", "a.wbmp", "WBMP:", ReadWbmp, TIEPixelFormat::ie1g, 0, 300},
    {"png24", "a.png", "-density 200 -units PixelsPerInch PNG24:", ReadPng, TIEPixelFormat::ie24RGB, 0, 200},
    {"png palette", "b.png", "-colors 60 PNG8:", ReadPng, TIEPixelFormat::ie8p, 0, 0},
    {"png grey", "c.png", "-colorspace Gray -depth 8 PNG:", ReadPng, TIEPixelFormat::ie8g, 0, 0},
    {"png grey 16", "d.png", "-colorspace Gray -depth 16 PNG:", ReadPng, TIEPixelFormat::ie8g, 1, 0},
    {"png 48", "e.png", "-depth 16 PNG48:", ReadPng, TIEPixelFormat::ie24RGB, 1, 0},
    {"png 1 bit", "f.png", "-monochrome -depth 1 PNG:", ReadPng, TIEPixelFormat::ie1g, 0, 0},
    {"png interlaced", "g.png", "-interlace PNG PNG24:", ReadPng, TIEPixelFormat::ie24RGB, 0, 0},
    {"png alpha", "h.png", "-alpha set -channel A -fx 'i/w' +channel PNG32:", ReadPng, TIEPixelFormat::ie24RGB,
     1, 0},
    {"jpeg", "a.jpe", "-quality 90 -density 96 -units PixelsPerInch JPEG:", ReadJpeg, TIEPixelFormat::ie24RGB,
     1, 96},
    {"jpeg cmyk", "b.jpg", "-colorspace CMYK -quality 95 JPEG:", ReadJpeg, TIEPixelFormat::ie24RGB, 3, 0},
    {"j2k lossless", "a.j2k", "-n 3", ReadJpeg2000, TIEPixelFormat::ie24RGB, 0, 300, true},
    {"j2k lossy", "b.j2c", "-n 3 -r 20", ReadJpeg2000, TIEPixelFormat::ie24RGB, 0, 300, true},
    {"j2k grey", "c.jpc", "-n 2 -I", ReadJpeg2000, TIEPixelFormat::ie8g, 0, 300, true},
};

// The tool's coder prefix ("TGA:") of a make string, so extensions the tool does not
// know (".vda") are read with the coder that wrote them.
std::string coderOf(const std::string& make) {
    // Takes the text from the last space before the last colon up to and including that colon:
    // "-colors 60 PNG8:" gives "PNG8:". With no space the whole prefix is used, so "PPM:" stays
    // "PPM:". make must contain a colon, which is why the OpenJPEG cases never come here.
    const auto colon = make.rfind(':');
    const auto start = make.rfind(' ', colon);
    std::string coder = make.substr(start == std::string::npos ? 0 : start + 1,
                                    colon + 1 - (start == std::string::npos ? 0 : start + 1));
    // The numbered names choose a variant when writing. For reading they are folded into the plain
    // coder, so "BMP3:" becomes "BMP:".
    return coder == "BMP3:" || coder == "BMP2:"                                              ? "BMP:"
           : coder == "PNG8:" || coder == "PNG24:" || coder == "PNG32:" || coder == "PNG48:" ? "PNG:"
                                                                                             : coder;
}

// Both parameterised tests build their files through make. GoogleTest constructs a new fixture for
// each test, so each case gets its own m_temp.
class ToolFiles : public ::testing::TestWithParam<ToolCase> {
protected:
    void SetUp() override {
        if (!oracle::toolAvailable(kConvert) || !oracle::toolAvailable(kOpjCompress)) {
            GTEST_SKIP() << "ImageMagick or OpenJPEG's tools are not installed";
        }
    }

    // Makes the case's file and the tool's decoding of it; false when a tool failed.
    bool make(const ToolCase& c, std::string& file, std::string& reference) {
        file = m_temp.file(c.file);
        reference = m_temp.file(std::string(c.file) + ".ref.ppm");
        const std::string convert = kConvert;
        if (!c.jpeg2000) {
            // The second command runs only if the first one succeeded. It decodes the same file
            // that our reader gets, so losses from coding affect both sides alike, and it flattens
            // transparency over white to match the readers' output.
            return oracle::run(convert + " " + kSource + " " + c.make + file) &&
                   oracle::run(convert + " " + coderOf(c.make) + file +
                               " -auto-orient -background white -alpha remove -depth 8 " + reference);
        }
        const bool grey = c.format == TIEPixelFormat::ie8g;
        // OpenJPEG's tools choose the image format by file extension, so a grey case needs .pgm
        // for both its source and its reference, and a colour case .ppm.
        const std::string source = m_temp.file(grey ? "source.pgm" : "source.ppm");
        if (grey) reference = m_temp.file(std::string(c.file) + ".ref.pgm");
        return oracle::run(convert + " " + kSource + (grey ? " -colorspace Gray " : " ") + source) &&
               oracle::run(std::string(kOpjCompress) + " -i " + source + " -o " + file + " " + c.make) &&
               oracle::run(std::string(kOpjDecompress) + " -i " + file + " -o " + reference);
    }

    pagimo::test::TempFolder m_temp;
};

TEST_P(ToolFiles, ReaderGivesTheToolsPixels) {
    const ToolCase& c = GetParam();
    {
        std::string file, reference;
        ASSERT_TRUE(make(c, file, reference));
        const auto expected = oracle::readNetpbm(reference);
        ASSERT_TRUE(expected);
        TIEBitmap bitmap;
        TIOParamsVals params;
        // The tool wrote a single image, so index 4 points past it. The reader still has to
        // succeed and leave the value as it was, which is checked below.
        params.ImageIndex = 4;
        ASSERT_EQ(c.reader(oracle::readBytes(file), bitmap, params, {}), Status::Ok);
        EXPECT_EQ(bitmap.PixelFormat(), c.format);
        // A negative result means the sizes differ. It needs its own check, because it would pass
        // the tolerance test.
        const int difference = oracle::maxDifference(bitmap, *expected);
        EXPECT_GE(difference, 0) << "size differs";
        EXPECT_LE(difference, c.tolerance);
        EXPECT_EQ(params.Width, expected->width);
        EXPECT_EQ(params.Height, expected->height);
        if (c.dpi != 0) {
            EXPECT_EQ(params.DpiX, c.dpi);
            EXPECT_EQ(params.DpiY, c.dpi);
        }
        // Palette, grey and one-bit bitmaps count as one sample per pixel; a palette index is not
        // counted as three colours.
        EXPECT_EQ(params.SamplesPerPixel, bitmap.PixelFormat() == TIEPixelFormat::ie24RGB ? 3 : 1);
        EXPECT_EQ(params.ImageIndex, 4);
        expectHeaderAgrees(c.reader, oracle::readBytes(file), bitmap, params);
    }
}

// Every prefix of a good file: a clean status, an empty bitmap on failure, and a failure
// for every prefix that lacks half of the file.
TEST_P(ToolFiles, EveryPrefixFailsCleanly) {
    const ToolCase& c = GetParam();
    {
        std::string file, reference;
        ASSERT_TRUE(make(c, file, reference));
        const auto bytes = oracle::readBytes(file);
        // Starts with the empty input and stops one byte short of the full file, which the test
        // above covers.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            TIEBitmap bitmap;
            TIOParamsVals params;
            const Status s = c.reader(std::span(bytes).first(n), bitmap, params, {});
            ASSERT_NE(s, Status::Internal) << n;
            ASSERT_TRUE(s == Status::Ok || bitmap.Empty()) << n;
            // For a file of 100 bytes, lengths 0 to 49 must fail. From 50 on Ok is allowed too,
            // since the bytes cut off may be ones the reader can do without.
            ASSERT_TRUE(n >= bytes.size() / 2 || s != Status::Ok) << n;
            TIOParamsVals header;
            TIEPixelFormat format{};
            const Status h = headerReaderOf(c.reader)(std::span(bytes).first(n), header, format, {});
            // The header read may succeed where the full read fails, because it can have what it
            // needs long before the pixels end. So its status is only barred from being Internal
            // here.
            ASSERT_NE(h, Status::Internal) << n;
            if (s == Status::Ok) {
                // The helper's own messages do not carry the prefix length, so the trace adds it.
                SCOPED_TRACE(n);
                expectHeaderAgrees(c.reader, std::span(bytes).first(n), bitmap, params);
            }
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<ToolCase>& info) {
    std::string name = info.param.name;
    // Test names may hold only letters, digits and underscores, so "bmp v5 565" becomes
    // "bmp_v5_565". Names in the table must stay distinct after this replacement.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Each row of the table runs through both tests of the fixture, so a new row gets the pixel
// comparison and the prefix check without further code.
INSTANTIATE_TEST_SUITE_P(Readers, ToolFiles, ::testing::ValuesIn(kToolCases), caseName);

}  // namespace
}  // namespace pagimo::formats
