// "Save Searchable PDF...": the sample document recognised with the real engine, the
// progress window's page count, Cancel and Escape, and the command's place in the window.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>
#include <fstream>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/document_io.h"
#include "app/core/settings.h"
#include "ocr/rotation.h"
#include "ocr/skew.h"
#include "tests/support/text_metrics.h"
#include "tests/app/turned_document.h"
#include "tests/app/ui/gui_fixture.h"
#include "tests/support/fake_engine.h"
#include "tests/support/pdf_oracle.h"

namespace pagimo::app::testing {
namespace {

// Shell lines of an engine that finds no words: the word boxes' header alone.
constexpr const char* kEmptyWords =
    "printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\tword_num\\tleft\\ttop\\t"
    "width\\theight\\tconf\\ttext\\n' > output.tsv";

// Runs saves in the main window with the built engine in place and logs the texts the progress
// window shows. SetUp connects the timer to the log, so a test only queues its dialog answers,
// starts the save and then reads m_steps. The log is not emptied between saves: a test that saves
// more than once and checks it has to clear it first.
class SearchableSaveTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        const fs::path bin = fs::path(PAGIMO_BIN_DIR) / "ocr";
        const auto overwrite = fs::copy_options::overwrite_existing;
        start(true);
        // The copies come after start and overwrite, so the real engine and its data replace
        // whatever engine files already stand in the program folder. Tests that need a fake engine
        // write over this same path afterwards.
        fs::copy_file(bin / "tesseract", m_programFolder / "ocr/tesseract", overwrite);
        for (const char* data : {"tessdata/eng.traineddata", "tessdata/osd.traineddata"})
            fs::copy_file(bin / data, m_programFolder / "ocr" / data, overwrite);
        // A borrowed pointer: m_windows keeps owning the form, so it is good only while that form
        // lives.
        m_progress = m_windows->Form5.get();
        // Records the progress window's text at every pump of the save, and lets a test act
        // on a text.
        m_watch.setInterval(0);
        // A zero interval makes the timer fire whenever the event loop gets a turn, which during a
        // save is when the save lets events through. The connection ends with m_watch, a member of
        // the same fixture, so the captured this cannot outlive the object.
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            const QString text = m_progress->Label1()->text();
            // Ticks while the window is hidden and ticks that find the same text again are
            // dropped, so m_steps holds one entry per change of text, however often the timer
            // fires.
            if (!m_progress->isVisible() || (!m_steps.empty() && m_steps.back() == text)) return;
            // Logged before the callback runs, so the text is in m_steps even when the callback
            // cancels the save.
            m_steps.push_back(text);
            if (m_onStep) m_onStep(text);
        });
        m_watch.start();
    }

    TForm5* m_progress = nullptr;
    QTimer m_watch;
    std::vector<QString> m_steps;
    // Called once for each newly logged text, from inside the running save. Empty unless a test
    // sets it, which is why the timer checks it first.
    std::function<void(const QString&)> m_onStep;
};

