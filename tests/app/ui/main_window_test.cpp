/*
 * Drives the main window as a user would and compares what it shows (page label, status, bitmap)
 * with the program state behind it. The GuiTest cases first call start, with true to have the
 * sample document in the program folder, then click buttons or trigger actions by object name.
 * Answers for a file dialog are queued before the command that asks for them, while errors,
 * messages, started programs and opened addresses collect in vectors, so an empty vector shows
 * that nothing was reported. State carries over within a test, so the order of its steps often
 * matters. Two tests do without the fixture: one reads the built user guide, the other looks up
 * controls by name.
 */
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QAction>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "app/widgets/ui_helpers.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

TEST_F(GuiTest, StartsOnTheSampleWithPrivateWorkFolders) {
    start(true);
    const std::string sample = m_programFolder.string() + "/test.tif";
    EXPECT_EQ(m_form1->windowTitle(), "Tarnvik Pagimo");
    EXPECT_EQ(m_form1->statusText().toStdString(), sample);
    EXPECT_EQ(m_state.CurrentDocumentPath, sample);
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    EXPECT_EQ(m_state.PageCount, 3);
    EXPECT_EQ(m_state.CurrentPage, 1);
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(1));
    EXPECT_EQ(m_state.CleanupLevel, 1);
    EXPECT_EQ(m_state.RejectionLevel, 1);
    // Both boxes must agree with the levels of 1 checked above, so that the first OCR run uses
    // what the user sees selected.
    for (const char* box : {"ComboBox3", "ComboBox2"})
        EXPECT_EQ(m_form1->findChild<QComboBox*>(box)->currentText(), "1 - Light");
    EXPECT_EQ(m_state.WorkFolder, (m_root / "temp/Tarnvik/PGOCR").string());
    EXPECT_EQ(m_form1->workFolder().path(), m_state.WorkFolder);
    EXPECT_TRUE(fs::exists(m_root / "temp/Tarnvik/PGOCR/pagimo.lock")) << "held for the run";
    // The engine runs from the program folder: nothing of it is copied.
    EXPECT_FALSE(fs::exists(m_root / "temp/Tarnvik/PGOCR/tesseract"));
    EXPECT_FALSE(fs::exists(m_root / "temp/Tarnvik/PGOCR/tessdata"));
    // The comparison is of exact text: the scan folder ends in a slash, while the work folder
    // above has none.
    EXPECT_EQ(m_state.ScanTempFolder, (m_root / "temp").string() + "/");
    EXPECT_TRUE(m_errors.empty());
}

// Two window sets live in one process here, each with its own ProgramState but with the same shell
// and program folder. The first holds the usual work folder, so the second has to end up in a
// sibling of it.
TEST_F(GuiTest, ASecondInstanceWorksInAFolderOfItsOwn) {
    start(false);
    fs::path second;
    {
        // The inner block ends the second instance before the last checks. The windows are
        // declared after their state and so are destroyed first, while the state they were given
        // still exists.
        ProgramState state;
        state.ProgramFolder = m_state.ProgramFolder;
        const AppWindowSet windows(state, m_shell);
        // Building the window set fills in the work folder. The path is kept outside the block
        // because the state is gone by the time its removal is checked.
        second = state.WorkFolder;
        EXPECT_NE(second, fs::path(m_state.WorkFolder));
        EXPECT_EQ(second.parent_path(), m_root / "temp/Tarnvik");
        EXPECT_TRUE(fs::is_directory(second));
    }
    EXPECT_FALSE(fs::exists(second)) << "removed when that instance ends";
    // The end of the second instance must take away its own folder only; the first is still
    // running in this one.
    EXPECT_TRUE(fs::is_directory(m_state.WorkFolder));
}

TEST_F(GuiTest, ARelativeTempIsTakenFromTheStartFolder) {
    // The current folder belongs to the whole process, so it is remembered here and put back
    // straight after the start, for the checks below and for the tests that run later.
    const fs::path startFolder = fs::current_path();
    fs::current_path(m_root);
    ::setenv("TEMP", "temp", 1);
    start(false);
    fs::current_path(startFolder);
    // The OCR run changes the current folder, so both folders must stay absolute.
    EXPECT_EQ(m_state.WorkFolder, (m_root / "temp/Tarnvik/PGOCR").string());
    EXPECT_EQ(m_state.ScanTempFolder, (m_root / "temp").string() + "/");
}

