// The page tools window and the document's file: a file changed by another program, a
// damaged chain of pages, a read-only file and files of other kinds are never written
// over without the user's word; untouched pages are written back byte for byte; the
// selection and its label stay true after every command. Files are judged by tiffinfo,
// libtiff and pixel comparison after apply.
#include <QAction>
#include <QLabel>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/pdf_load.h"
#include "app/widgets/file_names.h"
#include "formats/byte_order.h"
#include "formats/tiff_reader.h"
#include "ocr/rotation.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"
#include "tests/tools/pages.h"
#include "tests/tools/plix_fixture.h"

namespace pagimo::plix::testing {
namespace {

using namespace tools::test;
using ocr::test::samePixels;

std::vector<std::uint8_t> bytesOf(const fs::path& path) { return formats::test::ReadBytes(path.string()); }

// Pages told apart by their widths, each with ink enough not to be blank.
TIEBitmap tagged(int tag) {
    TIEBitmap p = whitePage(400 + tag, 300);
    blacken(p, 0, 0, 200, 150);
    return p;
}

std::vector<TIEBitmap> taggedPages(int count) {
    std::vector<TIEBitmap> pages;
    for (int i = 0; i < count; ++i) pages.push_back(tagged(i));
    return pages;
}

TEST_F(PlixTest, AFileChangedOnDiskIsNotOverwrittenWithoutAsking) {
    const struct {
        int answer;  // -1 closed, 0 overwrite, 1 keep the other version
        std::size_t pagesAfter;
        int terminated;
    } cases[] = {{-1, 8, 0}, {1, 8, 1}, {0, 6, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_terminated = 0;
        m_questions.clear();
        writeDocument(m_document.string(), taggedPages(7));
        start(m_document.string());
        clickThumbnail(3);
        m_confirmAnswers = {true};
        click("Button2");
        // Another program adds a page meanwhile.
        writeDocument(m_document.string(), taggedPages(8));
        const std::vector<std::uint8_t> other = bytesOf(m_document);
        m_choiceAnswers = {c.answer};
        click("BitBtn1");
        ASSERT_EQ(m_questions.size(), 2u);
        EXPECT_TRUE(m_questions[1].startsWith("Document Changed|The document \"" +
                                              QString::fromStdString(m_document.string()) + "\" was changed"))
            << m_questions[1].toStdString();
        EXPECT_EQ(m_terminated, c.terminated);
        EXPECT_EQ(tiffinfoPages(m_document).size(), c.pagesAfter);
        if (c.answer != 0) {
            EXPECT_EQ(bytesOf(m_document), other);
        }
    }
}

TEST_F(PlixTest, ADamagedDocumentIsShownWithAWarningAndNeverWrittenBack) {
    writeDocument(m_document.string(), taggedPages(7));
    const std::vector<std::uint8_t> good = bytesOf(m_document);
    const auto chain = formats::ReadTiffChain(formats::TiffBytes(good));
    ASSERT_TRUE(chain && chain->count() == 7);
    // Where directory i keeps its next-directory offset.
    const auto nextOf = [&](int i) {
        const std::uint32_t at = chain->directories[static_cast<std::size_t>(i)];
        return at + 2 + 12 * static_cast<std::uint32_t>(formats::Load16(good.data() + at, true));
    };
    const auto withNext = [&](int i, std::uint32_t next) {
        std::vector<std::uint8_t> file = good;
        formats::StoreLe32(file.data() + nextOf(i), next);
        return file;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* told;
    } cases[] = {
        {"a next-directory offset past the end", withNext(1, 0xFFFFFF00u), "only 2 pages of it could be read"},
        {"a next-directory offset back to the first", withNext(1, chain->directories[0]),
         "only 2 pages of it could be read"},
        {"cut short",
         {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(chain->directories[3] + 40)},
         "only 3 pages of it could be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_errors.clear();
        m_questions.clear();
        m_terminated = 0;
        formats::test::WriteBytes(m_document.string(), c.file);
        start(m_document.string());
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_TRUE(m_errors[0].contains(c.told)) << m_errors[0].toStdString();
        EXPECT_TRUE(m_errors[0].contains("Save As")) << m_errors[0].toStdString();
        const int read = m_form->Document().Count();
        for (int i = 0; i < read; ++i) EXPECT_TRUE(samePixels(pageBitmap(i), tagged(i))) << i;
        // Apply is refused; Save As is offered, and declined here.
        click("BitBtn1");
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_TRUE(m_questions[0].startsWith("Save As|")) << m_questions[0].toStdString();
        EXPECT_EQ(m_terminated, 0);
        EXPECT_EQ(bytesOf(m_document), c.file);
        // Saved under a new name instead; the damaged file stays as it was.
        const fs::path copy = m_folder / "recovered.tif";
        m_choiceAnswers = {0};
        m_saveNames = {{QString::fromStdString(copy.string()), false}};
        click("BitBtn1");
        EXPECT_EQ(m_terminated, 1);
        EXPECT_EQ(bytesOf(m_document), c.file);
        EXPECT_EQ(tiffinfoPages(copy).size(), static_cast<std::size_t>(read));
        fs::remove(copy);
    }
}

TEST_F(PlixTest, UntouchedJpegPagesAreWrittenBackByteForByte) {
    pagimo::test::TempFolder folder;
    const std::string colour = folder.file("colour.tif"), grey = folder.file("grey.tif");
    formats::test::WriteSource(colour, {640, 480, 3, 8, 2});
    formats::test::WriteSource(grey, {480, 640, 1, 8, 1});
    ASSERT_EQ(formats::test::Run("tiffcp -c jpeg:80 -r 16 " + colour + " " + grey + " " + colour + " " +
                                 m_document.string()),
              0);
    const auto before = formats::test::LibtiffRawStrips(m_document.string());
    ASSERT_EQ(before.size(), 3u);
    app::PageList original;
    app::LoadDocument(original, m_document.string());
    // Five rounds of opening, turning page 3 and applying: pages 1 and 2 never change.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        m_terminated = 0;
        start(m_document.string());
        clickThumbnail(2);
        click("Button3");
        click("BitBtn1");
        ASSERT_EQ(m_terminated, 1);
        const auto after = formats::test::LibtiffRawStrips(m_document.string());
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[1], before[1]);
        for (const TiffinfoPage& page : tiffinfoPages(m_document)) EXPECT_EQ(page.compression, "JPEG");
    }
    // The turned page is the original turned, within what one JPEG pass changes.
    app::PageList reread;
    app::LoadDocument(reread, m_document.string());
    EXPECT_TRUE(samePixels(reread.Bitmap(0), original.Bitmap(0)));
    EXPECT_TRUE(samePixels(reread.Bitmap(1), original.Bitmap(1)));
    // Turned five times by half a turn: upside down, once more through JPEG each time.
    const TIEBitmap turnedBack = ocr::rotateQuarterTurns(reread.Bitmap(2), 2);
    ASSERT_EQ(turnedBack.Width(), original.Bitmap(2).Width());
    double squares = 0;
    for (int y = 0; y < turnedBack.Height(); ++y)
        for (int x = 0; x < 3 * turnedBack.Width(); ++x) {
            const int d = turnedBack.Row(y)[x] - original.Bitmap(2).Row(y)[x];
            squares += d * d;
        }
    const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * turnedBack.Width() * turnedBack.Height() / squares);
    EXPECT_GT(psnr, 30) << psnr;
}

TEST_F(PlixTest, AQuarterTurnOfAFinePageExchangesItsResolution) {
    // A fax page at 204 x 98 dpi: 1728 x 1100 pixels, 8.5 x 11.2 inches.
    TIEBitmap fax = whitePage(1728, 1100);
    blacken(fax, 100, 100, 900, 300);
    app::PageList list;
    formats::TIOParamsVals params = scanParams(fax);
    params.DpiX = 204;
    params.DpiY = 98;
    list.InsertImage(fax, params);
    app::SaveTiffDocument(list, m_document.string());
    start(m_document.string());
    trigger("RotateRight1");
    click("BitBtn1");
    const std::vector<TiffinfoPage> written = tiffinfoPages(m_document);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].width, 1100);
    EXPECT_EQ(written[0].height, 1728);
    EXPECT_EQ(written[0].xResolution, 98);
    EXPECT_EQ(written[0].yResolution, 204);
    app::PageList reread;
    app::LoadDocument(reread, m_document.string());
    EXPECT_TRUE(samePixels(reread.Bitmap(0), ocr::rotateQuarterTurns(fax, 3)));
}

