// Recognising whole documents through the core: words of a non-Latin script through the engine and pdftotext, and cancelling.
#include "app/core/searchable_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/assets/text_render.h"
#include "app/core/document_io.h"
#include "ocr/languages.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

class SearchablePdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "temp");
        setenv("TEMP", (m_dir / "temp").c_str(), 1);
    }
    void TearDown() override { unsetenv("TEMP"); }

    // A document of `count` copies of a rendered page of heading and body.
    std::string Document(const char* heading, const char* body, int count) {
        PageList pages;
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        const auto page =
            assets::toBilevel(assets::renderTextPage(QString::fromUtf8(heading), QString::fromUtf8(body)));
        for (int i = 0; i < count; ++i) pages.InsertImage(page, params);
        const std::string path = (m_dir / "doc.tif").string();
        SaveTiffDocument(pages, path);
        return path;
    }

    pagimo::test::TempFolder m_temp{"pagimo_spdf"};
    fs::path m_dir = m_temp.path();
};

// Greek words recognised by the engine with its Greek language data come back from
// pdftotext as the engine read them.
TEST_F(SearchablePdfTest, GreekWordsRoundTripThroughTheEngineAndTheTextLayer) {
    const fs::path system = "/usr/share/tesseract-ocr/5/tessdata/ell.traineddata";
    if (!fs::exists(system)) GTEST_SKIP() << "tesseract-ocr-ell is not installed";
    // An engine folder as the installation has it, with the Greek language data.
    fs::create_directories(m_dir / "ocr/tessdata");
    fs::copy_file("/usr/bin/tesseract", m_dir / "ocr/tesseract");
    fs::copy_file(system, m_dir / "ocr/tessdata/ell.traineddata");

    const char* body = "Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο.\n\n"
                       "Καλημέρα κόσμε, αυτή είναι μια δοκιμή αναγνώρισης κειμένου.";
    DocumentPages document(Document("Ελληνικό κείμενο", body, 1));
    RecogniseOptions options;
    options.engineFolder = (m_dir / "ocr").string();
    options.languages = {"ell"};
    options.languageFolders = ocr::languageFolders(options.engineFolder);
    const std::string pdf = (m_dir / "greek.pdf").string();
    const RecognitionSummary summary = SaveSearchablePdf(document, pdf, options);
    EXPECT_EQ(summary.pagesWithText, 1);
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    const std::string text = RunTool("pdftotext " + ShellQuote(pdf) + " -").output;
    EXPECT_LE(test::characterErrorRate(text, std::string("Ελληνικό κείμενο\n") + body), 0.05) << text;
    EXPECT_NE(text.find("Καλημέρα"), std::string::npos) << text;
}

// Cancelling from the progress callback leaves the target as it was, and every engine and
// work folder is gone when the save returns.
TEST_F(SearchablePdfTest, CancellingLeavesTheTargetUntouched) {
    DocumentPages document(Document("Heading", "Some words to read on every page.", 6));
    const std::string pdf = (m_dir / "kept.pdf").string();
    { std::ofstream(pdf) << "old"; }
    RecogniseOptions options;
    options.engineFolder = (fs::path(PAGIMO_BIN_DIR) / "ocr").string();
    options.jobs = 2;
    std::vector<int> asked;
    options.progress = [&](int index, int count) {
        EXPECT_EQ(count, 6);
        if (asked.empty() || asked.back() != index) asked.push_back(index);
        return index < 2;
    };
    const RecognitionSummary summary = SaveSearchablePdf(document, pdf, options);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    std::ifstream in(pdf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_TRUE(fs::is_empty(m_dir / "temp/Tarnvik"));
}

}  // namespace
}  // namespace pagimo::app
