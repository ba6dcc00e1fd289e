// Whole documents recognised through the core with a stand-in engine that writes known
// words, so the pipeline (parallel engines, page order, text layer, text file) runs
// without the real engine and under the sanitizers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "app/core/searchable_pdf.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

// The page's width in pixels, from the BMP header (bytes 19 and 20, little-endian), as $w.
constexpr const char* kPageWidth = R"(#!/bin/sh
w=$(od -An -tu2 -j18 -N2 input.bmp | tr -d ' ')
)";

// Writes the text and a TSV of one line of two words, the second word naming the page
// by its width.
constexpr const char* kPageWords = R"(printf 'page %s\n' "$w" > output.txt
printf 'level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n' > output.tsv
printf '4\t1\t1\t1\t1\t0\t10\t10\t200\t40\t-1\t\n' >> output.tsv
printf '5\t1\t1\t1\t1\t1\t10\t10\t80\t40\t90\tpage\n' >> output.tsv
printf '5\t1\t1\t1\t1\t2\t100\t10\t110\t40\t90\t%s\n' "$w" >> output.tsv
)";

class SearchableEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "temp");
        fs::create_directories(m_dir / "ocr/tessdata");
        std::ofstream(m_dir / "ocr/tesseract") << kPageWidth << kPageWords;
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
    void TearDown() override { unsetenv("TEMP"); }

    static constexpr int kPages = 7;
    pagimo::test::TempFolder m_temp{"pagimo_spdf_engine"};
    fs::path m_dir = m_temp.path();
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

// Pages the engine fails on, told apart by their widths: each is stored without text and
// named with its reason; what the failed engines wrote is not used; no engine is left.
TEST_F(SearchableEngineTest, PagesTheEngineFailsOnAreNamedWithTheirReasons) {
    std::ofstream(m_dir / "ocr/tesseract", std::ios::trunc) << kPageWidth << R"(case $w in
301) kill -SEGV $$ ;;
303) sleep 4715 & exec sleep 4715 ;;
304) mkfifo output.tsv; exit 0 ;;
esac
)" << kPageWords << R"(test "$w" = 302 && exit 1
exit 0
)";
    m_options.engineWait = std::chrono::milliseconds(500);
    DocumentPages document((m_dir / "doc.tif").string());
    const std::string pdf = (m_dir / "out.pdf").string();
    const RecognitionSummary summary = SaveSearchablePdf(document, pdf, m_options);
    EXPECT_EQ(summary.pages, kPages);
    EXPECT_EQ(summary.pagesWithText, 3);
    EXPECT_TRUE(summary.engineFailed());
    EXPECT_EQ(FailureLines(summary),
              (std::vector<std::string>{"page 2: the engine crashed (signal 11, Segmentation fault)",
                                        "page 3: the engine failed (exit status 1)",
                                        "page 4: the engine ran longer than 500 ms and was stopped",
                                        "page 5: the engine's output.tsv is not a regular file"}));
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    EXPECT_EQ(RunTool("pdftotext " + ShellQuote(pdf) + " -").output,
              "page 300\n\n\f\f\f\f\fpage 305\n\n\fpage 306\n\n\f");
    EXPECT_EQ(test::RunningProcesses("sleep 4715"), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(m_dir / "temp/Tarnvik")) << "work folders are removed";
}

// Cancel ends the engines at work at once: a save of pages whose engines would run for
// the full 100 seconds ends within moments, leaving no target and no engine.
TEST_F(SearchableEngineTest, CancelKillsTheEnginesAtWork) {
    std::ofstream(m_dir / "ocr/tesseract", std::ios::trunc) << "#!/bin/sh\nexec sleep 4716\n";
    int asked = 0;
    m_options.progress = [&asked](int, int) { return ++asked < 5; };
    DocumentPages document((m_dir / "doc.tif").string());
    const std::string pdf = (m_dir / "out.pdf").string();
    const auto start = std::chrono::steady_clock::now();
    const RecognitionSummary summary = SaveSearchablePdf(document, pdf, m_options);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(test::RunningProcesses("sleep 4716"), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(m_dir / "temp/Tarnvik")) << "work folders are removed";
}

TEST_F(SearchableEngineTest, AnEmptyDocumentGivesAnEmptyFile) {
    DocumentPages document("   ");
    const std::string pdf = (m_dir / "out.pdf").string();
    EXPECT_EQ(SaveSearchablePdf(document, pdf, m_options).pages, 0);
    EXPECT_EQ(fs::file_size(pdf), 0u);
}

}  // namespace
}  // namespace pagimo::app
