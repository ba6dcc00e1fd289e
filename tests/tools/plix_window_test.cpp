// The page tools window driven by object name: loading, the page commands, the loops and
// the two ways out, with the file written back judged by tiffinfo.
#include <QApplication>
#include <QMouseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QProgressBar>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>

#include "ocr/rotation.h"
#include "tests/app/ui/dark_palette.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/tools/pages.h"
#include "tests/tools/plix_fixture.h"

namespace pagimo::plix::testing {
namespace {

using namespace tools::test;
using ocr::test::samePixels;

// A file that cannot be opened gives an empty string, so a comparison with bytes read earlier also
// notices a file that has vanished.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pages told apart by their sizes, each with ink enough not to be blank.
TIEBitmap page(int width, int height) {
    TIEBitmap p = whitePage(width, height);
    // The ink fills the top left quarter, 200 x 150 of a 400 x 300 page. A half turn moves it to
    // the opposite corner, so comparing pixels tells a turned page from an unturned one.
    blacken(p, 0, 0, width / 2, height / 2);
    return p;
}

// The coverage the window computes is lower than count: 2150 gives 1999 and 2200 gives 2046. These
// two values therefore lie just below and just above the threshold of 2000.
TIEBitmap withInkedBytes(int count) {
    TIEBitmap p = whitePage();
    inkBytes(p, count);
    return p;
}

// Sends the double-click event alone, without the press and release that come before it when a
// user does it.
void doubleClick(QWidget* widget) {
    const QPointF at(2, 2);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST_F(PlixTest, TheWindowAndItsControls) {
    // Built by hand instead of through start, because start runs the timer's first tick and the
    // captions checked below are those from before it. The empty Prompts will do, as nothing here
    // opens a dialog.
    m_form = std::make_unique<PlixWindow>("", Prompts{});
    m_form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->objectName(), "Form1");
    EXPECT_EQ(m_form->windowTitle(), "Pagimo Multipage Tiff Imaging Tools");
    EXPECT_EQ(m_form->ClientArea()->size(), QSize(582, 420));
    EXPECT_TRUE(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(m_form->Threshold(), 2000);
    const struct {
        const char* name;
        const char* caption;
        QRect place;
    } buttons[] = {
        {"Button3", "Rotate Selected Page", {20, 20, 121, 25}},
        {"Button1", "Rotate all Pages", {160, 20, 121, 25}},
        {"Button6", "Rotate Page 90 deg", {300, 20, 121, 25}},
        {"Button8", "Remove Blank Pages", {440, 20, 123, 25}},
        {"Button5", "Clean Image", {20, 64, 93, 25}},
        {"Button2", "Delete Page", {132, 64, 93, 25}},
        {"Button9", "Undo all Changes", {244, 64, 105, 25}},
        {"BitBtn2", "Exit and Discard Changes", {191, 381, 173, 29}},
        {"BitBtn1", "Exit and Apply Changes", {399, 381, 173, 29}},
    };
    for (const auto& b : buttons) {
        auto* found = m_form->findChild<QPushButton*>(b.name);
        ASSERT_NE(found, nullptr) << b.name;
        EXPECT_EQ(found->text(), b.caption);
        EXPECT_EQ(placeOf(b.name), b.place) << b.name;
    }
    EXPECT_EQ(placeOf("Mview"), QRect(12, 132, 560, 237));
    EXPECT_EQ(placeOf("bar1"), QRect(368, 68, 195, 21));
    EXPECT_EQ(placeOf("Shape1"), QRect(8, 8, 565, 93));
    EXPECT_EQ(placeOf("Label2").topLeft(), QPoint(12, 112));
    EXPECT_EQ(placeOf("Label1").topLeft(), QPoint(288, 112));
    EXPECT_EQ(m_form->findChild<QLabel*>("Label1")->text(), "Page ");
    EXPECT_EQ(m_form->findChild<QLabel*>("Label2")->text(), "Count");
    EXPECT_TRUE(m_form->findChild<QLabel*>("Label1")->font().bold());
    EXPECT_NE(m_form->findChild<QObject*>("Timer1"), nullptr);
    EXPECT_NE(m_form->findChild<QObject*>("Image1"), nullptr);
    // Nothing acts on the document before it is loaded.
    EXPECT_FALSE(m_form->findChild<QPushButton*>("BitBtn1")->isEnabled());
    // Leaving without saving must be possible even while nothing has been loaded.
    EXPECT_TRUE(m_form->findChild<QPushButton*>("BitBtn2")->isEnabled());

    // Growing the window moves and stretches the anchored controls.
    m_form->resize(m_form->size() + QSize(100, 50));
    // The client area is now 682 x 470. Button8 keeps its distance to the right edge (440 + 100),
    // the two exit buttons move by 100 and 50, bar1 grows in width alone (195 + 100), and Mview
    // grows both ways to 660 x 287.
    EXPECT_EQ(placeOf("Button8"), QRect(540, 20, 123, 25));
    EXPECT_EQ(placeOf("BitBtn1"), QRect(499, 431, 173, 29));
    EXPECT_EQ(placeOf("BitBtn2"), QRect(291, 431, 173, 29));
    EXPECT_EQ(placeOf("bar1"), QRect(368, 68, 295, 21));
    EXPECT_EQ(placeOf("Mview"), QRect(12, 132, 660, 287));

    // At its smallest no two controls overlap, and every control keeps its size.
    m_form->resize(1, 1);
    // The request for 1 x 1 is held at the window's minimum, which may not be narrower than the
    // designed 582.
    EXPECT_GE(m_form->ClientArea()->width(), 582);
    std::vector<std::pair<QString, QRect>> placed;
    for (const char* name : {"Button3", "Button1", "Button6", "Button8", "Button5", "Button2", "Button9",
                             "bar1", "Label2", "Label1", "Mview", "ToolButton1", "BitBtn2", "BitBtn1"})
        placed.emplace_back(name, placeOf(name));
    // Starting j after i compares each pair once, 91 pairs for the 14 controls. Shape1 is not in
    // the list because it lies behind the buttons and would overlap them by design.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].second.intersects(placed[j].second))
                << placed[i].first.toStdString() << " and " << placed[j].first.toStdString();
    EXPECT_EQ(placeOf("Button8").size(), QSize(123, 25));
}

// The tool bar takes the desktop's colours: light on a light desktop, dark on a dark one,
// its text readable on it either way.
TEST_F(PlixTest, TheToolBarFollowsThePalette) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that run later in this process. The checks in the loop are EXPECTs, which do not return
    // early and skip that.
    const QPalette saved = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? app::testing::darkPalette() : saved);
        // A new window for each palette, built after the palette is set: what is tested is the
        // colours taken at construction, not a change while the window is open.
        m_form = std::make_unique<PlixWindow>("", Prompts{});
        const QPalette bar = m_form->findChild<QFrame*>("Shape1")->palette();
        const QColor colour = bar.color(QPalette::Window);
        // Lightness runs from 0 to 255, so 128 is the middle. Comparing with dark checks both
        // directions, a dark bar on the dark desktop and a light one on the light desktop.
        EXPECT_EQ(colour.lightness() < 128, dark) << colour.name().toStdString();
        EXPECT_NE(colour, QApplication::palette().color(QPalette::Window));
        // Readable is taken as a distance of at least 110 in lightness between text and bar,
        // whichever of them is the lighter.
        EXPECT_GE(std::abs(bar.color(QPalette::WindowText).lightness() - colour.lightness()), 110);
    }
    QApplication::setPalette(saved);
}

