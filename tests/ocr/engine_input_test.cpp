// The engine's input file against real readers: ImageMagick decodes every header form to
// the same pixels, and Tesseract reads the rendered text back from the 1-bit file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "ocr/bmp_writer.h"
#include "tests/support/temp_folder.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;
namespace fs = std::filesystem;

const char kText[] = "Quick brown fox 42";

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A binary PBM (P4), PGM (P5) or PPM (P6) file: its size and the offset of its pixels.
struct Netpbm {
    int width = 0;
    int height = 0;
    std::size_t offset = 0;
};

std::optional<Netpbm> netpbmHeader(const std::vector<std::uint8_t>& file, char kind) {
    const std::string text(file.begin(),
                           file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 64)));
    std::istringstream in(text);
    std::string magic;
    Netpbm n;
    int maxValue = 1;
    in >> magic >> n.width >> n.height;
    if (kind != '4') in >> maxValue;
    if (!in || magic != std::string("P") + kind || n.width <= 0 || n.height <= 0 ||
        maxValue != (kind == '4' ? 1 : 255))
        return {};
    n.offset = static_cast<std::size_t>(in.tellg()) + 1;  // one whitespace byte ends the header
    const std::size_t rowBytes = kind == '4'   ? static_cast<std::size_t>((n.width + 7) / 8)
                                 : kind == '5' ? static_cast<std::size_t>(n.width)
                                               : static_cast<std::size_t>(3 * n.width);
    if (file.size() < n.offset + rowBytes * static_cast<std::size_t>(n.height)) return {};
    return n;
}

// P4 rows are packed MSB first with 1 = black; the page bitmap has 1 = white.
std::optional<TIEBitmap> readPbm(const fs::path& path) {
    const auto file = readAll(path);
    const auto n = netpbmHeader(file, '4');
    TIEBitmap page;
    if (!n || !page.Allocate(n->width, n->height, TIEPixelFormat::ie1g)) return {};
    const auto rowBytes = static_cast<std::size_t>((n->width + 7) / 8);
    for (int y = 0; y < n->height; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            page.Row(y)[i] =
                static_cast<std::uint8_t>(~file[n->offset + static_cast<std::size_t>(y) * rowBytes + i]);
    return page;
}

int run(const std::string& command) { return std::system(command.c_str()); }

class EngineInput : public testing::Test {
protected:
    void SetUp() override {
        const fs::path pbm = m_dir / "text.pbm";
        ASSERT_EQ(run("/usr/bin/convert -size 560x70 -font DejaVu-Sans -pointsize 40 label:'" +
                      std::string(kText) + "' -monochrome pbm:" + pbm.string()),
                  0);
        auto page = readPbm(pbm);
        ASSERT_TRUE(page);
        m_page = std::move(*page);
    }
    std::string save(const TIEBitmap& image, int bits, std::uint8_t form) {
        formats::TIOParamsVals params;
        params.BitsPerSample = bits == 1 ? 1 : 8;
        params.SamplesPerPixel = bits == 1 ? 1 : 3;
        params.BMPHeaderForm = form;
        const std::string path = (m_dir / "input.bmp").string();
        EXPECT_EQ(SaveBmpFile(path, image, params), formats::Status::Ok);
        return path;
    }

    pagimo::test::TempFolder m_temp{"pagimo_engine_input"};
    fs::path m_dir = m_temp.path();
    TIEBitmap m_page;
};

TEST_F(EngineInput, ImageMagickReadsEveryHeaderFormWithTheSamePixels) {
    // A colour page of random pixels, 97 wide so that rows carry padding.
    TIEBitmap colour;
    ASSERT_TRUE(colour.Allocate(97, 31, TIEPixelFormat::ie24RGB));
    std::mt19937 rng(5);
    for (auto& b : colour.Pixels()) b = static_cast<std::uint8_t>(rng());

    // ImageMagick takes the palette of a 64-byte header as three-byte entries, so the 1-bit
    // file of that form is checked byte by byte in bmp_writer_test.cpp only.
    const std::pair<int, int> cases[] = {{1, 1}, {1, 2}, {24, 1}, {24, 2}, {24, 3}};
    for (const auto& [bits, form] : cases) {
        SCOPED_TRACE(testing::Message() << bits << " bits, header form " << form);
        const TIEBitmap& image = bits == 1 ? m_page : colour;
        const std::string bmp = save(image, bits, static_cast<std::uint8_t>(form));
        const fs::path back = m_dir / (bits == 1 ? "back.pgm" : "back.ppm");
        ASSERT_EQ(run("/usr/bin/convert bmp:" + bmp + " -depth 8 " + back.string()), 0);
        const auto file = readAll(back);
        const auto n = netpbmHeader(file, bits == 1 ? '5' : '6');
        ASSERT_TRUE(n);
        ASSERT_EQ(n->width, image.Width());
        ASSERT_EQ(n->height, image.Height());
        const std::uint8_t* p = file.data() + n->offset;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                if (bits == 1) {
                    ASSERT_EQ(*p++, image.GetBit(x, y) ? 255 : 0) << x << "," << y;
                    continue;
                }
                const std::uint8_t* bgr = image.Row(y) + 3 * x;
                ASSERT_EQ(p[0], bgr[2]) << x << "," << y;
                ASSERT_EQ(p[1], bgr[1]) << x << "," << y;
                ASSERT_EQ(p[2], bgr[0]) << x << "," << y;
                p += 3;
            }
    }
}

TEST_F(EngineInput, TesseractReadsTheText) {
    save(m_page, 1, 1);
    ASSERT_EQ(
        run("cd " + m_dir.string() + " && OMP_THREAD_LIMIT=1 tesseract input.bmp output " + ">/dev/null 2>&1"),
        0);
    const auto bytes = readAll(m_dir / "output.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(kText), std::string::npos) << text;
}

}  // namespace
}  // namespace pagimo::ocr
