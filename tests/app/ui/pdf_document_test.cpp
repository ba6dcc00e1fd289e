// PDF documents in the main window: opened from the dialog or a drop and paged through,
// recognised, saved by "Save Scan", and made searchable with their pages kept.
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/document_io.h"
#include "app/core/pdf_load.h"
#include "tests/app/ui/gui_fixture.h"
#include "tests/support/pdf_oracle.h"

namespace pagimo::app::testing {
namespace {

class PdfDocumentTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The test program's folder is not the build's, where the PDF module is.
        SetPdfModuleFolder(PAGIMO_BIN_DIR);
        start(true);
        const fs::path bin = fs::path(PAGIMO_BIN_DIR) / "ocr";
        const auto overwrite = fs::copy_options::overwrite_existing;
        fs::copy_file(bin / "tesseract", m_programFolder / "ocr/tesseract", overwrite);
        fs::copy_file(bin / "tessdata/eng.traineddata", m_programFolder / "ocr/tessdata/eng.traineddata",
                      overwrite);
    }

    std::string quoted(const fs::path& path) const { return "'" + path.string() + "'"; }
};

TEST_F(PdfDocumentTest, APdfIsPagedThroughAsATiffIs) {
    makeTiff(m_root / "three.tif", 3);
    ASSERT_TRUE(run("img2pdf " + quoted(m_root / "three.tif") + " -o " + quoted(m_root / "three.pdf")));
    open(m_root / "three.pdf");
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(1));
    click("SpeedButton1");
    EXPECT_EQ(pageLabel(), "Page 2 of 3");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(2));

    // Dropped on the window, a PDF opens too, at its first page.
    ASSERT_TRUE(
        run("qpdf --empty --pages " + quoted(m_root / "three.pdf") + " 3,1 -- " + quoted(m_root / "two.pdf")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((m_root / "two.pdf").string()))});
    const QPoint at = m_form1->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form1, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form1, &dropped);
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(3));

    // A file that needs a password says so.
    ASSERT_TRUE(run("qpdf --encrypt user owner 256 -- " + quoted(m_root / "two.pdf") + " " +
                    quoted(m_root / "locked.pdf")));
    open(m_root / "locked.pdf");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].contains("password")) << m_errors[0].toStdString();
}

// A scanned page and the same page made searchable by another program: OCR Page reads the
// page shown, Save Searchable PDF keeps both pages and names the one left alone, and Save
// Scan writes the pages with their data and their size.
TEST_F(PdfDocumentTest, APdfIsRecognisedAndSavedKeepingItsPages) {
    const assets::SamplePage& sample = assets::kSamplePages.at(1);
    PageList pages;
    formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.TIFFCompression = 4;
    pages.InsertImage(assets::toBilevel(assets::renderTextPage(sample.heading, sample.body)), params);
    SaveTiffDocument(pages, (m_root / "scan.tif").string());
    ASSERT_TRUE(run("img2pdf " + quoted(m_root / "scan.tif") + " -o " + quoted(m_root / "scan.pdf")));
    ASSERT_TRUE(run("OMP_THREAD_LIMIT=1 ocrmypdf -q --output-type pdf " + quoted(m_root / "scan.pdf") + " " +
                    quoted(m_root / "ocrd.pdf")));
    ASSERT_TRUE(run("qpdf --empty --pages " + quoted(m_root / "scan.pdf") + " " + quoted(m_root / "ocrd.pdf") +
                    " -- " + quoted(m_root / "doc.pdf")));
    open(m_root / "doc.pdf");
    ASSERT_EQ(pageLabel(), "Page 1 of 2");

    click("SpeedButton6");
    EXPECT_NE(m_form1->Memo1()->toPlainText().toStdString().find("Preparing Pages"), std::string::npos)
        << m_form1->Memo1()->toPlainText().toStdString();

    m_dialogAnswers.push_back({(m_root / "searchable").string(), 1});
    click("SpeedButton31");
    const fs::path searchable = m_root / "searchable.pdf";
    ASSERT_TRUE(fs::exists(searchable));
    EXPECT_TRUE(m_errors.empty());
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "Page 2 already has text and is left as it is.");
    EXPECT_EQ(output("pdftotext -f 2 -l 2 " + quoted(searchable) + " -"),
              output("pdftotext -f 2 -l 2 " + quoted(m_root / "doc.pdf") + " -"));
    EXPECT_NE(output("pdftotext -f 1 -l 1 " + quoted(searchable) + " -").find("Preparing"), std::string::npos);
    ASSERT_TRUE(run("mkdir -p " + quoted(m_root / "in") + " " + quoted(m_root / "out")));
    ASSERT_TRUE(run("pdfimages -all " + quoted(m_root / "doc.pdf") + " " + quoted(m_root / "in/i")));
    ASSERT_TRUE(run("pdfimages -all " + quoted(searchable) + " " + quoted(m_root / "out/i")));
    EXPECT_EQ(readFile(m_root / "in/i-000.ccitt"), readFile(m_root / "out/i-000.ccitt"));
    EXPECT_EQ(readFile(m_root / "in/i-001.ccitt"), readFile(m_root / "out/i-001.ccitt"));

    m_dialogAnswers.push_back({(m_root / "saved").string(), 2});
    click("SpeedButton5");
    const fs::path saved = m_root / "saved.pdf";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_TRUE(m_errors.empty());
    const auto sizes = pagimo::testing::PdfPageSizes(saved.string());
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].width, 595);
    ASSERT_TRUE(run("mkdir -p " + quoted(m_root / "saved")));
    ASSERT_TRUE(run("pdfimages -all " + quoted(saved) + " " + quoted(m_root / "saved/i")));
    EXPECT_EQ(readFile(m_root / "in/i-000.ccitt"), readFile(m_root / "saved/i-000.ccitt"));
}

}  // namespace
}  // namespace pagimo::app::testing
