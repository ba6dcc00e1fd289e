// Qt's image readers as a second independent decoder of the files ImageMagick makes:
// each of our readers must give the pixels QImage gives (transparency over white).
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "formats/bmp_reader.h"
#include "formats/image_reader.h"
#include "formats/png_reader.h"
#include "formats/pnm_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

// make ends in an ImageMagick coder prefix such as "BMP3:", and the output path is appended to it
// directly, so it must have no trailing space. tolerance is the largest difference allowed in one
// colour sample.
struct QtCase {
    const char* name;
    const char* file;
    const char* make;
    ImageReader reader;
    int tolerance = 1;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const QtCase& c, std::ostream* os) { *os << c.name; }

const QtCase kQtCases[] = {
    {"bmp24", "a.bmp", "BMP3:", ReadBmp},
    {"bmp rle8", "b.bmp", "-colors 100 -type Palette -compress RLE BMP3:", ReadBmp},
    {"bmp4", "c.bmp", "-colors 9 -type Palette BMP3:", ReadBmp},
    {"bmp1", "d.bmp", "-monochrome BMP3:", ReadBmp},
    // Qt widens 5- and 6-bit samples by a shift, leaving the low bits 0 (31 becomes 248);
    // we scale them to the full range as ImageMagick does.
    {"bmp 565", "e.bmp", "-define bmp:subtype=RGB565 BMP:", ReadBmp, 8},
    {"png palette", "a.png", "-colors 50 PNG8:", ReadPng},
    {"png grey 16", "b.png", "-colorspace Gray -depth 16 PNG:", ReadPng},
    {"png alpha", "c.png", "-alpha set -channel A -fx 'i/w' +channel PNG32:", ReadPng},
    {"ppm", "a.ppm", "PPM:", ReadPnm},
    {"pgm plain", "a.pgm", "-colorspace Gray -compress none PGM:", ReadPnm},
    {"pbm", "a.pbm", "-monochrome PBM:", ReadPnm},
};

class QtReaders : public ::testing::TestWithParam<QtCase> {
protected:
    void SetUp() override {
        if (!oracle::toolAvailable(oracle::kConvert)) {
            GTEST_SKIP() << "ImageMagick not installed";
        }
    }
    pagimo::test::TempFolder m_temp;
};

// The image as Qt decodes it, with straight (not premultiplied) alpha.
QImage qtPixels(const std::string& path) {
    // Format_ARGB32 keeps colour and alpha apart, so the blend over white happens once, in the
    // test. An unreadable file yields a null image, which the caller checks for.
    const QImage image(QString::fromStdString(path));
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

TEST_P(QtReaders, SamePixelsAsQt) {
    const QtCase& c = GetParam();
    const std::string path = m_temp.file(c.file);
    // The fixed seed keeps the plasma pattern repeatable. The odd size 29x13 leaves rows that need
    // padding in formats such as BMP.
    ASSERT_TRUE(
        oracle::run(std::string(oracle::kConvert) + " -seed 5 -size 29x13 plasma: -depth 8 " + c.make + path));
    const QImage expected = qtPixels(path);
    ASSERT_FALSE(expected.isNull());
    TIEBitmap bitmap;
    TIOParamsVals params;
    ASSERT_EQ(c.reader(oracle::readBytes(path), bitmap, params, {}), Status::Ok);
    ASSERT_EQ(bitmap.Width(), expected.width());
    ASSERT_EQ(bitmap.Height(), expected.height());
    // Collecting the largest difference gives one failure per image instead of one per sample.
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb q = expected.pixel(x, y);
            const auto alpha = static_cast<unsigned>(qAlpha(q));
            // Opaque pixels should keep their colour and fully transparent ones turn white,
            // matching what our readers store in a bitmap without alpha.
            const int rgb[3] = {OverWhite(static_cast<unsigned>(qRed(q)), alpha),
                                OverWhite(static_cast<unsigned>(qGreen(q)), alpha),
                                OverWhite(static_cast<unsigned>(qBlue(q)), alpha)};
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(oracle::sampleOf(bitmap, x, y, k) - rgb[k]));
        }
    EXPECT_LE(worst, c.tolerance);
}

// GoogleTest accepts only letters, digits and underscores here, so "bmp 565" becomes "bmp_565".
// Two names that differ just in such characters would collide. The unsigned char cast is needed
// because isalnum is undefined for negative values.
std::string caseName(const ::testing::TestParamInfo<QtCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Readers, QtReaders, ::testing::ValuesIn(kQtCases), caseName);

}  // namespace
}  // namespace pagimo::formats