TEST_F(PlixTest, AReadOnlyDocumentOffersSaveAs) {
    writeDocument(m_document.string(), taggedPages(2));
    fs::permissions(m_document, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<std::uint8_t> before = bytesOf(m_document);
    start(m_document.string());
    click("Button3");
    click("BitBtn1");
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_TRUE(m_questions[0].contains("is read-only")) << m_questions[0].toStdString();
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(bytesOf(m_document), before);
}

// A document named in Latin-1 bytes, which are no valid text: read, written back and
// saved beside under such a name, byte for byte; the questions show the name with
// "\xHH" for the byte.
TEST_F(PlixTest, ALatinOneNamedDocumentIsWrittenBackUnderItsOwnName) {
    const fs::path latin = m_folder / "lat\xe4.tif";
    writeDocument(latin.string(), taggedPages(3));
    start(latin.string());
    EXPECT_EQ(m_form->DocumentPath(), latin.string());
    ASSERT_EQ(m_form->Mview()->ImageCount(), 3);
    clickThumbnail(1);
    m_confirmAnswers = {true};
    click("Button2");
    click("BitBtn1");
    ASSERT_TRUE(m_errors.empty()) << m_errors.front().toStdString();
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(tiffinfoPages(latin).size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1)
        << "no file of another name";

    // Read-only: Save As suggests the edited name beside it and writes the copy's bytes.
    fs::permissions(latin, fs::perms::owner_read);
    m_questions.clear();
    start(latin.string());
    click("Button3");
    const fs::path copy = m_folder / "cop\xe9.tif";
    m_choiceAnswers = {0};
    m_saveNames = {{app::nameFromBytes(copy.string()), false}};
    click("BitBtn1");
    ASSERT_EQ(m_questions.size(), 1u);
    const QString shown = "\"" + QString::fromStdString(m_folder.string()) + "/lat\\xe4.tif\" is read-only";
    EXPECT_TRUE(m_questions[0].contains(shown)) << m_questions[0].toStdString();
    ASSERT_EQ(m_suggestedNames.size(), 1u);
    EXPECT_EQ(app::bytesFromName(m_suggestedNames[0]), (m_folder / "lat\xe4 (edited).tif").string());
    EXPECT_EQ(tiffinfoPages(copy).size(), 2u);
    EXPECT_EQ(label("Label1"), "Saved as cop\\xe9.tif");
    EXPECT_EQ(tiffinfoPages(latin).size(), 2u) << "the read-only document is left as it was";
}

// plix reads the pages of PDF files (plix_pdf_test.cpp); one without any says why at once.
TEST_F(PlixTest, APdfWithoutPagesSaysAtOnceWhy) {
    app::SetPdfModuleFolder(PAGIMO_BIN_DIR);
    const fs::path pdf = m_folder / "scan.pdf";
    std::ofstream(pdf, std::ios::binary)
        << "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";
    start(pdf.string());
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].startsWith("Cannot open file \"" + QString::fromStdString(pdf.string()) + "\". "))
        << m_errors[0].toStdString();
    EXPECT_TRUE(m_errors[0].contains("The PDF file is damaged.")) << m_errors[0].toStdString();
    EXPECT_EQ(m_form->Mview()->ImageCount(), 0);
    EXPECT_EQ(label("Label2"), "Count");
}