TEST_F(PlixTest, TheTimersFirstTickLoadsTheDocument) {
    writeDocument(m_document.string(), {page(400, 300), page(500, 300)});
    // The window is built without start so that its own timer has to fire. The spaces around the
    // argument must be trimmed: DocumentPath is compared with the bare path below.
    m_form = std::make_unique<PlixWindow>("  " + m_document.string() + " ", Prompts{});
    m_form->show();
    // Waits for the timer, bounded by a number of rounds rather than by time.
    for (int round = 0; round < 1000 && label("Label2") == "Count"; ++round) {
        // Each round runs the event loop for 10 ms, and the rounds end once Label2 loses its
        // initial text. If the document never loads, the test fails after 1000 rounds instead of
        // hanging.
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_EQ(label("Label2"), "2 Pages");
    EXPECT_EQ(label("Label1"), "Page 1 Selected");
    EXPECT_EQ(m_form->DocumentPath(), m_document.string());
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 0);
    EXPECT_TRUE(button("BitBtn1")->isEnabled());
}

TEST_F(PlixTest, WithoutAnArgumentTheStripIsEmptyAndApplySaysNoDocumentWasGiven) {
    start(std::nullopt);
    EXPECT_EQ(m_form->Mview()->ImageCount(), 0);
    EXPECT_EQ(label("Label2"), "Count");
    EXPECT_EQ(label("Label1"), "No Page Selected");
    // click() does nothing on a disabled button, so the error also shows that the first tick
    // enables this one even without a document.
    click("BitBtn1");
    EXPECT_EQ(m_errors, (std::vector<QString>{"No document was given."}));
    EXPECT_EQ(m_terminated, 0);
    EXPECT_TRUE(m_form->isVisible());
    // The commands do nothing on the empty strip.
    for (const char* name : {"Button3", "Button6", "Button5", "Button2", "Button1"}) click(name);
    EXPECT_TRUE(m_questions.empty());
    // Unlike the commands above, this one reports its result even when there was nothing to look
    // at.
    click("Button8");
    EXPECT_EQ(m_messages, (std::vector<QString>{"Removed 0 Page(s)"}));
}