TEST_F(GuiTest, StartsEmptyWithoutTheSample) {
    start(false);
    // Nothing shows, so no document is current, and the status says why.
    EXPECT_EQ(m_form1->statusText().toStdString(),
              "Cannot open file \"" + m_programFolder.string() + "/test.tif\". No such file or directory");
    EXPECT_EQ(m_state.CurrentDocumentPath, "");
    EXPECT_EQ(pageLabel(), "Page 1 of 1");
    // With no document the count is 0 although the label reads "Page 1 of 1", so the two cannot be
    // checked through one another.
    EXPECT_EQ(m_state.PageCount, 0);
    EXPECT_TRUE(view()->Bitmap().Empty());
    // Next and previous have nothing to turn to: both must leave page 1 and the label alone and
    // raise no error.
    click("SpeedButton1");
    click("SpeedButton2");
    EXPECT_EQ(m_state.CurrentPage, 1);
    EXPECT_EQ(pageLabel(), "Page 1 of 1");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(GuiTest, OpenChoosesTheReaderByTheExactExtension) {
    start(true);
    makeTiff(m_root / "three.tif", 3);
    makeTiff(m_root / "four.tiff", 4);
    // The copy holds the same three pages as "three.tif", so the different count expected of it
    // below comes from its name alone.
    fs::copy_file(m_root / "three.tif", m_root / "UPPER.TIF");
    ASSERT_TRUE(run("/usr/bin/convert -size 120x80 xc:red '" + (m_root / "photo.jpg").string() + "'"));
    struct Case {
        const char* file;
        const char* label;
        int pageCount;
        int width;
    };
    const Case cases[] = {
        {"three.tif", "Page 1 of 3", 3, pageWidth(1)},
        {"four.tiff", "Page 1 of 4", 4, pageWidth(1)},
        {"photo.jpg", "Page 1 of 1", 1, 120},
        // An extension in capitals goes to the general loader: a single page, the first,
        // whatever page the last document showed (page 2 of "four.tiff").
        {"UPPER.TIF", "Page 1 of 1", 1, pageWidth(1)},
    };
    // The cases run in one window, in the order of the table, and each begins on whatever the case
    // before it left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        open(m_root / c.file);
        EXPECT_EQ(pageLabel(), c.label);
        EXPECT_EQ(m_state.PageCount, c.pageCount);
        EXPECT_EQ(m_state.CurrentDocumentPath, (m_root / c.file).string());
        EXPECT_EQ(m_form1->statusText().toStdString(), (m_root / c.file).string());
        EXPECT_EQ(view()->Bitmap().Width(), c.width);
        EXPECT_TRUE(view()->AutoFit());
        // Shows that the count is used and not just displayed: a document of several pages moves
        // on to page 2, one with a count of 1 stays on page 1.
        click("SpeedButton1");
        EXPECT_EQ(m_state.CurrentPage, c.pageCount > 1 ? 2 : 1);
    }
    EXPECT_TRUE(m_errors.empty());
    // One dialog was shown for each of the four cases. Each recorded request holds what the dialog
    // was given before it was answered, which is why the second one carries the name chosen in the
    // first.
    ASSERT_EQ(m_dialogsShown.size(), 4u);
    EXPECT_TRUE(m_dialogsShown[0].filter.startsWith("Supported Files|*.tif;*.tiff;*.fax;"));
    EXPECT_TRUE(m_dialogsShown[0].filter.endsWith(";*.j2k;*.jpc;*.j2c"));
    // The dialog keeps the last name between uses.
    EXPECT_EQ(m_dialogsShown[1].fileName.toStdString(), (m_root / "three.tif").string());
    EXPECT_EQ(m_form1->od1FileName().toStdString(), (m_root / "UPPER.TIF").string());
}

// Scanners often name their files in capitals: on page 3 of the sample, a two-page
// "SCAN.TIF" still opens, at its first page.
TEST_F(GuiTest, OpenShowsTheFirstPageOfAnUpperCaseTiffFromAnyPage) {
    start(true);
    // Two steps take the sample from page 1 to page 3, a page that the two-page file opened next
    // does not have.
    click("SpeedButton1");
    click("SpeedButton1");
    ASSERT_EQ(m_state.CurrentPage, 3);
    makeTiff(m_root / "SCAN.TIF", 2);
    open(m_root / "SCAN.TIF");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list when all is well.
    EXPECT_TRUE(m_errors.empty()) << m_errors.front().toStdString();
    // The file has two pages, but a name in capitals goes to the general loader, which gives a
    // single page.
    EXPECT_EQ(pageLabel(), "Page 1 of 1");
    EXPECT_EQ(m_state.CurrentPage, 1);
    EXPECT_EQ(m_state.CurrentDocumentPath, (m_root / "SCAN.TIF").string());
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(1));
}

TEST_F(GuiTest, CancelledOpenChangesNothing) {
    start(true);
    // An answer without a name stands for a cancelled dialog.
    m_dialogAnswers.push_back({std::nullopt, 1});
    click("SpeedButton4");
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    EXPECT_EQ(m_state.CurrentDocumentPath, m_programFolder.string() + "/test.tif");
}

