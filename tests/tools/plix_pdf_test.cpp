// plix on a PDF document: its pages load as a TIFF's do, and "Exit and Apply Changes"
// asks for a TIFF or PDF file to write instead of replacing the PDF.
#include "app/core/pdf_load.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/tool_oracle.h"
#include "tests/tools/plix_fixture.h"

namespace pagimo::plix::testing {
namespace {

class PlixPdfTest : public PlixTest {
protected:
    // doc.pdf: a Group 4 page (850 x 1100 at 100 dpi) and a JPEG page (600 x 400).
    void SetUp() override {
        PlixTest::SetUp();
        // The test program's folder is not the build's, where the PDF module is.
        app::SetPdfModuleFolder(PAGIMO_BIN_DIR);
        const std::string convert = formats::oracle::kConvert;
        const auto q = [this](const char* name) { return "'" + (m_folder / name).string() + "'"; };
        formats::oracle::writeNetpbm(pagimo::testing::MakeBilevelPage(850, 1100, 5),
                                     (m_folder / "page.pgm").string());
        formats::oracle::writeNetpbm(pagimo::testing::MakeColourPage(600, 400),
                                     (m_folder / "photo.ppm").string());
        ASSERT_TRUE(formats::oracle::run(convert + " " + q("page.pgm") +
                                         " -threshold 50% -density 100 -units PixelsPerInch -compress group4 " +
                                         q("page.tif")));
        ASSERT_TRUE(formats::oracle::run(convert + " " + q("photo.ppm") +
                                         " -density 100 -units PixelsPerInch " + q("photo.jpg")));
        ASSERT_TRUE(
            formats::oracle::run("img2pdf " + q("page.tif") + " " + q("photo.jpg") + " -o " + q("doc.pdf")));
        m_pdf = m_folder / "doc.pdf";
        m_original = formats::oracle::readBytes(m_pdf.string());
    }

    fs::path m_pdf;
    std::vector<std::uint8_t> m_original;
};

TEST_F(PlixPdfTest, ApplyAsksWhereToWriteAndNeverReplacesThePdf) {
    start(m_pdf.string());
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_messages.empty());
    ASSERT_EQ(m_form->Document().Count(), 2);

    // Declined: nothing is written and the window stays.
    click("BitBtn1");
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_TRUE(m_questions[0].startsWith("Save As|")) << m_questions[0].toStdString();
    EXPECT_TRUE(m_questions[0].contains("PDF document")) << m_questions[0].toStdString();
    EXPECT_EQ(m_terminated, 0);

    // A TIFF of the pages, each with the data it was read with.
    const fs::path tiff = m_folder / "pages.tif";
    m_choiceAnswers = {0};
    m_saveNames = {{QString::fromStdString(tiff.string()), false}};
    click("BitBtn1");
    EXPECT_EQ(m_terminated, 1);
    ASSERT_TRUE(m_errors.empty()) << m_errors[0].toStdString();
    const auto written = tiffinfoPages(tiff);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].compression, "CCITT Group 4");
    EXPECT_EQ(written[1].compression, "JPEG");
    EXPECT_EQ(formats::oracle::readBytes(m_pdf.string()), m_original);
}

TEST_F(PlixPdfTest, ATurnedPageGoesToAPdfOfTheUsersChoosing) {
    start(m_pdf.string());
    ASSERT_EQ(m_form->Document().Count(), 2);
    click("Button6");  // the first page turned a quarter
    const fs::path turned = m_folder / "turned.pdf";
    m_choiceAnswers = {0};
    m_saveNames = {{QString::fromStdString(turned.string()), true}};
    click("BitBtn1");
    EXPECT_EQ(m_terminated, 1);
    ASSERT_TRUE(m_errors.empty()) << m_errors[0].toStdString();
    EXPECT_EQ(pagimo::testing::QpdfProblems(turned.string()), "");
    const auto pages = pagimo::testing::PdfImages(turned.string(), (m_folder / "images").string());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Width(), 1100) << "the first page lies across now";
    EXPECT_EQ(pages[1].Width(), 600);
    EXPECT_EQ(formats::oracle::readBytes(m_pdf.string()), m_original);
}

}  // namespace
}  // namespace pagimo::plix::testing