TEST_F(PlixTest, DeletePageAsksAndKeepsTheLastPage) {
    writeDocument(m_document.string(), {page(400, 300)});
    start(m_document.string());
    // With a single page the command stops before the question, so there is nothing to confirm and
    // the page stays.
    click("Button2");
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(m_form->Mview()->ImageCount(), 1);

    writeDocument(m_document.string(), {page(400, 300), page(500, 300), page(600, 300)});
    start(m_document.string());
    clickThumbnail(1);
    // The answers are used in order: the first click is declined and leaves three pages, the
    // second deletes. No question was recorded before, so exactly these two are expected.
    m_confirmAnswers = {false, true};
    click("Button2");
    EXPECT_EQ(m_form->Mview()->ImageCount(), 3);
    click("Button2");
    // The question names the page, and the page after it is selected once it is gone.
    EXPECT_EQ(m_questions, (std::vector<QString>(2, "Confirm|Delete page 2?")));
    ASSERT_EQ(m_form->Mview()->ImageCount(), 2);
    // The page 600 wide moved up from index 2 to 1, into the place of the deleted one.
    EXPECT_EQ(m_form->Document().Page(1).Width(), 600);
    EXPECT_EQ(label("Label2"), "2 Pages");
    EXPECT_EQ(label("Label1"), "Page 2 Selected");
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 1);
    // Deleting every page is refused: a document keeps one.
    trigger("SelectAll1");
    // Cleared so that the check below sees questions from this click alone.
    m_questions.clear();
    click("Button2");
    EXPECT_TRUE(m_questions.empty());
    // The messages are not cleared, so this counts from the start of the test: the refusal for the
    // single page and the one here show one message between them.
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_form->Mview()->ImageCount(), 2);
}

TEST_F(PlixTest, RotateAllPagesShowsEachPageAndKeepsTheSelection) {
    // A width of 501 does not fill whole bytes in a one-bit row (62 bytes and 5 bits), so turning
    // that page has to shift bits and not merely reverse bytes.
    const std::vector<TIEBitmap> originals = {page(400, 300), page(501, 300), page(600, 200)};
    writeDocument(m_document.string(), originals);
    start(m_document.string());
    clickThumbnail(2);
    std::vector<QString> shown;
    std::vector<int> progress;
    // The window calls this during the loop, once for each page here, so the label and the bar are
    // read as the user would see them at that moment.
    m_form->setOnEventsLetThrough([&] {
        shown.push_back(label("Label1"));
        progress.push_back(m_form->findChild<QProgressBar*>("bar1")->value());
    });
    click("Button1");
    // The progress text counts pages from 0, while the selection label counts from 1: index 2 is
    // "Page 3 Selected" further down.
    EXPECT_EQ(shown, (std::vector<QString>{"Processing page 0", "Processing page 1", "Processing page 2"}));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    // The bar's values are page indexes, so its maximum for three pages is 2.
    EXPECT_EQ(m_form->findChild<QProgressBar*>("bar1")->maximum(), 2);
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 2);
    EXPECT_EQ(label("Label1"), "Page 3 Selected");
    EXPECT_EQ(label("Label2"), "3 Pages");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            samePixels(pageBitmap(i), ocr::rotateQuarterTurns(originals[static_cast<std::size_t>(i)], 2)))
            << i;
}