TEST_F(SearchableSaveTest, RecognisesEveryPageIntoASearchablePdf) {
    // Two pages of the sample text, rendered at 300 dpi, as the current document.
    PageList pages;
    for (std::size_t i = 0; i < 2; ++i) {
        const assets::SamplePage& sample = assets::kSamplePages.at(i);
        pages.InsertImage(assets::toBilevel(assets::renderTextPage(sample.heading, sample.body)), {});
    }
    // The pages go through a file so that the document has a name and a folder; the save dialog's
    // suggestions are checked against both further down.
    SaveTiffDocument(pages, (m_root / "text.tif").string());
    open(m_root / "text.tif");
    m_form1->Memo1()->setPlainText("kept text");
    // Queued before the click, because the dialog is answered while the click is being handled.
    // The answer has no extension, yet the file expected is searchable.pdf: the save has to add
    // it.
    m_dialogAnswers.push_back({(m_root / "searchable").string(), 1});
    click("SpeedButton31");
    const fs::path written = m_root / "searchable.pdf";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(run("qpdf --check '" + written.string() + "' >/dev/null"));
    const std::string text = output("pdftotext '" + written.string() + "' -");
    // pdftotext ends each page with a form feed, so two pages give two of them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << "two pages";
    EXPECT_NE(text.find(assets::kSamplePages[1].heading), std::string::npos) << text;
    // Comparing the whole list also proves that no other text was shown and that the pages came in
    // order.
    EXPECT_EQ(m_steps, (std::vector<QString>{"Reading Document...", "Recognising page 1 of 2",
                                             "Recognising page 2 of 2"}));
    EXPECT_FALSE(m_progress->isVisible());
    // isVisibleTo asks whether the button would show if its window did. Plain isVisible would be
    // false for any child of the hidden window and prove nothing.
    EXPECT_FALSE(m_progress->findChild<QPushButton*>("Cancel1")->isVisibleTo(m_progress))
        << "Cancel is offered only while recognising";
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), "kept text") << "the text pane is not touched";
    ASSERT_EQ(m_dialogsShown.size(), 2u) << "Open, then the save";
    EXPECT_EQ(m_dialogsShown[1].filter, "Adobe PDF|*.pdf");
    // In the document's folder, with its name.
    EXPECT_EQ(m_dialogsShown[1].fileName.toStdString(), (m_root / "text").string());
    EXPECT_EQ(m_dialogsShown[1].folder.toStdString(), m_root.string());
    EXPECT_EQ(m_form1->statusText().toStdString(), "Saved 2 pages to searchable.pdf");
    EXPECT_TRUE(button("SpeedButton31")->isEnabled());
}

// The chosen languages reach the engine with the word boxes, and with "Keep Pages
// Straightened in Searchable PDF" on (straightening is on from the first start) the
// crooked page is recognised and stored turned level.
TEST_F(SearchableSaveTest, UsesTheChosenLanguagesAndStraightensPages) {
    // SetUp copies only the eng and osd data, so German depends on the installed package; without
    // it the test is skipped, not failed.
    if (!fs::exists("/usr/share/tesseract-ocr/5/tessdata/deu.traineddata"))
        GTEST_SKIP() << "tesseract-ocr-deu is not installed";
    const std::string log = (m_root / "arguments.txt").string();
    // printf repeats its format for each argument, so "-l" and "deu+eng" are logged as
    // "-l|deu+eng|", which shows where one argument ends and the next begins. The log is rewritten
    // on each run and keeps the last one. The empty word list that follows lets the page count as
    // processed.
    pagimo::test::WriteFakeEngine(m_programFolder / "ocr/tesseract",
                                  "printf '%s|' \"$@\" > '" + log + "'\n" + kEmptyWords);
    test::saveTurnedSampleDocument((m_root / "turned.tif").string(), 0, -3.0);
    open(m_root / "turned.tif");
    SaveReg("languages", "deu+eng");
    // The option starts switched off, as the test of pages stored as scanned relies on, so a
    // single trigger turns it on.
    m_form1->findChild<QAction*>("StraightenedPdfPages1")->trigger();
    m_dialogAnswers.push_back({(m_root / "searchable").string(), 1});
    click("SpeedButton31");
    ASSERT_TRUE(fs::exists(m_root / "searchable.pdf"));
    EXPECT_TRUE(m_errors.empty() && m_messages.empty() && m_warnings.empty());
    std::ifstream in(log);
    const std::string arguments{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(arguments, "input.bmp|output|-l|deu+eng|-c|tessedit_create_txt=1|-c|tessedit_create_tsv=1|");
    // The PDF holds the page turned level.
    const auto images = pagimo::testing::PdfImages((m_root / "searchable.pdf").string(),
                                                   (m_root / "images").string());
    ASSERT_EQ(images.size(), 1u);
    const ocr::SkewEstimate skew = ocr::findSkew(images[0]);
    // Checked along with the angle, since an estimate that found no lines could also report an
    // angle near zero. The page went in turned by 3 degrees, so 0.1 leaves no room for an
    // uncorrected one.
    EXPECT_TRUE(skew.found);
    EXPECT_NEAR(skew.angle, 0.0, 0.1);
}

// Pages the engine fails on (told apart by their widths, 100, 110 and 120 pixels): the
// PDF is saved, and the closing message names each page and why it has no text.
TEST_F(SearchableSaveTest, PagesTheEngineFailsOnAreNamedWhenTheSaveEnds) {
    // The script reads the page width from bytes 18 and 19 of the BMP header and picks a fate by
    // it: 110 kills the shell with a segmentation fault, 120 exits successfully without writing
    // output.tsv, and 100 falls through to an empty word list. Truncating the copied engine keeps
    // its execute permission, which a newly created file would lack. The temporary stream closes
    // at the end of the statement, before the engine is run.
    std::ofstream(m_programFolder / "ocr/tesseract", std::ios::trunc)
        << "#!/bin/sh\nw=$(od -An -tu2 -j18 -N2 input.bmp | tr -d ' ')\n"
        << "test \"$w\" = 110 && kill -SEGV $$\ntest \"$w\" = 120 && exit 0\n"
        << kEmptyWords << "\n";
    // No document is opened here: the save works on the three pages that start(true) loaded.
    const fs::path target = m_root / "failing.pdf";
    m_dialogAnswers.push_back({(m_root / "failing").string(), 1});
    click("SpeedButton31");
    ASSERT_TRUE(fs::exists(target));
    EXPECT_TRUE(run("qpdf --check '" + target.string() + "' >/dev/null"));
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_warnings,
              std::vector<QString>{
                  "Save Searchable PDF|" + QString::fromStdString(target.string()) +
                  " was saved with text on 0 of 3 pages. The engine gave no text for "
                  "these:\n\npage 1: No text was recognised on this page.\npage 2: the engine crashed "
                  "(signal 11, Segmentation fault)\npage 3: the engine wrote no word boxes"});
    EXPECT_FALSE(m_progress->isVisible());
}

