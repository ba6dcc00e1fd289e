// plix on a PDF document: its pages load as a TIFF's do, and "Exit and Apply Changes"
// asks for a TIFF or PDF file to write instead of replacing the PDF.
#include <cstdlib>

#include "app/core/pdf_load.h"
#include "tests/formats/pdf_oracle.h"
#include "tests/formats/tool_oracle.h"
#include "tests/tools/plix_fixture.h"

namespace pagimo::plix::testing {
namespace {

class PlixPdfTest : public PlixTest {
protected:
    void SetUp() override {
        PlixTest::SetUp();
        // The test program's folder is not the build's, where the PDF module is.
        app::SetPdfModuleFolder(PAGIMO_BIN_DIR);
        const std::string convert = formats::oracle::kConvert;
        const auto q = [this](const char* name) { return "'" + (m_folder / name).string() + "'"; };
        formats::oracle::writeNetpbm(pagimo::testing::MakeBilevelPage(850, 1100, 5), (m_folder / "page.pgm").string());
        formats::oracle::writeNetpbm(pagimo::testing::MakeColourPage(600, 400), (m_folder / "photo.ppm").string());
        ASSERT_TRUE(formats::oracle::run(convert + " " + q("page.pgm") +
                                         " -threshold 50% -density 100 -units PixelsPerInch -compress group4 " +
                                         q("page.tif")));
        ASSERT_TRUE(formats::oracle::run(convert + " " + q("photo.ppm") + " -density 100 -units PixelsPerInch " +
                                         q("photo.jpg")));
        ASSERT_TRUE(formats::oracle::run("img2pdf " + q("page.tif") + " " + q("photo.jpg") + " -o " + q("doc.pdf")));
        m_pdf = m_folder / "doc.pdf";
        m_original = formats::oracle::readBytes(m_pdf.string());
    }

    fs::path m_pdf;
    std::vector<std::uint8_t> m_original;
};

TEST_F(PlixPdfTest, ApplyAsksWhereToWriteAndNeverReplacesThePdf) {
    start(m_pdf.string());
    ASSERT_EQ(pages().ImageCount(), 2);
    EXPECT_EQ(label("Label2"), "2 Pages");

    // Cancelled: nothing is written and the window stays.
    click("BitBtn1");
    ASSERT_EQ(m_saveSuggestions.size(), 1u);
    EXPECT_EQ(m_saveSuggestions[0].toStdString(), (m_folder / "doc.tif").string());
    EXPECT_EQ(m_terminated, 0);
    EXPECT_TRUE(m_errors.empty());

    m_saveNames.push_back(QString::fromStdString((m_folder / "pages.tif").string()));
    click("BitBtn1");
    EXPECT_EQ(m_terminated, 1);
    EXPECT_TRUE(m_errors.empty());
    const auto written = tiffinfoPages(m_folder / "pages.tif");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].compression, "CCITT Group 4");
    EXPECT_EQ(written[1].compression, "JPEG");
    EXPECT_EQ(formats::oracle::readBytes(m_pdf.string()), m_original);
}

TEST_F(PlixPdfTest, ATurnedPageGoesToAPdfOfTheUsersChoosing) {
    start(m_pdf.string());
    ASSERT_EQ(pages().ImageCount(), 2);
    click("Button6");  // page 1 turned a quarter
    m_saveNames.push_back(QString::fromStdString((m_folder / "turned.pdf").string()));
    click("BitBtn1");
    EXPECT_EQ(m_terminated, 1);
    ASSERT_TRUE(m_errors.empty()) << m_errors[0].toStdString();
    const std::string turned = (m_folder / "turned.pdf").string();
    EXPECT_EQ(pagimo::testing::QpdfProblems(turned), "");
    const auto sizes = pagimo::testing::PdfPageSizes(turned);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].width, 792) << "1100 pixels at 100 dpi, across now";
    EXPECT_EQ(sizes[1].width, 432);
    EXPECT_EQ(formats::oracle::readBytes(m_pdf.string()), m_original);
}

}  // namespace
}  // namespace pagimo::plix::testing