TEST_F(PlixTest, CommandsAreBlockedWhileALoopRuns) {
    // Pages 1 and 3 are blank, which gives the loop two pages to remove and leaves two with ink.
    writeDocument(m_document.string(), {whitePage(), page(500, 300), whitePage(), page(700, 300)});
    start(m_document.string());
    const std::string before = fileBytes(m_document);
    // Yes is queued so that a command slipping through the block would really act and be noticed,
    // instead of being declined by default.
    m_confirmAnswers = {true, true, true};
    bool triedInside = false;
    m_form->setOnEventsLetThrough([&] {
        // The clicks are tried at the first step alone. The flag is set before them, so a command
        // that did start a loop of its own could not bring the hook back here without end.
        if (triedInside) return;
        triedInside = true;
        EXPECT_TRUE(m_form->Busy());
        // BitBtn2 is left out because discarding is allowed during a loop and would end it.
        for (const char* name :
             {"Button2", "Button1", "Button8", "Button9", "Button3", "Button6", "Button5", "BitBtn1"})
            click(name);
        doubleClick(m_form->findChild<QLabel*>("Label1"));
    });
    click("Button8");
    // Without this the test would pass even if the hook never ran and nothing had been clicked.
    EXPECT_TRUE(triedInside);
    EXPECT_TRUE(m_questions.empty());
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_terminated, 0);
    // One message in all: the double click on the label and the second "Remove Blank Pages" from
    // inside the loop added none.
    EXPECT_EQ(m_messages, (std::vector<QString>{"Removed 2 Page(s)"}));
    EXPECT_EQ(m_form->Mview()->ImageCount(), 2);
    EXPECT_EQ(fileBytes(m_document), before);
    EXPECT_FALSE(m_form->Busy());
    // The block is lifted when the loop ends, so the buttons must work again.
    EXPECT_TRUE(button("Button2")->isEnabled());
}

TEST_F(PlixTest, DiscardingDuringALoopStopsItAndLeavesTheFileAlone) {
    writeDocument(m_document.string(), {whitePage(), whitePage(), whitePage(), whitePage()});
    start(m_document.string());
    const std::string before = fileBytes(m_document);
    int steps = 0;
    m_form->setOnEventsLetThrough([&] {
        // Leaves at the second step, when the loop has dealt with the first page and is about to
        // handle the next.
        if (++steps == 2) click("BitBtn2");
    });
    click("Button8");
    EXPECT_EQ(steps, 2);
    // No answer is queued and an unprepared question counts as No, so ending here shows that
    // leaving during a loop does not depend on a confirmation.
    EXPECT_EQ(m_terminated, 1);
    EXPECT_TRUE(m_messages.empty());
    // Of four blank pages just the first had been removed when the loop stopped. The closing
    // "Removed" message is not shown for a loop that was cut short.
    EXPECT_EQ(m_form->Mview()->ImageCount(), 3);
    EXPECT_EQ(fileBytes(m_document), before);
}