TEST_F(GuiTest, OpenOfAMissingOrDamagedFileReportsItAndTheWindowCarriesOn) {
    start(true);
    const fs::path damaged = m_root / "damaged.tif";
    std::ofstream(damaged) << "II*\0 this is no TIFF at all";
    const fs::path missing = m_root / "missing.tif";
    const fs::path missingJpeg = m_root / "missing.jpg";
    // The missing files have a ".tif" and a ".jpg" name so that both ways of loading are tried. As
    // a failed open changes nothing, the sample is still the document shown when the next path is
    // tried.
    for (const fs::path& path : {missing, damaged, missingJpeg}) {
        SCOPED_TRACE(path.string());
        // The list gathers errors over the whole test; emptying it lets the check below require
        // exactly one message for this path.
        m_errors.clear();
        open(path);
        ASSERT_EQ(m_errors.size(), 1u);
        // Only the start of the message is compared, since the reason after the name differs
        // between a missing and a damaged file.
        EXPECT_TRUE(
            m_errors[0].startsWith("Cannot open file \"" + QString::fromStdString(path.string()) + "\". "))
            << m_errors[0].toStdString();
        // The sample stays shown and current; the status names the failure.
        EXPECT_EQ(m_form1->statusText(), m_errors[0]);
        EXPECT_EQ(m_state.CurrentDocumentPath, m_programFolder.string() + "/test.tif");
        EXPECT_EQ(pageLabel(), "Page 1 of 3");
        EXPECT_EQ(m_state.PageCount, 3);
        EXPECT_EQ(view()->Bitmap().Width(), pageWidth(1));
        // The sample was loaded at start and not picked in the dialog, so the name kept for the
        // dialog is still empty, and a failed choice must not take its place.
        EXPECT_TRUE(m_form1->od1FileName().isEmpty()) << "the name of the document shown";
    }
    // A good file after three failures shows that none of them left the window unable to open
    // documents.
    makeTiff(m_root / "good.tif", 2);
    m_errors.clear();
    open(m_root / "good.tif");
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
}

TEST_F(GuiTest, PageButtonsRereadTheFileAndItsCount) {
    start(true);
    makeTiff(m_root / "doc.tif", 3);
    open(m_root / "doc.tif");
    // Three steps forward and three back over three pages: 1 to 2, 3 and again 3, then 2, 1 and
    // again 1. The repeated numbers are the clicks at either end, which must not leave the
    // document.
    const struct {
        const char* button;
        int page;
    } steps[] = {{"SpeedButton1", 2}, {"SpeedButton1", 3}, {"SpeedButton1", 3},
                 {"SpeedButton2", 2}, {"SpeedButton2", 1}, {"SpeedButton2", 1}};
    for (const auto& step : steps) {
        click(step.button);
        SCOPED_TRACE(step.button);
        EXPECT_EQ(m_state.CurrentPage, step.page);
        EXPECT_EQ(pageLabel(), QString("Page %1 of 3").arg(step.page));
        // The width comes from the bitmap itself, so this fails if the label and the state move on
        // while the view keeps the old page.
        EXPECT_EQ(view()->Bitmap().Width(), pageWidth(step.page));
    }
    // Another program rewrites the document with five pages: the next change shows it.
    makeTiff(m_root / "doc.tif", 5);
    // The window is on page 1 and still counts three pages; reading page 2 brings the new count of
    // five with it.
    click("SpeedButton1");
    EXPECT_EQ(pageLabel(), "Page 2 of 5");
    // Three clicks lead from page 2 to page 5, past the old end at page 3, so the limit in use has
    // to be the new count.
    click("SpeedButton1");
    click("SpeedButton1");
    click("SpeedButton1");
    EXPECT_EQ(pageLabel(), "Page 5 of 5");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(5));
    // And shrinks it to two: the page wanted is gone, so the last page shows with the
    // new count, and the page buttons work from there.
    makeTiff(m_root / "doc.tif", 2);
    // Previous from page 5 asks for page 4, which the two-page file no longer has.
    click("SpeedButton2");
    EXPECT_EQ(m_state.CurrentPage, 2);
    EXPECT_EQ(pageLabel(), "Page 2 of 2");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(2));
    click("SpeedButton2");
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    // A document that can no longer be read at all leaves the view and label as they were.
    std::filesystem::remove(m_root / "doc.tif");
    // From page 1 of 2 the next page is within the known count, so the click does try to read the
    // file. The failure stays silent, as the empty error list shows, unlike that of a file chosen
    // in the dialog.
    click("SpeedButton1");
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(GuiTest, ZoomStepsAndLimits) {
    start(true);
    // The window is shown and its events processed so that the view has its final size before the
    // two fit commands are measured against it.
    m_form1->resize(1000, 700);
    m_form1->show();
    QApplication::processEvents();
    view()->SetZoom(100);
    for (int i = 0; i < 5; ++i) click("SpeedButton17");
    // Five steps of 1.4 from 100 give 100 * 1.4^5 = 537.824.
    EXPECT_NEAR(view()->Zoom(), 537.824, 1e-9);
    EXPECT_FALSE(view()->AutoFit());

    struct Case {
        const char* button;
        double from;
        double to;
    };
    // The limits apply to the zoom before the step and not to its result. That is why 2000 may
    // still grow to 2800, and 2.0 may still shrink to about 1.43.
    const Case cases[] = {
        {"SpeedButton17", 2000.0, 2800.0},                                 // at the limit it still multiplies
        {"SpeedButton17", 2000.5, 2000.5},                                 // above it, nothing
        {"SpeedButton18", 2.5, 2.5 / 1.4},                                 // at 2.5 it still divides
        {"SpeedButton18", 2.0, 2.0 / 1.4}, {"SpeedButton18", 1.99, 1.99},  // below 2, nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.button << " from " << c.from);
        view()->SetZoom(c.from);
        click(c.button);
        EXPECT_DOUBLE_EQ(view()->Zoom(), c.to);
    }
    view()->SetZoom(100);
    for (int i = 0; i < 30; ++i) click("SpeedButton18");
    // Of the thirty clicks twelve count: after eleven the zoom is about 2.47, still not below 2,
    // so the twelfth divides once more to about 1.76, and the other eighteen do nothing.
    EXPECT_DOUBLE_EQ(view()->Zoom(), 100 / std::pow(1.4, 12));

    click("SpeedButton13");
    EXPECT_TRUE(view()->AutoFit());
    const double fitted = view()->Zoom();
    // To fit the image, both sides must lie within the viewport as it is without scroll bars. The
    // half pixel allows for rounding.
    EXPECT_LE(view()->Bitmap().Width() * fitted / 100, view()->maximumViewportSize().width() + 0.5);
    EXPECT_LE(view()->Bitmap().Height() * fitted / 100, view()->maximumViewportSize().height() + 0.5);
    click("SpeedButton14");
    EXPECT_FALSE(view()->AutoFit());
    // Fit Width ties the zoom to the width alone, so the height is not checked here. It must also
    // switch off the automatic fit that the click before it switched on.
    EXPECT_NEAR(view()->Bitmap().Width() * view()->Zoom() / 100, view()->maximumViewportSize().width(), 1.0);
}

