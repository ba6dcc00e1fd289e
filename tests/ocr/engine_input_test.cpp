// The engine's input file against real readers: ImageMagick decodes it to the same pixels
// and Tesseract reads the rendered text back from it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "ocr/bmp_writer.h"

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

// Splits the header of a binary PBM (P4) or PGM (P5) file: magic, width, height and,
// for PGM, the maximum value; returns the offset of the pixel data.
std::optional<std::size_t> netpbmHeader(const std::vector<std::uint8_t>& file, char kind,
                                        int& width, int& height) {
    std::string text(file.begin(), file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 64)));
    std::istringstream in(text);
    std::string magic;
    int maxValue = 1;
    in >> magic >> width >> height;
    if (kind == '5') in >> maxValue;
    if (!in || magic != std::string("P") + kind || width <= 0 || height <= 0 || maxValue != (kind == '5' ? 255 : 1))
        return {};
    return static_cast<std::size_t>(in.tellg()) + 1;  // one whitespace byte ends the header
}

// P4 rows are packed MSB first with 1 = black; the page bitmap has 1 = white.
std::optional<TIEBitmap> readPbm(const fs::path& path) {
    const auto file = readAll(path);
    int w = 0, h = 0;
    const auto offset = netpbmHeader(file, '4', w, h);
    const auto rowBytes = static_cast<std::size_t>((w + 7) / 8);
    TIEBitmap page;
    if (!offset || file.size() < *offset + rowBytes * static_cast<std::size_t>(h) ||
        !page.Allocate(w, h, TIEPixelFormat::ie1g))
        return {};
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            page.Row(y)[i] = static_cast<std::uint8_t>(~file[*offset + static_cast<std::size_t>(y) * rowBytes + i]);
    return page;
}

int run(const std::string& command) { return std::system(command.c_str()); }

class EngineInput : public testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("pagimo_engine_input_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        const fs::path pbm = m_dir / "text.pbm";
        ASSERT_EQ(run("/usr/bin/convert -size 560x70 -font DejaVu-Sans -pointsize 40 label:'" +
                      std::string(kText) + "' -monochrome pbm:" + pbm.string()),
                  0);
        auto page = readPbm(pbm);
        ASSERT_TRUE(page);
        m_page = std::move(*page);
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        m_bmp = (m_dir / "input.bmp").string();
        ASSERT_EQ(SaveBmpFile(m_bmp, m_page, params), formats::Status::Ok);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    TIEBitmap m_page;
    std::string m_bmp;
};

TEST_F(EngineInput, ImageMagickReadsTheSamePixels) {
    const fs::path pgm = m_dir / "back.pgm";
    ASSERT_EQ(run("/usr/bin/convert bmp:" + m_bmp + " -depth 8 pgm:" + pgm.string()), 0);
    const auto file = readAll(pgm);
    int w = 0, h = 0;
    const auto offset = netpbmHeader(file, '5', w, h);
    ASSERT_TRUE(offset);
    ASSERT_EQ(w, m_page.Width());
    ASSERT_EQ(h, m_page.Height());
    ASSERT_GE(file.size(), *offset + static_cast<std::size_t>(w * h));
    int black = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t grey = file[*offset + static_cast<std::size_t>(y * w + x)];
            ASSERT_EQ(grey, m_page.GetBit(x, y) ? 255 : 0) << x << "," << y;
            black += grey == 0;
        }
    EXPECT_GT(black, 500);  // the text is there
}

TEST_F(EngineInput, TesseractReadsTheText) {
    const fs::path out = m_dir / "output";
    ASSERT_EQ(run("cd " + m_dir.string() + " && OMP_THREAD_LIMIT=1 tesseract input.bmp output " +
                  ">/dev/null 2>&1"),
              0);
    const auto text = readAll(m_dir / "output.txt");
    EXPECT_NE(std::string(text.begin(), text.end()).find(kText), std::string::npos)
        << std::string(text.begin(), text.end());
}

}  // namespace
}  // namespace pagimo::ocr