TEST_F(PlixTest, UndoAllChangesGivesBackThePagesAsReadAsOneStep) {
    const std::vector<TIEBitmap> originals = {page(400, 300), page(500, 300), page(600, 300)};
    writeDocument(m_document.string(), originals);
    start(m_document.string());
    clickThumbnail(1);
    click("Button6");
    // A quarter turn exchanges the sides, so the page of 500 x 300 is now 300 wide.
    EXPECT_EQ(m_form->Document().Page(1).Width(), 300);
    m_confirmAnswers = {true};
    click("Button2");
    ASSERT_EQ(m_form->Mview()->ImageCount(), 2);
    // The one queued answer was used by the deletion. A question here would be declined, so the
    // restored pages show that this command does not wait for a Yes.
    click("Button9");
    ASSERT_EQ(m_form->Mview()->ImageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(samePixels(pageBitmap(i), originals[static_cast<std::size_t>(i)])) << i;
    // Giving back the pages also puts the selection on the first page, wherever it was before.
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 0);
    EXPECT_EQ(label("Label1"), "Page 1 Selected");
    EXPECT_EQ(label("Label2"), "3 Pages");
    // Undo takes it back: the page deleted is gone again.
    trigger("Undo1");
    // A single Undo reverses the whole reset and not one page of it, and it brings back the
    // selection from before the reset, page 2.
    EXPECT_EQ(m_form->Mview()->ImageCount(), 2);
    EXPECT_EQ(label("Label1"), "Page 2 Selected");
}

TEST_F(PlixTest, ThumbnailsFollowTheStripsHeight) {
    start(std::nullopt);
    // The rows follow simple sums. The strip is 183 lower than the client area (420 gives 237) and
    // a thumbnail 30 lower than the strip (207). Its width is two thirds of its height plus 40,
    // rounded down: 207 gives 138 + 40 = 178, and 70 gives 46 + 40 = 86.
    const struct {
        int windowHeight;
        int stripHeight;
        int thumbHeight;
        int thumbWidth;
    } cases[] = {{420, 237, 207, 178},
                 {513, 330, 300, 240},
                 {700, 517, 487, 364},
                 // The window does not shrink below the strip's smallest height.
                 {200, 100, 70, 86}};
    // The heights in the table are those of the client area, so what the window needs beyond it is
    // measured and added before resizing.
    const int menus = m_form->height() - m_form->ClientArea()->height();
    for (const auto& c : cases) {
        m_form->resize(582, c.windowHeight + menus);
        EXPECT_EQ(m_form->Mview()->height(), std::max(c.stripHeight, 0)) << c.windowHeight;
        EXPECT_EQ(m_form->Mview()->ThumbHeight(), c.thumbHeight) << c.windowHeight;
        EXPECT_EQ(m_form->Mview()->ThumbWidth(), c.thumbWidth) << c.windowHeight;
    }
}

TEST_F(PlixTest, ApplyWritesEveryPageBackWithItsOwnCoding) {
    // A colour page among black-and-white ones shows that the coding is chosen for each page and
    // not once for the file.
    TIEBitmap colour = whitePage(300, 200, TIEPixelFormat::ie24RGB);
    blacken(colour, 10, 10, 100, 100);
    writeDocument(m_document.string(), {page(1700, 2200), page(1701, 300), std::move(colour), page(800, 600)});
    ASSERT_EQ(tiffinfoPages(m_document).size(), 4u);
    start(m_document.string());
    clickThumbnail(1);
    // Page 2 gets a quarter turn and page 4 a half turn; pages 1 and 3 stay untouched. So 1701 x
    // 300 becomes 300 x 1701 in the table below, while 800 x 600 keeps its size.
    click("Button6");
    clickThumbnail(3);
    click("Button3");
    click("BitBtn1");
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_terminated, 1);
    const std::vector<TiffinfoPage> written = tiffinfoPages(m_document);
    // Stops the test on a wrong count, since the loop below uses the index of a written page in
    // the table of four.
    ASSERT_EQ(written.size(), 4u);
    const struct {
        int width;
        int height;
        int bits;
        int samples;
        const char* compression;
    } expected[] = {{1700, 2200, 1, 1, "CCITT Group 4"},
                    {300, 1701, 1, 1, "CCITT Group 4"},
                    {300, 200, 8, 3, "LZW"},
                    {800, 600, 1, 1, "CCITT Group 4"}};
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].width, expected[i].width) << i;
        EXPECT_EQ(written[i].height, expected[i].height) << i;
        EXPECT_EQ(written[i].bitsPerSample, expected[i].bits) << i;
        EXPECT_EQ(written[i].samplesPerPixel, expected[i].samples) << i;
        EXPECT_EQ(written[i].compression, expected[i].compression) << i;
    }
    // The turned pages read back as turned.
    app::PageList reread;
    app::LoadDocument(reread, m_document.string());
    // In the counting of rotateQuarterTurns, Button6 is one turn and Button3 is two.
    EXPECT_TRUE(samePixels(reread.Bitmap(1), ocr::rotateQuarterTurns(page(1701, 300), 1)));
    EXPECT_TRUE(samePixels(reread.Bitmap(3), ocr::rotateQuarterTurns(page(800, 600), 2)));
}

