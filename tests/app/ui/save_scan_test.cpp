/*
 * Drives the main window's save command with scripted dialog and question answers, then checks the
 * files it writes with outside tools such as tiffinfo, pdfinfo, qpdf and tiffcmp. Each test queues
 * its answers first and then triggers the command, because the dialogs take them while the click
 * is still being handled. A zero-interval timer in the fixture notes the progress window's texts
 * while the save pumps events, so the order of steps can be compared afterwards. The tests cover
 * file naming, grey pages, overwriting, failures and a second save attempted during the first.
 */
#include <QAction>
#include <QLabel>
#include <QTimer>
#include <fstream>

#include "app/core/settings.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

// Counts how often "Image Width" occurs in tiffinfo's listing, which has it once per page
// directory. Error output is dropped, so a file that gives no listing counts as 0 pages.
int tiffPages(const fs::path& path) {
    const std::string listing = output("tiffinfo '" + path.string() + "' 2>/dev/null");
    int pages = 0;
    for (std::size_t at = listing.find("Image Width"); at != std::string::npos;
         at = listing.find("Image Width", at + 1))
        ++pages;
    return pages;
}

int pdfPages(const fs::path& path) {
    const std::string info = output("pdfinfo '" + path.string() + "' 2>/dev/null");
    // The number starts 6 characters on, the length of "Pages:"; stoi skips the padding spaces and
    // stops at the line's end. Without that line the result is -1, which matches no expected
    // count.
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class SaveScanTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start(true);
        // Taken only after start(), which has to run before the windows are used.
        m_progress = m_windows->Form5.get();
        // Records the progress window's text at every pump of the save.
        m_watch.setInterval(0);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            const QString text = m_progress->Label1()->text();
            // A text is kept only while the window is visible and only when it differs from the
            // last one kept, so many pumps during one step leave a single entry.
            if (m_progress->isVisible() && (m_steps.empty() || m_steps.back() != text)) m_steps.push_back(text);
        });
        m_watch.start();
    }
    // Filter 1 saves as TIFF and 2 as PDF. The name is queued before the click because the dialog
    // is answered inside it.
    void saveAs(const fs::path& name, int filter) {
        m_dialogAnswers.push_back({name.string(), filter});
        click("SpeedButton5");
    }

    TForm5* m_progress = nullptr;
    QTimer m_watch;
    std::vector<QString> m_steps;
};

TEST_F(SaveScanTest, SavesTheDocumentFileAsTiffOrPdf) {
    // A name that already ends in .tif is kept for TIFF, while other endings stay and get the
    // suffix added: "doc.tiff" becomes "doc.tiff.tif" and "paper.PDF" becomes "paper.PDF.pdf".
    struct Case {
        const char* name;
        int filter;
        const char* written;
        bool pdf;
    };
    const Case cases[] = {
        {"doc", 1, "doc.tif", false},
        {"same.tif", 1, "same.tif", false},
        {"doc.tiff", 1, "doc.tiff.tif", false},
        {"paper", 2, "paper.pdf", true},
        {"paper.PDF", 2, "paper.PDF.pdf", true},
    };
    // A page turned on screen is not saved: the pages come from the document file.
    click("SpeedButton15");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps of the previous case would otherwise stay in front and break the exact comparison
        // below.
        m_steps.clear();
        saveAs(m_root / c.name, c.filter);
        const fs::path written = m_root / c.written;
        ASSERT_TRUE(fs::exists(written));
        if (c.pdf) {
            EXPECT_TRUE(run("qpdf --check '" + written.string() + "'"));
            EXPECT_EQ(pdfPages(written), 3);
        } else {
            EXPECT_EQ(tiffPages(written), 3);
            EXPECT_TRUE(
                run("tiffcmp '" + written.string() + "' '" + (m_programFolder / "test.tif").string() + "'"));
        }
        // The whole sequence must match: a PDF reports each of the three pages between compressing
        // and saving, a TIFF has just the two steps.
        const std::vector<QString> expected =
            c.pdf ? std::vector<QString>{"Compressing Images...", "Processing Page 1", "Processing Page 2",
                                         "Processing Page 3", "Saving PDF Document..."}
                  : std::vector<QString>{"Compressing Images...", "Saving Tiff Document..."};
        EXPECT_EQ(m_steps, expected);
        EXPECT_FALSE(m_progress->isVisible());
    }
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_questions.empty());
    // One dialog per case; the checks below index into the list, so a wrong count ends the test
    // here.
    ASSERT_EQ(m_dialogsShown.size(), 5u);
    EXPECT_EQ(m_dialogsShown[0].fileName, "document");
    EXPECT_EQ(m_dialogsShown[0].filterIndex, 2) << "PDF is offered first";
    EXPECT_EQ(m_dialogsShown[0].filter, "Tiff Image|*.tif|Adobe PDF|*.pdf");
    // The dialog does not ask about existing files because the program puts its own "File Exists"
    // question.
    EXPECT_FALSE(m_dialogsShown[0].confirmOverwrite);
    // The dialog keeps the last name and filter.
    EXPECT_EQ(m_dialogsShown[4].fileName.toStdString(), (m_root / "paper").string());
    // The fifth dialog opens with the fourth case's answer: filter 2 and "paper" as it was
    // entered, without the added .pdf.
    EXPECT_EQ(m_dialogsShown[4].filterIndex, 2);
}