TEST_F(PlixTest, LeavingWithChangesAsksFirst) {
    writeDocument(m_document.string(), taggedPages(3));
    const std::vector<std::uint8_t> before = bytesOf(m_document);
    start(m_document.string());
    // Without changes nothing is asked.
    click("BitBtn2");
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(m_terminated, 1);

    start(m_document.string());
    clickThumbnail(2, Qt::ShiftModifier);
    click("Button3");
    m_confirmAnswers = {false};
    EXPECT_FALSE(m_form->close());
    EXPECT_TRUE(m_form->isVisible());
    m_confirmAnswers = {false, true};
    click("BitBtn2");
    click("BitBtn2");
    EXPECT_EQ(m_questions, (std::vector<QString>(3, "Confirm|Discard the changes to 3 pages?")));
    EXPECT_EQ(m_terminated, 2);
    EXPECT_EQ(bytesOf(m_document), before);
}

TEST_F(PlixTest, TheSelectionAndItsLabelStayTrueAfterEveryCommand) {
    writeDocument(m_document.string(), taggedPages(10));
    start(m_document.string());
    const auto selected = [this] { return m_form->Document().Selection(); };
    clickThumbnail(7);
    EXPECT_EQ(label("Label1"), "Page 8 Selected");
    m_confirmAnswers = {true};
    click("Button2");
    EXPECT_EQ(m_questions.back(), "Confirm|Delete page 8?");
    // The page that followed takes the place and the selection.
    EXPECT_EQ(label("Label1"), "Page 8 Selected");
    EXPECT_EQ(m_form->Document().Page(7).Width(), 408);
    trigger("Undo1");
    EXPECT_EQ(label("Label1"), "Page 8 Selected");
    EXPECT_EQ(selected(), tools::PageSelection::one(7));
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 7);
    click("Button1");
    EXPECT_EQ(label("Label1"), "Page 8 Selected");
    // The next command acts on the page the label names, and on no other.
    click("Button6");
    for (int i = 0; i < 10; ++i) {
        const int turns = i == 7 ? 3 : 2;
        EXPECT_TRUE(samePixels(pageBitmap(i), ocr::rotateQuarterTurns(tagged(i), turns))) << i;
    }
    trigger("Undo1");
    trigger("Undo1");
    trigger("Redo1");
    EXPECT_EQ(label("Label1"), "Page 8 Selected");
    clickThumbnail(2, Qt::ShiftModifier);
    EXPECT_EQ(label("Label1"), "Pages 3 to 8 Selected");
    click("Button9");
    EXPECT_EQ(label("Label1"), "Page 1 Selected");
    EXPECT_EQ(m_form->Mview()->SelectedImages(), (std::vector<int>{0}));
}

}  // namespace
}  // namespace pagimo::plix::testing