// With the first start's choices a page lying on its side and a crooked page are stored
// as scanned: the first shown upright by its page rotation, the second with its words laid
// along its lines; both read as level pages.
TEST_F(SearchableSaveTest, TurnedAndCrookedPagesAreStoredAsScanned) {
    const QImage grey = test::renderSampleGreyPage(0);
    // Both pages come from the same sample, one turned by a quarter and one by 6 degrees, so a
    // single expected text serves for both.
    const std::vector<formats::TIEBitmap> scanned = {ocr::rotateQuarterTurns(assets::toBilevel(grey), 1),
                                                     test::turnedBilevelPage(grey, 6.0)};
    PageList pages;
    for (const formats::TIEBitmap& page : scanned) pages.InsertImage(page, {});
    SaveTiffDocument(pages, (m_root / "fed.tif").string());
    open(m_root / "fed.tif");
    m_dialogAnswers.push_back({(m_root / "searchable").string(), 1});
    click("SpeedButton31");
    const std::string pdf = (m_root / "searchable.pdf").string();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_TRUE(m_errors.empty() && m_messages.empty());
    EXPECT_EQ(pagimo::testing::QpdfProblems(pdf), "");
    const std::string info = output("pdfinfo -f 1 -l 2 '" + pdf + "'");
    // The quarter turn must appear as the page's rotation entry, while the crooked page keeps
    // rotation 0 because its slant is not a multiple of 90 degrees.
    EXPECT_NE(info.find("Page    1 rot:   90"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 rot:   0"), std::string::npos) << info;
    const auto images = pagimo::testing::PdfImages(pdf, (m_root / "images").string());
    ASSERT_EQ(images.size(), 2u);
    const std::string expected = std::string(assets::kSamplePages[0].heading) + "\n" +
                                 assets::kSamplePages[0].body;
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // A difference of 0 means the stored pixels equal the scanned ones, so neither page was
        // turned or resampled on its way into the PDF.
        EXPECT_EQ(pagimo::testing::MaxSampleDifference(images[i], scanned[i]), 0) << "as scanned";
        const std::string page = std::to_string(i + 1);
        // With -raw the text comes in the order it was written to the page, so the comparison does
        // not depend on pdftotext's guess at the layout.
        const std::string text = output("pdftotext -raw -f " + page + " -l " + page + " '" + pdf + "' -");
        // Up to one wrong character in a hundred is accepted, since real recognition is not exact.
        EXPECT_LE(test::characterErrorRate(text, expected), 0.01) << text;
    }
}

// Pages with ink on which the engine finds no words are named in the status line.
TEST_F(SearchableSaveTest, PagesWithInkButNoTextAreNamed) {
    pagimo::test::WriteFakeEngine(
        m_programFolder / "ocr/tesseract",
        "printf '\\n' > output.txt\nprintf 'level\\tpage_num\\tblock_num\\tpar_num\\t"
        "line_num\\tword_num\\tleft\\ttop\\twidth\\theight\\tconf\\ttext\\n' > output.tsv");
    formats::TIEBitmap blank;
    ASSERT_TRUE(blank.Allocate(1240, 1754, formats::TIEPixelFormat::ie1g));
    // With every bit set the page holds no ink, so the notices below leave it out: {blank, inked}
    // names page 2 alone, and {inked, blank, inked} names pages 1 and 3.
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    const formats::TIEBitmap inked = assets::toBilevel(test::renderSampleGreyPage(1));
    for (const auto& [pages, notice] :
         {std::pair{std::vector<formats::TIEBitmap>{blank, inked},
                    "Saved 2 pages to ink.pdf. Page 2: No text was recognised on this page."},
          {{inked, blank, inked},
           "Saved 3 pages to ink.pdf. Pages 1, 3: No text was recognised on these pages."}}) {
        PageList list;
        for (const formats::TIEBitmap& page : pages) list.InsertImage(page, {});
        SaveTiffDocument(list, (m_root / "ink.tif").string());
        open(m_root / "ink.tif");
        // Assigned, not appended, so each round starts with exactly one "yes" whatever the round
        // before left over. By the second round ink.pdf already exists.
        m_questionAnswers = {true};
        m_dialogAnswers.push_back({(m_root / "ink").string(), 1});
        click("SpeedButton31");
        EXPECT_EQ(m_form1->statusText().toStdString(), notice);
    }
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(SearchableSaveTest, CancelAndEscapeLeaveTheTargetAsItWas) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        const fs::path target = m_root / "old.pdf";
        std::ofstream(target) << "old content";
        m_questionAnswers = {true};
        // Emptied so that the last step checked below belongs to this round.
        m_steps.clear();
        m_dialogAnswers.push_back({target.string(), 1});
        // Acts only on the first page's text, so the cancel arrives in the middle of recognition,
        // with two pages still to come.
        m_onStep = [&](const QString& text) {
            if (text != "Recognising page 1 of 3") return;
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // sendEvent delivers the key straight to the progress window and returns once it
                // is handled, so the test does not depend on which window has the focus.
                QApplication::sendEvent(m_progress, &key);
            } else {
                m_progress->findChild<QPushButton*>("Cancel1")->click();
            }
        };
        m_form1->findChild<QAction*>("SaveSearchablePDF1")->trigger();
        EXPECT_EQ(readFile(target), "old content");
        EXPECT_FALSE(m_progress->isVisible());
        // Page 2 was never announced, so the cancel took effect before the next page began.
        EXPECT_EQ(m_steps.back(), "Recognising page 1 of 3");
        EXPECT_EQ(m_form1->statusText().toStdString(),
                  "Save Searchable PDF cancelled: old.pdf was not written");
        EXPECT_TRUE(m_errors.empty());
    }
}

TEST_F(SearchableSaveTest, StandsBesideSaveScanInTheToolbarAndTheFileMenu) {
    const auto* save = button("SpeedButton5");
    const auto* searchable = button("SpeedButton31");
    EXPECT_EQ(searchable->text(), "Searchable");
    EXPECT_EQ(searchable->parentWidget(), save->parentWidget());
    const QLayout* row = save->parentWidget()->layout();
    EXPECT_EQ(row->indexOf(searchable), row->indexOf(save) + 1) << "right after Save Scan";
    const auto actions = m_form1->findChild<QMenu*>("File1")->actions();
    const auto at = std::find(actions.begin(), actions.end(),
                              m_form1->findChild<QAction*>("SaveScannedDocument1"));
    ASSERT_NE(at + 1, actions.end());
    EXPECT_EQ((*(at + 1))->objectName(), "SaveSearchablePDF1");
    // The mnemonic mark is stripped, so the check holds whichever letter carries it.
    EXPECT_EQ((*(at + 1))->text().remove('&'), "Save Searchable PDF...");
}

}  // namespace
}  // namespace pagimo::app::testing