// A grey photograph page goes into the PDF thresholded as fax, or, with "Keep Grey Pages
// Grey" stored, as an 8-bit grey JPEG image as colour pages are.
TEST_F(SaveScanTest, APdfKeepsGreyPagesGreyWhenTheScanSettingsSaySo) {
    const fs::path grey = m_root / "grey.tif";
    ASSERT_TRUE(run("convert -size 120x80 radial-gradient:gray90-gray20 -alpha off -colorspace Gray -depth 8 "
                    "-compress LZW '" +
                    grey.string() + "'"));
    open(grey);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "thresholded");
        // Set before each save without restarting, so the save has to pick up the current value.
        SaveReg("keepgrey", keep ? "true" : "false");
        saveAs(m_root / (keep ? "kept" : "thresholded"), 2);
        const fs::path written = m_root / (keep ? "kept.pdf" : "thresholded.pdf");
        ASSERT_TRUE(run("qpdf --check '" + written.string() + "'"));
        const std::string images = output("pdfimages -list '" + written.string() + "' 2>/dev/null");
        // The columns are width, height, colour, components, bits and encoding, matched with
        // pdfimages' exact spacing: 8-bit jpeg when kept, 1-bit ccitt when thresholded.
        EXPECT_NE(images.find(keep ? "120    80  gray    1   8  jpeg" : "120    80  gray    1   1  ccitt"),
                  std::string::npos)
            << images;
    }
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(SaveScanTest, OverwriteQuestionNoAsksAgainYesReplaces) {
    // The name already ends in .tif, so the path entered is also the path written and the existing
    // file is hit.
    const fs::path target = m_root / "old.tif";
    std::ofstream(target) << "old content";
    // No: a new dialog, which is cancelled; nothing is written.
    m_questionAnswers = {false};
    m_dialogAnswers.push_back({target.string(), 1});
    // An empty name stands for cancelling the dialog.
    m_dialogAnswers.push_back({std::nullopt, 1});
    click("SpeedButton5");
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].toStdString(), "File Exists|" + target.string() + " already exists, overwrite ?");
    EXPECT_EQ(m_dialogsShown.size(), 2u);
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_TRUE(m_steps.empty()) << "the progress window was not shown";

    // No, then another name in the second dialog.
    m_questionAnswers = {false};
    m_dialogAnswers.push_back({target.string(), 1});
    m_dialogAnswers.push_back({(m_root / "new").string(), 1});
    click("SpeedButton5");
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(tiffPages(m_root / "new.tif"), 3);

    // Yes: replaced.
    m_questionAnswers = {true};
    m_dialogAnswers.push_back({target.string(), 1});
    // The menu action takes the same path as the button, including the overwrite question.
    m_form1->findChild<QAction*>("SaveScannedDocument1")->trigger();
    EXPECT_EQ(tiffPages(target), 3);
    // The list is not cleared in this test, so 3 means one question for each of the three
    // attempts; the free name "new" raised none.
    EXPECT_EQ(m_questions.size(), 3u);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(SaveScanTest, AFailedSaveReportsOnceAndLeavesNothingBehind) {
    // A plain file used as a folder makes creating anything below it fail, whatever the user's
    // permissions.
    const fs::path blocker = m_root / "plain-file";
    std::ofstream(blocker) << "not a folder";
    struct Case {
        fs::path target;
        int filter;
    };
    const Case cases[] = {
        {blocker / "doc", 1},
        {blocker / "doc", 2},
        {m_root / "missing-folder/doc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        // Cleared per case so that the size of 1 below shows this save reported exactly once.
        m_errors.clear();
        saveAs(c.target, c.filter);
        ASSERT_EQ(m_errors.size(), 1u);
        const std::string written = c.target.string() + (c.filter == 2 ? ".pdf" : ".tif");
        // The message names the path with its suffix; the reason after it is left open.
        EXPECT_TRUE(m_errors[0].startsWith(QString::fromStdString("Cannot create file \"" + written + "\". ")))
            << m_errors[0].toStdString();
        EXPECT_FALSE(m_progress->isVisible());
        EXPECT_FALSE(fs::exists(written));
    }
    // The command works again afterwards.
    saveAs(m_root / "after", 1);
    EXPECT_EQ(tiffPages(m_root / "after.tif"), 3);
}

TEST_F(SaveScanTest, AMissingDocumentReportsCannotOpen) {
    // Removed after the program has opened it, so the page is still on screen but the save finds
    // no file to read.
    fs::remove(m_programFolder / "test.tif");
    saveAs(m_root / "doc", 1);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].startsWith("Cannot open file \"")) << m_errors[0].toStdString();
    EXPECT_FALSE(m_progress->isVisible());
    EXPECT_FALSE(fs::exists(m_root / "doc.tif"));
}

TEST_F(SaveScanTest, ASecondSaveCannotStartWhileOneRuns) {
    // Clicks "Save Scan" again from inside the save's first pump.
    int clicks = 0;
    QTimer again;
    again.setInterval(0);
    QObject::connect(&again, &QTimer::timeout, [&] {
        // The count is raised before the clicks, so if they pump events themselves this branch
        // does not run again.
        if (m_progress->isVisible() && clicks++ == 0) {
            // This answer should stay unused; if a second dialog did open, it would be accepted
            // and second.tif would be written.
            m_dialogAnswers.push_back({(m_root / "second").string(), 1});
            click("SpeedButton5");
            m_form1->findChild<QAction*>("SaveScannedDocument1")->trigger();
        }
    });
    again.start();
    saveAs(m_root / "first", 2);
    // Shows that the second attempt was really made; without it the checks below would pass even
    // if the timer had not fired.
    EXPECT_EQ(clicks > 0, true);
    EXPECT_EQ(m_dialogsShown.size(), 1u);
    EXPECT_EQ(pdfPages(m_root / "first.pdf"), 3);
    EXPECT_FALSE(fs::exists(m_root / "second.tif"));
    EXPECT_TRUE(button("SpeedButton5")->isEnabled());
}

}  // namespace
}  // namespace pagimo::app::testing