TEST_F(PlixTest, CleanImageLeavesAColourPageAsItIsAndSaysWhy) {
    TIEBitmap colour = whitePage(400, 300, TIEPixelFormat::ie24RGB);
    // A gradient in the middle byte of each pixel makes small changes visible to the comparison.
    // The sum reaches 199 + 99 = 298 at the far corner, where the cast wraps it to 42.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) colour.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(x / 2 + y / 3);
    // The same speck as on the black-and-white page, so the colour page has something that
    // cleaning would take away if it were applied.
    blacken(colour, 100, 100, 101, 101);
    TIEBitmap specks = whitePage(400, 300);
    blacken(specks, 100, 100, 101, 101);
    // A large block beside the speck, which has to survive the cleaning.
    blacken(specks, 200, 50, 300, 250);
    writeDocument(m_document.string(), {colour, specks});
    start(m_document.string());
    click("Button5");
    EXPECT_EQ(m_messages, (std::vector<QString>{"Page 1 is not a black-and-white page, so it is left as it is: "
                                                "Clean Image removes specks from black-and-white pages."}));
    EXPECT_TRUE(samePixels(pageBitmap(0), colour));
    // A command that changed nothing must not leave a step to undo.
    EXPECT_FALSE(m_form->Document().CanUndo());
    // With both pages selected, the black-and-white one is cleaned.
    clickThumbnail(1, Qt::ShiftModifier);
    click("Button5");
    // A set bit is white: the speck is gone here, while the middle of the large block on the next
    // line is still black.
    EXPECT_TRUE(pageBitmap(1).GetBit(100, 100));
    EXPECT_FALSE(pageBitmap(1).GetBit(250, 150));
    click("BitBtn1");
    const std::vector<TiffinfoPage> written = tiffinfoPages(m_document);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].bitsPerSample, 8);
    EXPECT_EQ(written[0].samplesPerPixel, 3);
    app::PageList reread;
    app::LoadDocument(reread, m_document.string());
    // Exact equality can be asked for because the colour page passes through the file without
    // loss.
    EXPECT_TRUE(samePixels(reread.Bitmap(0), colour));
}

TEST_F(PlixTest, AFailedApplyLeavesTheOldDocumentWholeAndTheWindowOpen) {
    writeDocument(m_document.string(), {page(2480, 3508), page(2480, 3508)});
    start(m_document.string());
    click("Button3");
    // Read while writing is still unrestricted, after the turn, which changes the pages in memory
    // but not the file.
    const std::string before = fileBytes(m_document);
    // Files may not grow beyond 1000 bytes, so the new document cannot be written.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise it again afterwards.
    const rlimit small{1000, saved.rlim_max};
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
    // fails with an error that the window can report. This has to come before the limit is set.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    click("BitBtn1");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    // The limit and the signal are restored before this check, because an ASSERT leaves the test
    // at once and later tests would inherit the limit.
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(
        m_errors[0].startsWith("Cannot create file \"" + QString::fromStdString(m_document.string()) + "\". "))
        << m_errors[0].toStdString();
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(fileBytes(m_document), before);
    // The old document is the one entry in the folder, so the failed attempt left no partial file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
    // The pages are still there, and a second try writes them.
    click("BitBtn1");
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(tiffinfoPages(m_document).size(), 2u);
}