TEST_F(GuiTest, RotationOnScreenIsUndoneByAPageChange) {
    start(true);
    click("SpeedButton1");
    // Kept as the reference for the comparisons below, which are of whole bitmaps and not just of
    // sizes.
    const formats::TIEBitmap page2 = view()->Bitmap();
    click("SpeedButton15");
    // A quarter turn exchanges width and height; the opposite turn after it must give back the
    // very same pixels.
    EXPECT_EQ(view()->Bitmap().Width(), page2.Height());
    EXPECT_EQ(view()->Bitmap().Height(), page2.Width());
    click("SpeedButton16");
    EXPECT_EQ(view()->Bitmap(), page2);
    click("SpeedButton16");
    click("SpeedButton16");
    // Two quarter turns to the right make a half turn, which keeps the size, so only the pixels
    // can tell it from the upright page. Two turns to the left then undo it.
    EXPECT_EQ(view()->Bitmap().Width(), page2.Width());
    EXPECT_NE(view()->Bitmap(), page2);
    click("SpeedButton15");
    click("SpeedButton15");
    EXPECT_EQ(view()->Bitmap(), page2);
    // The page is left turned on purpose: going to page 3 and back must show page 2 upright again,
    // as it is in the file.
    click("SpeedButton15");
    EXPECT_EQ(m_state.CurrentPage, 2);
    click("SpeedButton1");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(3));
    click("SpeedButton2");
    EXPECT_EQ(view()->Bitmap(), page2);
    EXPECT_EQ(readFile(m_programFolder / "test.tif").empty(), false);
}

