// Whole documents recognised through the core with a stand-in engine that writes known
// words, so the pipeline (parallel engines, page order, text layer, text file) runs
// without the real engine and under the sanitizers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/document_io.h"
#include "app/core/searchable_pdf.h"
#include "tests/formats/pdf_oracle.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

// Writes the text and a TSV of one line of two words, the second word naming the page
// by its width in pixels (read from the BMP header: bytes 19 and 20, little-endian).
constexpr const char* kEngine = R"(#!/bin/sh
w=$(od -An -tu2 -j18 -N2 input.bmp | tr -d ' ')
printf 'page %s\n' "$w" > output.txt
printf 'level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n' > output.tsv
printf '4\t1\t1\t1\t1\t0\t10\t10\t200\t40\t-1\t\n' >> output.tsv
printf '5\t1\t1\t1\t1\t1\t10\t10\t80\t40\t90\tpage\n' >> output.tsv
printf '5\t1\t1\t1\t1\t2\t100\t10\t110\t40\t90\t%s\n' "$w" >> output.tsv
)";

class SearchableEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("pagimo_spdf_engine_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "temp");
        fs::create_directories(m_dir / "ocr/tessdata");
        std::ofstream(m_dir / "ocr/tesseract") << kEngine;
        fs::permissions(m_dir / "ocr/tesseract", fs::perms::owner_all);
        setenv("TEMP", (m_dir / "temp").c_str(), 1);
        // Pages 300 + i pixels wide, so each page's text names its page.
        PageList pages;
        for (int i = 0; i < kPages; ++i) {
            formats::TIEBitmap page;
            ASSERT_TRUE(page.Allocate(300 + i, 400, formats::TIEPixelFormat::ie1g));
            std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
            formats::TIOParamsVals params;
            params.BitsPerSample = 1;
            params.SamplesPerPixel = 1;
            params.TIFFCompression = 4;
            pages.InsertImage(page, params);
        }
        SaveTiffDocument(pages, (m_dir / "doc.tif").string());
        m_options.engineFolder = (m_dir / "ocr").string();
        m_options.jobs = 3;
    }
    void TearDown() override {
        unsetenv("TEMP");
        fs::remove_all(m_dir);
    }

    static constexpr int kPages = 7;
    fs::path m_dir;
    RecogniseOptions m_options;
};

TEST_F(SearchableEngineTest, EveryPageGetsItsOwnWordsInPageOrder) {
    DocumentPages document((m_dir / "doc.tif").string());
    const std::string pdf = (m_dir / "out.pdf").string();
    const RecognitionSummary summary = SaveSearchablePdf(document, pdf, m_options);
    EXPECT_EQ(summary.pages, kPages);
    EXPECT_EQ(summary.pagesWithText, kPages);
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    std::string expected;
    for (int i = 0; i < kPages; ++i) expected += "page " + std::to_string(300 + i) + "\n\n\f";
    EXPECT_EQ(RunTool("pdftotext " + ShellQuote(pdf) + " -").output, expected);
    EXPECT_TRUE(fs::is_empty(m_dir / "temp/Tarnvik")) << "work folders are removed";
}

TEST_F(SearchableEngineTest, TextFileHoldsEveryPageSeparatedByFormFeeds) {
    DocumentPages document((m_dir / "doc.tif").string());
    const std::string path = (m_dir / "out.txt").string();
    // Each page passes the preparation hook (where pages are straightened) once.
    int prepared = 0;
    m_options.preparePage = [&prepared](Page&) { ++prepared; };
    SaveRecognisedText(document, path, m_options);
    EXPECT_EQ(prepared, kPages);
    std::ifstream in(path);
    std::string expected;
    for (int i = 0; i < kPages; ++i)
        expected += (i > 0 ? "\f" : "") + std::string("page ") + std::to_string(300 + i) + "\n";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

TEST_F(SearchableEngineTest, AnEmptyDocumentGivesAnEmptyFile) {
    DocumentPages document("   ");
    const std::string pdf = (m_dir / "out.pdf").string();
    EXPECT_EQ(SaveSearchablePdf(document, pdf, m_options).pages, 0);
    EXPECT_EQ(fs::file_size(pdf), 0u);
}

}  // namespace
}  // namespace pagimo::app