TEST_F(PlixTest, AnUnreadableDocumentIsNotReplaced) {
    std::ofstream(m_document, std::ios::binary) << "II*\0 not really a TIFF document";
    const std::string before = fileBytes(m_document);
    start(m_document.string());
    EXPECT_EQ(m_form->Mview()->ImageCount(), 0);
    // The initial text stays, which sets a document that could not be read apart from one that has
    // lost its pages and shows "0 Pages".
    EXPECT_EQ(label("Label2"), "Count");
    // Said at once, and again at apply.
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].startsWith("Cannot open file \"")) << m_errors[0].toStdString();
    click("BitBtn1");
    // The records run on, so this is the second error, the one raised by apply.
    ASSERT_EQ(m_errors.size(), 2u);
    EXPECT_TRUE(m_errors[1].startsWith("Cannot create file \"")) << m_errors[1].toStdString();
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(fileBytes(m_document), before);
}

TEST_F(PlixTest, AnImageFileOfAnotherKindIsShownButNotReplacedByATiff) {
    const fs::path photo = m_folder / "photo.png";
    ASSERT_EQ(
        std::system(("/usr/bin/convert -size 400x300 xc:white -fill black -draw 'rectangle 50,50 350,250' '" +
                     photo.string() + "'")
                        .c_str()),
        0);
    const std::string before = fileBytes(photo);
    start(photo.string());
    EXPECT_EQ(m_form->Mview()->ImageCount(), 1);
    EXPECT_EQ(label("Label2"), "1 Page");
    // Said at once: the image is shown, and kept only under a new name.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(
        m_messages[0].startsWith("\"" + QString::fromStdString(photo.string()) + "\" is not a TIFF document."))
        << m_messages[0].toStdString();
    click("BitBtn1");
    // No choice is queued, so the dialog counts as closed: nothing is written and the window
    // stays.
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_TRUE(m_questions[0].startsWith("Save As|")) << m_questions[0].toStdString();
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(fileBytes(photo), before);
    // Saved as a new TIFF, the program ends and the image is as it was.
    m_choiceAnswers = {0};
    // The name has no extension and the kind is not PDF, so ".tif" must be added: the result is
    // looked for as photo.tif, next to the untouched photo.png.
    m_saveNames = {{QString::fromStdString((m_folder / "photo").string()), false}};
    click("BitBtn1");
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(fileBytes(photo), before);
    EXPECT_EQ(tiffinfoPages(m_folder / "photo.tif").size(), 1u);
}

TEST_F(PlixTest, CoverageDiagnosticOnADoubleClick) {
    writeDocument(m_document.string(), {withInkedBytes(2150), withInkedBytes(2200)});
    start(m_document.string());
    QLabel* label1 = m_form->findChild<QLabel*>("Label1");
    // The first page is selected after loading, so this measures page 1 before a thumbnail has
    // been clicked.
    doubleClick(label1);
    clickThumbnail(1);
    doubleClick(label1);
    // The text is compared whole, including the space at its end.
    EXPECT_EQ(m_messages, (std::vector<QString>{"Coverage is 1999, Threshold is set to 2000 ",
                                                "Coverage is 2046, Threshold is set to 2000 "}));
    clickThumbnail(1, Qt::ControlModifier);  // takes the page out of the selection
    EXPECT_EQ(label("Label1"), "No Page Selected");
    doubleClick(label1);
    // With nothing selected, the double click says so instead of measuring a page.
    EXPECT_EQ(m_messages.back(), "No page selected");
}

TEST_F(PlixTest, RemoveBlankPagesFromFivePages) {
    // The second page is plain white. The third has ink, but its coverage of 1999 is under the
    // threshold of 2000, so it counts as blank too, while the first with 2046 is kept.
    writeDocument(m_document.string(),
                  {withInkedBytes(2200), whitePage(), withInkedBytes(2150), page(600, 400), page(700, 400)});
    start(m_document.string());
    std::vector<QString> shown;
    m_form->setOnEventsLetThrough([&] { shown.push_back(label("Label1")); });
    click("Button8");
    // Five steps although two pages go on the way: the label counts the pages the loop started
    // with, so a removal neither skips nor repeats a number.
    EXPECT_EQ(shown, (std::vector<QString>{"Processing page 0", "Processing page 1", "Processing page 2",
                                           "Processing page 3", "Processing page 4"}));
    EXPECT_EQ(m_messages, (std::vector<QString>{"Removed 2 Page(s)"}));
    ASSERT_EQ(m_form->Mview()->ImageCount(), 3);
    EXPECT_TRUE(samePixels(pageBitmap(0), withInkedBytes(2200)));
    EXPECT_EQ(m_form->Document().Page(1).Width(), 600);
    EXPECT_EQ(m_form->Document().Page(2).Width(), 700);
    // The page after the first one removed is selected, and one Undo brings both back.
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 1);
    EXPECT_EQ(label("Label1"), "Page 2 Selected");
    EXPECT_EQ(label("Label2"), "3 Pages");
    trigger("Undo1");
    EXPECT_EQ(label("Label2"), "5 Pages");
}