// The sample's page 1 is 100 x 60 pixels; turned, 60 x 100.
TEST_F(GuiTest, SelectionIsClippedToThePageWhenThePageTurns) {
    start(true);
    // The selection keeps its coordinates while the page turns beneath it. On the turned page x
    // ends at 59: a selection starting at x = 70 is gone, one covering 10 to 89 is cut to 10 to
    // 59, which is 50 wide, and one of 20 x 20 at (5, 5) fits as it is.
    const struct {
        QRect drawn;
        const char* button;
        QRect after;  // empty: the selection missed the turned page and is gone
    } cases[] = {
        {QRect(70, 40, 30, 20), "SpeedButton16", QRect()},
        {QRect(70, 40, 30, 20), "SpeedButton15", QRect()},
        {QRect(10, 40, 80, 20), "SpeedButton16", QRect(10, 40, 50, 20)},
        {QRect(5, 5, 20, 20), "SpeedButton15", QRect(5, 5, 20, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        click("SpeedButton1");  // page 1 as read from the file again
        click("SpeedButton2");
        view()->Select(c.drawn);
        ASSERT_EQ(view()->SelectionRect(), c.drawn);
        click(c.button);
        EXPECT_EQ(view()->HasSelection(), !c.after.isEmpty());
        if (!c.after.isEmpty()) {
            EXPECT_EQ(view()->SelectionRect(), c.after);
        }
    }
}

// A selection that missed the turned page counts as none: "OCR Sel." starts no run of
// the whole page but says a selection is needed.
TEST_F(GuiTest, OcrSelAfterTheSelectionLeftThePageAsksForASelection) {
    start(true);
    m_form1->SaveReg("disableSel", "yes");
    view()->Select(QRect(70, 40, 30, 20));
    // The turned page is 60 wide and the selection starts at x = 70, so nothing of it is left when
    // OCR is asked for.
    click("SpeedButton16");
    click("SpeedButton27");
    EXPECT_EQ(m_messages, std::vector<QString>{"     Please select an area to process     "});
    EXPECT_TRUE(button("SpeedButton6")->isEnabled()) << "no run started";
    EXPECT_TRUE(m_form1->Memo1()->toPlainText().isEmpty());
}

TEST_F(GuiTest, APageChangeOrANewDocumentDropsTheSelection) {
    start(true);
    makeTiff(m_root / "other.tif", 2);
    ASSERT_TRUE(run("/usr/bin/convert -size 120x80 xc:red '" + (m_root / "photo.jpg").string() + "'"));
    // The order matters: the first change goes to page 2, so that the second really goes back a
    // page instead of stopping at page 1.
    const std::function<void()> changes[] = {
        [&] { click("SpeedButton1"); },
        [&] { click("SpeedButton2"); },
        [&] { open(m_root / "other.tif"); },
        [&] { open(m_root / "photo.jpg"); },
    };
    for (const auto& change : changes) {
        view()->Select(QRect(2, 2, 20, 20));
        ASSERT_TRUE(view()->HasSelection());
        change();
        EXPECT_FALSE(view()->HasSelection());
    }
    // A page that cannot be read leaves the page and its selection as they were.
    open(m_root / "other.tif");
    view()->Select(QRect(2, 2, 20, 20));
    fs::remove(m_root / "other.tif");
    click("SpeedButton1");
    EXPECT_TRUE(view()->HasSelection());
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(GuiTest, ViewTakesHalfTheOuterWidthLessSeventyFive) {
    start(true);
    m_form1->show();
    for (const int width : {1000, 800, 1201}) {
        SCOPED_TRACE(width);
        m_form1->resize(width, 600);
        QApplication::processEvents();
        // The outer width includes the frame, and the halving drops a remainder: 1000 gives 500 -
        // 75 = 425, and 1201 gives 600 - 75 = 525.
        EXPECT_EQ(view()->width(), m_form1->frameGeometry().width() / 2 - 75);
        // A window manager may add a frame around the size asked for, so the fixed number is
        // compared only when the outer width really is 1000.
        if (m_form1->frameGeometry().width() == 1000) {
            EXPECT_EQ(view()->width(), 425);
        }
    }
    m_form1->hide();
}

TEST_F(GuiTest, PageToolsAndHelpGoToTheDesktop) {
    start(true);
    click("SpeedButton11");
    ASSERT_EQ(m_started.size(), 1u);
    // The record holds the program followed by its arguments: the tool in the program folder and,
    // as its one argument, the current document, here the sample.
    EXPECT_EQ(m_started[0], (std::vector<std::string>{m_programFolder.string() + "/plix",
                                                      m_programFolder.string() + "/test.tif"}));
    m_form1->findChild<QAction*>("OpenHelpPDF1")->trigger();
    ASSERT_EQ(m_urlsOpened.size(), 1u);
    EXPECT_EQ(m_urlsOpened[0].toLocalFile().toStdString(), m_programFolder.string() + "/help.pdf");
    EXPECT_TRUE(m_messages.empty());
}

// Without a program for PDF documents the desktop refuses to open the guide.
TEST_F(GuiTest, HelpSaysWhereTheGuideIsWhenNoViewerOpensIt) {
    m_shell.openUrl = [this](const QUrl& url) {
        m_urlsOpened.push_back(url);
        return false;
    };
    start(false);
    click("SpeedButton9");
    ASSERT_EQ(m_urlsOpened.size(), 1u);
    ASSERT_EQ(m_messages.size(), 1u);
    const QString guide = QString::fromStdString(m_programFolder.string() + "/help.pdf");
    EXPECT_TRUE(m_messages[0].contains(guide)) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains("could not be opened"));
}

// The guide as built: level 3's noise pass fills white holes and notches; it removes
// nothing along the characters' edges.
TEST(UserGuide, DescribesTheHeavyCleanupLevelAsTheFilterWorks) {
    const std::string pdf = std::string(PAGIMO_BIN_DIR) + "/help.pdf";
    const std::string text = output("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    // Stops the test if the guide could not be read: on empty text the search below for words that
    // must be absent would pass without proving anything.
    ASSERT_NE(text.find("Image Cleanup"), std::string::npos) << pdf;
    std::string words;  // the guide's words with its line breaks as blanks
    // A run of blanks and line breaks becomes one blank, and those at the start are dropped, so a
    // phrase is found even where the layout breaks it across lines.
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!(blank && (words.empty() || words.back() == ' '))) words += blank ? ' ' : c;
    }
    EXPECT_EQ(words.find("edges of characters"), std::string::npos);
    // (The PDF writes "fi" as a ligature, so the test keeps to words without it.)
    const std::size_t heavy = words.find("3 - Heavy");
    ASSERT_NE(heavy, std::string::npos) << words;
    const std::size_t holes = words.find("small white holes and notches in the characters", heavy);
    // The phrase has to begin within 30 characters of the start of "3 - Heavy", so that it belongs
    // to that level. If it is missing, find gives npos, the largest value, and the check fails as
    // well.
    EXPECT_LT(holes, heavy + 30) << words;
}

TEST_F(GuiTest, LevelBoxesSetTheLevels) {
    start(true);
    auto* cleanup = m_form1->findChild<QComboBox*>("ComboBox3");
    auto* rejection = m_form1->findChild<QComboBox*>("ComboBox2");
    ASSERT_EQ(cleanup->count(), 5);
    ASSERT_EQ(rejection->count(), 4);
    EXPECT_EQ(cleanup->itemText(0), "0 - None");
    EXPECT_EQ(cleanup->itemText(3), "3 - Heavy");
    EXPECT_EQ(cleanup->itemText(4), "4 - Speckled");
    EXPECT_EQ(rejection->itemText(3), "3 - Heavy");
    // The rejection level runs against the cleanup level: 3, 3, 2, 1, 0 for 0 to 4. Except at 2
    // the two differ, so a box wired to the wrong level is noticed.
    for (int level = 0; level < 5; ++level) {
        cleanup->setCurrentIndex(level);
        // Qt sends activated only when a user picks an item and not for setCurrentIndex, so the
        // test sends it itself.
        emit cleanup->activated(level);
        const int rejectionLevel = std::min(3, 4 - level);
        rejection->setCurrentIndex(rejectionLevel);
        emit rejection->activated(rejectionLevel);
        EXPECT_EQ(m_state.CleanupLevel, level);
        EXPECT_EQ(m_state.RejectionLevel, rejectionLevel);
    }
    // The level is the item's own, whatever its caption says (a translated one, say).
    cleanup->setItemText(2, "Mittel");
    // The loop ended with cleanup level 4, so a level of 2 afterwards can only come from this
    // signal.
    emit cleanup->activated(2);
    EXPECT_EQ(m_state.CleanupLevel, 2);
}

}  // namespace
}  // namespace pagimo::app::testing

namespace pagimo::app::testing {
namespace {

TEST_F(GuiTest, ControlsCarryTheirCaptionsHintsAndMenuEntries) {
    start(false);
    struct Control {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Control controls[] = {
        {"SpeedButton3", "Scan", "Scan new document"},
        {"SpeedButton4", "Open", "Open document"},
        {"SpeedButton5", "Save Scan", "Save scanned document as Tif or PDF"},
        {"SpeedButton11", "Plix. Tools", "Open Imaging Tools"},
        {"SpeedButton6", "OCR Page", "OCR the whole page"},
        {"SpeedButton27", "OCR Sel.", "OCR the selected area"},
        {"SpeedButton10", "Save Text", "Save OCR text"},
        {"SpeedButton8", "Export Text", "Export text to your default word processor"},
        {"SpeedButton9", "Help", "Open Help File (PDF Document)"},
        {"SpeedButton13", "", "Fit Image"},
        {"SpeedButton14", "", "Fit Width"},
        {"SpeedButton17", "", "Zoom In"},
        {"SpeedButton18", "", "Zoom Out"},
        {"SpeedButton16", "", "Rotate Right"},
        {"SpeedButton15", "", "Rotate Left"},
        {"SpeedButton20", "", "Cleanup Image"},
        {"SpeedButton7", "", "Clear text window"},
        {"SpeedButton28", "", "Font size +"},
        {"SpeedButton29", "", "Font size -"},
        {"SpeedButton23", "", "Copy all text to the clipboard"},
        {"SpeedButton25", "", "Copy selected text to the clipboard"},
        {"SpeedButton24", "", "Paste text"},
        {"SpeedButton30", "", "Clear Clipboard"},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        QToolButton* found = button(control.name);
        ASSERT_NE(found, nullptr);
        // An empty caption in the table marks a button that shows only its picture; the text and
        // the common size are checked for captioned buttons alone.
        if (*control.caption != '\0') {
            EXPECT_EQ(found->text(), control.caption);
            EXPECT_EQ(found->size(), QSize(61, 51));
        }
        EXPECT_EQ(found->toolTip(), control.hint);
        EXPECT_FALSE(found->icon().isNull()) << "a button without a picture";
    }
    EXPECT_TRUE(button("SpeedButton20")->isHidden());
    for (const char* name : {"SpeedButton1", "SpeedButton2"}) EXPECT_FALSE(button(name)->icon().isNull());

    const struct {
        const char* name;
        const char* text;
    } entries[] = {
        {"OpenImage1", "Open Image"},
        {"ScanNewDocument1", "Scan New Document"},
        {"SaveScannedDocument1", "Save Scanned Document"},
        {"SaveText1", "Save Text"},
        {"Exit1", "Exit"},
        {"StartOcrProcess1", "Start Ocr Process"},
        {"ClearTextWindow1", "Clear Text Window"},
        {"ScanSettings1", "Scan Settings"},
        {"OpenHelpPDF1", "Open Help (PDF)"},
        {"About2", "About Pagimo"},
        {"ClearAllText1", "Clear All Text"},
        {"Copy1", "Copy"},
        {"Paste1", "Paste"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        auto* action = m_form1->findChild<QAction*>(entry.name);
        ASSERT_NE(action, nullptr);
        // The ampersand marks the access key in a menu text. It is removed from a copy, so the
        // action keeps its own.
        EXPECT_EQ(action->text().remove('&'), entry.text);
    }
    const QStringList menus = {"File", "View", "OCR", "Settings", "Help"};
    QStringList shown;
    for (QAction* menu : m_form1->findChild<QMenuBar*>("MainMenu1")->actions())
        shown << menu->text().remove('&');
    // The lists are compared whole, so an additional menu or a different order fails too.
    EXPECT_EQ(shown, menus);
    const struct {
        const char* label;
        const char* box;
        const char* caption;
        const char* hint;
    } levels[] = {
        {"Label4", "ComboBox3", "Image Cleanup", "Clean spots from image to improve OCR accuracy"},
        {"Label3", "ComboBox2", "Character Rejection", "Reject poorly recognised characters"},
    };
    // The label and its box must give the same hint, so the user reads it whichever of the two the
    // pointer rests on.
    for (const auto& level : levels) {
        SCOPED_TRACE(level.label);
        EXPECT_EQ(m_form1->findChild<QLabel*>(level.label)->text(), level.caption);
        EXPECT_EQ(m_form1->findChild<QLabel*>(level.label)->toolTip(), level.hint);
        EXPECT_EQ(m_form1->findChild<QComboBox*>(level.box)->toolTip(), level.hint);
    }
    EXPECT_EQ(m_form1->findChild<QWidget*>("Panel1")->height(), 89);
    EXPECT_EQ(m_form1->findChild<QWidget*>("Panel2")->width(), 45);
    EXPECT_EQ(m_form1->findChild<QWidget*>("Panel3")->width(), 38);
}

// The share of a picture's visible pixels that are dark or of a strong colour: a pale
// grey outline, which reads as a disabled button, has almost none.
double inkShare(const QImage& picture) {
    int visible = 0;
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Pixels less than half opaque count as background and enter neither number.
            if (pixel.alpha() < 128) continue;
            ++visible;
            // The weights add up to 100, so the result stays between 0 and 255. Pure red gives 53
            // and is ink as a dark pixel; pure yellow gives 234 and is ink only through its
            // saturation; a grey of 160 is neither.
            const int luminance = (21 * pixel.red() + 71 * pixel.green() + 8 * pixel.blue()) / 100;
            if (luminance < 100 || pixel.hsvSaturationF() > 0.5) ++ink;
        }
    // A picture with no visible pixel gives 0 instead of a division by zero, and so fails a
    // minimum share.
    return visible == 0 ? 0.0 : static_cast<double>(ink) / visible;
}

TEST_F(GuiTest, ViewToolsPageArrowsAndCopyButtonsLookEnabledAndTheCopyPicturesDiffer) {
    start(false);
    const QSize size(22, 22);
    for (const char* name : {"SpeedButton13", "SpeedButton14", "SpeedButton17", "SpeedButton18", "SpeedButton1",
                             "SpeedButton2", "SpeedButton23", "SpeedButton25"}) {
        SCOPED_TRACE(name);
        const QImage picture = button(name)->icon().pixmap(size).toImage();
        EXPECT_GE(inkShare(picture), 0.15);
    }
    const QImage all =
        button("SpeedButton23")->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage selected =
        button("SpeedButton25")->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    // The loop reads both pictures at the coordinates of the first, so it must not run when their
    // sizes differ.
    ASSERT_EQ(all.size(), selected.size());
    int differing = 0;
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x) {
            const QColor a = all.pixelColor(x, y);
            const QColor b = selected.pixelColor(x, y);
            // The channel that differs most decides, transparency included. A difference of up to
            // 48 is not counted, so slight shifts of shade do not make two pictures different.
            const int apart = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
            if (apart > 48) ++differing;
        }
    // A tenth of the pixels must differ: for a picture of 22 x 22, at least 48 of its 484.
    EXPECT_GE(differing, all.width() * all.height() / 10);
}

// Each button shows its command's action, which its menu entry holds too: one handler,
// one key and one enabled state for both.
TEST_F(GuiTest, MenuEntriesAndButtonsShareOneActionEach) {
    start(true);
    const struct {
        const char* button;
        const char* entry;
        const char* menu;
    } shared[] = {
        {"SpeedButton4", "OpenImage1", "File1"},
        {"SpeedButton3", "ScanNewDocument1", "File1"},
        {"SpeedButton5", "SaveScannedDocument1", "File1"},
        {"SpeedButton31", "SaveSearchablePDF1", "File1"},
        {"SpeedButton10", "SaveText1", "File1"},
        {"SpeedButton6", "StartOcrProcess1", "OCR1"},
        {"SpeedButton7", "ClearTextWindow1", "OCR1"},
        {"SpeedButton9", "OpenHelpPDF1", "Help1"},
        {"SpeedButton2", "PreviousPage1", "View1"},
        {"SpeedButton1", "NextPage1", "View1"},
        {"SpeedButton17", "ZoomIn1", "View1"},
        {"SpeedButton18", "ZoomOut1", "View1"},
        {"SpeedButton13", "FitImage1", "View1"},
        {"SpeedButton14", "FitWidth1", "View1"},
        {"SpeedButton16", "RotateRight1", "View1"},
        {"SpeedButton15", "RotateLeft1", "View1"},
        {"SpeedButton25", "Copy1", "PopupMenu1"},
        {"SpeedButton24", "Paste1", "PopupMenu1"},
    };
    for (const auto& pair : shared) {
        SCOPED_TRACE(pair.button);
        auto* action = m_form1->findChild<QAction*>(pair.entry);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(button(pair.button)->defaultAction(), action);
        EXPECT_TRUE(m_form1->findChild<QMenu*>(pair.menu)->actions().contains(action));
        // Only the action is switched, and the button has to follow it in both directions.
        // Switching it on again also leaves the commands usable for the steps after the loop.
        action->setEnabled(false);
        EXPECT_FALSE(button(pair.button)->isEnabled());
        action->setEnabled(true);
        EXPECT_TRUE(button(pair.button)->isEnabled());
    }
    // The keys stay those of the menu entries.
    EXPECT_EQ(m_form1->findChild<QAction*>("OpenImage1")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(m_form1->findChild<QAction*>("NextPage1")->shortcut(), QKeySequence(Qt::Key_PageDown));
    EXPECT_EQ(m_form1->findChild<QAction*>("SaveText1")->shortcut(), QKeySequence("Ctrl+Shift+S"));

    // The entry and the button run the same command.
    makeTiff(m_root / "menu.tif", 2);
    // The answer is queued first because the dialog is asked for while trigger is still running.
    m_dialogAnswers.push_back({(m_root / "menu.tif").string(), 1});
    m_form1->findChild<QAction*>("OpenImage1")->trigger();
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    m_form1->findChild<QAction*>("NextPage1")->trigger();
    EXPECT_EQ(pageLabel(), "Page 2 of 2");
    // Going back with the button after moving on with the menu entry shows that both work on the
    // same current page.
    click("SpeedButton2");
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    m_form1->Memo1()->setPlainText("some text");
    m_form1->findChild<QAction*>("ClearTextWindow1")->trigger();
    EXPECT_TRUE(m_form1->Memo1()->toPlainText().isEmpty());
    m_form1->findChild<QAction*>("ScanNewDocument1")->trigger();
    // The command returns with the scan window still open, so the test has to hide it itself.
    EXPECT_TRUE(m_windows->FormScan->isVisible());
    m_windows->FormScan->hide();
    // A command that is off does nothing from its entry either.
    m_form1->findChild<QAction*>("NextPage1")->setEnabled(false);
    m_form1->findChild<QAction*>("NextPage1")->trigger();
    // Page 1 of 2 has a next page, so the unchanged label below is due to the disabled action and
    // not to the end of the document.
    click("SpeedButton1");
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
}

}  // namespace
// A control a window looks up by name is there, or the program ends naming what is missing.
TEST(RequireChildTest, AMissingControlIsNamedNeverDereferenced) {
    QWidget window;
    window.setObjectName("Form1");
    named(new QLabel(&window), "Label1");
    EXPECT_EQ(requireChild<QLabel>(&window, "Label1")->objectName(), "Label1");
    // In this style the test program is started afresh for the death test instead of going on from
    // a bare fork, which is unreliable in a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process has to end, and its error output has to name the type, the control and the
    // window, the details needed to find the missing control.
    EXPECT_DEATH(requireChild<QLabel>(&window, "Label9"), "No QLabel named \"Label9\" in Form1");
}

}  // namespace pagimo::app::testing