TEST_F(PlixTest, AllBlankLeavesAnEmptyDocumentAndApplyWritesAnEmptyFile) {
    // Blank pages of different shapes, so that blankness does not hang on one size.
    writeDocument(m_document.string(), {whitePage(), whitePage(1000, 100), whitePage(300, 3000)});
    start(m_document.string());
    click("Button8");
    EXPECT_EQ(m_messages, (std::vector<QString>{"Removed 3 Page(s)"}));
    EXPECT_EQ(m_form->Mview()->ImageCount(), 0);
    // Shown as "0 Pages" and not "Count": a document is loaded, it merely has no pages left.
    EXPECT_EQ(label("Label2"), "0 Pages");
    // Delete Page refuses to take the last page, but removing blanks may empty the document, and
    // apply must then carry that out without an error.
    click("BitBtn1");
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_terminated, 1);
    // file_size throws for a missing file, so the document must still exist, with a length of
    // zero.
    EXPECT_EQ(fs::file_size(m_document), 0u);
}

TEST_F(PlixTest, ColourPagesWithContentAnywhereAreKept) {
    // Content right of the leftmost twenty-fourth of the page, where a colour page's
    // content is usually found.
    TIEBitmap picture = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie24RGB);
    // The block covers x from 600 to 1999 and y from 800 to 2799, so the left margin is white from
    // top to bottom.
    for (int y = 800; y < 2800; ++y)
        for (int x = 600; x < 2000; ++x) {
            std::uint8_t* pixel = picture.Row(y) + x * 3;
            pixel[0] = pixel[1] = 180;
            pixel[2] = 40;
        }
    // The second page has the same size and format but no content. Its removal shows that colour
    // pages are not simply kept for being colour.
    writeDocument(m_document.string(),
                  {std::move(picture), whitePage(kA4Width, kA4Height, TIEPixelFormat::ie24RGB)});
    start(m_document.string());
    click("Button8");
    EXPECT_EQ(m_messages, (std::vector<QString>{"Removed 1 Page(s)"}));
    ASSERT_EQ(m_form->Mview()->ImageCount(), 1);
    // The point (1000, 1000) lies inside the block, and its third byte of 40 proves that the page
    // left is the picture and not the white one.
    EXPECT_EQ(pageBitmap(0).Row(1000)[1000 * 3 + 2], 40);
}

TEST_F(PlixTest, ClickingAThumbnailSelectsItsPage) {
    writeDocument(m_document.string(), {page(400, 300), page(500, 300), page(600, 300)});
    start(m_document.string());
    app::TImageEnMView* strip = m_form->Mview();
    const QPointF at = strip->ThumbRect(1).center();
    // The press is sent without a release, unlike in clickThumbnail, because the selection has to
    // change as soon as the button goes down.
    QMouseEvent press(QEvent::MouseButtonPress, at, strip->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip->viewport(), &press);
    EXPECT_EQ(strip->SelectedIndex(), 1);
    EXPECT_EQ(label("Label1"), "Page 2 Selected");
    // The selected page's thumbnail is drawn, framed in red.
    const QImage drawn = strip->viewport()->grab().toImage();
    const QRect box = strip->ThumbRect(1);
    // Sampled one pixel inside the left edge at half height, where the frame runs. The same spot
    // on the first thumbnail must not be red, as that page is no longer selected.
    EXPECT_EQ(drawn.pixelColor(box.left() + 1, box.center().y()), QColor(Qt::red));
    EXPECT_NE(drawn.pixelColor(strip->ThumbRect(0).left() + 1, box.center().y()), QColor(Qt::red));
}

}  // namespace
}  // namespace pagimo::plix::testing
