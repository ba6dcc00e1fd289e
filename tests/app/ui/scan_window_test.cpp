// The scan window and the scan settings window driven by object name, offscreen, with
// the scripted test sources of the build's source manager.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <regex>

#include "app/core/document_io.h"
#include "app/core/settings.h"
#include "app/widgets/image_mview.h"
#include "scan/page_checks.h"
#include "tests/app/ui/scan_window_fixture.h"

namespace pagimo::app::testing {
namespace {

// One page of tiffinfo's listing.
struct TiffPage {
    // The defaults mean that the listing had no such line for the page, so a missing tag shows up
    // as 0 or an empty string in the comparison of the test.
    int width = 0;
    int bits = 0;
    std::string compression;
    std::string resolution;
};

// Parses what tiffinfo prints, with its error output thrown away. A listing without an "Image
// Width" line gives an empty vector, so callers assert the number of pages before they index the
// result.
std::vector<TiffPage> tiffPages(const fs::path& path) {
    const std::string listing = output("tiffinfo '" + path.string() + "' 2>/dev/null");
    std::vector<TiffPage> pages;
    // Each pattern has one group, read as m[1] below: digits for the two numbers, and the rest of
    // the line for compression and resolution, as in "200, 200 pixels/inch".
    const std::regex width(R"(Image Width: (\d+))"), bits(R"(Bits/Sample: (\d+))"),
        compression(R"(Compression Scheme: ([^\n]+))"), resolution(R"(Resolution: ([^\n]+))");
    std::smatch m;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The width line opens a new page, because tiffinfo prints it ahead of the other tags read
        // here. The three searches below then fill in the page added last.
        if (std::regex_search(line, m, width)) pages.push_back({std::stoi(m[1]), 0, {}, {}});
        // Lines ahead of the first width belong to no page, and back() on an empty vector would be
        // undefined behaviour.
        if (pages.empty()) continue;
        if (std::regex_search(line, m, bits)) pages.back().bits = std::stoi(m[1]);
        if (std::regex_search(line, m, compression)) pages.back().compression = m[1];
        if (std::regex_search(line, m, resolution)) pages.back().resolution = m[1];
    }
    return pages;
}

// A 200 x 200 black picture whose copy reduced to 100 x 100 has `white` white inner
// pixels (each reduced pixel samples the top-left pixel of a 2 x 2 block).
void writeWhiteCountImage(const fs::path& path, int white) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Pixel n goes to column 1 + n % 98 and row 1 + n / 98 of the reduced picture, doubled to
    // reach the source pixel that is sampled. For n = 399 that is column 8, row 5, drawn at (16,
    // 10). Columns 0 and 99 and row 0 of the reduced picture stay black, so the white pixels are
    // inner ones for up to 98 * 98 of them.
    for (int n = 0; n < white; ++n) image.setPixel(2 * (1 + n % 98), 2 * (1 + n / 98), qRgb(255, 255, 255));
    // A fatal assertion returns from this helper alone; the calling test goes on to its next
    // statement.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// The two page sections have no keys, so the defaults of the scripted source apply. The tests
// below rely on those defaults giving bilevel pages that are 400 pixels wide at 200 dpi.
const char* const kTwoWhitePages = "[source]\nname = Desk Scanner\n[page]\n[page]\n";

// Two sources are scripted so that Label2 also shows which one is taken at the start: the first in
// the list.
TEST_F(ScanWindowTest, ControlsHaveTheirCaptionsStatesAndRoles) {
    startWith("[source]\nname = First Scanner\n[source]\nname = Second\n");
    EXPECT_EQ(m_scan->windowTitle(), "Twain Scanning");
    EXPECT_EQ(m_scan->size(), QSize(445, 353));
    // This has to hold for the visibility checks below to mean anything, since isVisible() is
    // false for a child whose window is hidden, whatever the child's own setting.
    EXPECT_TRUE(m_scan->isVisible());
    const std::pair<const char*, const char*> labels[] = {
        {"Label1", "Selected Scanner:"}, {"Label2", "First Scanner"}, {"Label3", "0 Page Document"}};
    for (const auto& [name, caption] : labels) EXPECT_EQ(text(name), caption) << name;
    EXPECT_TRUE(control<QLabel>("Label1")->font().bold());
    EXPECT_TRUE(control<QLabel>("Label3")->font().bold());
    struct Button {
        const char* name;
        const char* caption;
        bool visible;
    };
    // Button2 is expected to exist with its caption although it is hidden, so both the text and
    // the visibility are compared.
    const Button buttons[] = {{"Button1", "Select Scanner >>", true},
                              {"Button3", "Clear Document", true},
                              {"Button4", "Save", true},
                              {"Button5", "Cancel", true},
                              {"Button2", "imageen Scan", false}};
    for (const Button& b : buttons) {
        EXPECT_EQ(control(b.name)->text(), b.caption);
        EXPECT_EQ(control(b.name)->isVisible(), b.visible) << b.name;
    }
    EXPECT_EQ(control<QToolButton>("SpeedButton1")->text(), "Scan");
    EXPECT_FALSE(control<QToolButton>("SpeedButton1")->icon().isNull());
    struct Box {
        const char* name;
        const char* caption;
        bool checked;
        bool visible;
    };
    // The hidden boxes still carry settings: CheckBox5 follows the stored "bw" and CheckBox6 the
    // stored "keepgrey", as later tests check. With nothing stored by this test they are expected
    // to be off.
    const Box boxes[] = {{"CheckBox3", "B+W high compression", true, true},
                         {"CheckBox2", "Show Scanner Dialog", true, true},
                         {"CheckBox5", "Inverse", false, false},
                         {"CheckBox4", "Use Buffer", false, false},
                         {"CheckBox1", "File Transfer", false, false},
                         {"CheckBox6", "Keep Grey", false, false}};
    for (const Box& b : boxes) {
        auto* box = control<QCheckBox>(b.name);
        EXPECT_EQ(box->text(), b.caption);
        EXPECT_EQ(box->isChecked(), b.checked) << b.name;
        EXPECT_EQ(box->isVisible(), b.visible) << b.name;
    }
    EXPECT_EQ(control<QRadioButton>("rad1")->text(), "200 DPI");
    EXPECT_TRUE(control<QRadioButton>("rad1")->isChecked());
    EXPECT_EQ(control<QRadioButton>("RadioButton2")->text(), "300 DPI");
    EXPECT_FALSE(control<QRadioButton>("RadioButton2")->isChecked());
    TImageEnMView* strip = m_scan->EN1();
    EXPECT_EQ(strip->objectName(), "EN1");
    EXPECT_EQ(strip->ThumbHeight(), 120);
    EXPECT_EQ(strip->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);
}

TEST_F(ScanWindowTest, TheUserCannotSelectPagesInTheStrip) {
    startWith(kTwoWhitePages);
    scan();
    ASSERT_EQ(stripCount(), 2);
    TImageEnMView* strip = m_scan->EN1();
    const QPoint onFirst = strip->ThumbRect(0).center();
    // The event is built by hand with a position in viewport coordinates and sent to the viewport,
    // which is the widget that receives mouse input in a Qt scroll area.
    QMouseEvent press(QEvent::MouseButtonPress, onFirst, strip->viewport()->mapToGlobal(onFirst),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip->viewport(), &press);
    // An index of -1 means that no page is selected, so the press on the first thumbnail had no
    // effect on the selection.
    EXPECT_EQ(strip->SelectedIndex(), -1);
}

TEST_F(ScanWindowTest, SaveWithAnEmptyStripChangesNothing) {
    startWith(kTwoWhitePages);
    // The main window already shows a three-page document at this point, so there is a path, a
    // page label and a status text that a wrong Save would change.
    const std::string before = m_state.CurrentDocumentPath;
    press("Button4");
    EXPECT_FALSE(fs::exists(scanned()));
    EXPECT_EQ(m_state.CurrentDocumentPath, before);
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    EXPECT_EQ(m_form1->statusText().toStdString(), before);
    EXPECT_TRUE(m_scan->isVisible());
    EXPECT_FALSE(m_windows->Form5->isVisible());
    EXPECT_EQ(text("Label3"), "0 Page Document");
}

// The rule has two parts, the source name and the white count, and the three sources separate
// them: a page with 399 white pixels is dropped for "WIA 2" but kept for "Plain Scanner".
TEST_F(ScanWindowTest, BlackPagesOfSourcesNamedLikeWiaAreDroppedAtFewerThan400WhitePixels) {
    const fs::path white400 = m_root / "w400.png", white399 = m_root / "w399.png";
    writeWhiteCountImage(white400, 400);
    writeWhiteCountImage(white399, 399);
    // A scripted source draws one picture: one source for each.
    const auto pageOf = [](const fs::path& image) {
        return "[page]\npixels = 200 200\ncontent = image " + image.string() + "\n";
    };
    const std::string black = "[page]\npixels = 200 200\ncontent = black\n";
    // "Desk wIa Scanner" has the letters in mixed case and in the middle of the name, so the match
    // must ignore case and position. Its pages have 400 and 0 white pixels, those of "WIA 2" 399,
    // and those of "Plain Scanner" 399 and 0.
    startWith("[source]\nname = Desk wIa Scanner\n" + pageOf(white400) + black + "[source]\nname = WIA 2\n" +
              pageOf(white399) + "[source]\nname = Plain Scanner\n" + pageOf(white399) + black);
    struct Case {
        int source;
        std::vector<int> keptWhite;  // reduced white counts of the pages kept, in order
    };
    // Source 0 keeps 400, which is not below the limit, and drops the black page. Source 1 ends up
    // with no pages because 399 is below it. Source 2 keeps both, in scan order.
    const Case cases[] = {{0, {400}}, {1, {}}, {2, {399, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        m_scan->IO1().TWainParams().CurrentSourceIndex = c.source;
        m_scan->FormActivate();
        scan();
        ASSERT_EQ(stripCount(), static_cast<int>(c.keptWhite.size()));
        for (int i = 0; i < stripCount(); ++i)
            EXPECT_EQ(scan::ReducedWhiteCount(page(i)), c.keptWhite[static_cast<std::size_t>(i)]);
        EXPECT_EQ(text("Label3"), QString::number(stripCount()) + " Page Document");
        // The answer has to be in place before the press, because the question is asked while the
        // button's click is handled. Clearing the strip lets the next source's pages be counted
        // from zero.
        m_questionAnswers = {true};
        press("Button3");
        EXPECT_EQ(stripCount(), 0);
    }
}

TEST_F(ScanWindowTest, NeutralGreyColourPagesAreStoredAsGroup4AndOneColouredPixelKeepsLzw) {
    // One red pixel in an otherwise neutral picture is the smallest departure from grey, so this
    // page shows that the test for colour looks at single pixels and not at an average.
    QImage greyWithRed(120, 90, QImage::Format_RGB32);
    greyWithRed.fill(qRgb(90, 90, 90));
    greyWithRed.setPixel(60, 45, qRgb(200, 30, 30));
    const fs::path image = m_root / "red.png";
    ASSERT_TRUE(greyWithRed.save(QString::fromStdString(image.string())));
    startWith("[source]\nname = Colour Scanner\n"
              "[page]\npixels = 100 80\ncontent = grey 200\n"
              "[page]\npixels = 120 90\ncontent = image " +
              image.string() +
              "\n"
              "[page]\npixels = 140 60\ncontent = colour\n");
    // With black and white scanning off the pages arrive in colour, which leaves the choice of
    // storage format to Save.
    setBox("CheckBox3", false);
    scan();
    ASSERT_EQ(stripCount(), 3);
    press("Button4");
    const std::vector<TiffPage> pages = tiffPages(scanned());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].width, 100);
    EXPECT_EQ(pages[0].bits, 1);
    EXPECT_EQ(pages[0].compression, "CCITT Group 4");
    // Page 1 is the grey one with the single red pixel and page 2 is plainly coloured; both must
    // keep 8 bits per sample, while the evenly grey page 0 went down to 1 bit.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(pages[i].bits, 8) << i;
        EXPECT_EQ(pages[i].compression, "LZW") << i;
    }
    // 200 is the resolution of the radio button that is checked at the start; the test does not
    // touch it.
    EXPECT_EQ(pages[0].resolution, "200, 200 pixels/inch");
    EXPECT_TRUE(m_errors.empty());
}

// With "Keep Grey Pages Grey" stored, Save keeps a neutral grey page as 8-bit grey, LZW
// with the predictor, with its grey levels; the coloured page stays colour. Turned off
// again, the next scan's grey page is thresholded as the rule says.
TEST_F(ScanWindowTest, KeepGreyPagesGreyStoresGreyPagesAsEightBitGrey) {
    QImage photo(120, 90, QImage::Format_RGB32);
    // A ramp of every grey level with a dark bar across it, as a line of text.
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            // x * 2 + y runs from 0 to 238 + 89 = 327 and wraps at 256, so x = 100, y = 60 gives
            // 260 % 256 = 4. The bar covers rows 40 to 45 and columns 10 to 99 at level 12.
            const int level = y >= 40 && y < 46 && x >= 10 && x < 100 ? 12 : (x * 2 + y) % 256;
            photo.setPixel(x, y, qRgb(level, level, level));
        }
    }
    const fs::path image = m_root / "grey.png";
    ASSERT_TRUE(photo.save(QString::fromStdString(image.string())));
    const std::string script = "[source]\nname = Colour Scanner\n"
                               "[page]\npixels = 120 90\ncontent = image " +
                               image.string() +
                               "\n"
                               "[page]\npixels = 140 60\ncontent = colour\n";
    // Stored before the window starts, so that CheckBox6 is already ticked when it is first read
    // below.
    SaveReg("keepgrey", "true");
    startWith(script);
    EXPECT_TRUE(control<QCheckBox>("CheckBox6")->isChecked());
    setBox("CheckBox3", false);
    scan();
    ASSERT_EQ(stripCount(), 2);
    press("Button4");
    std::vector<TiffPage> pages = tiffPages(scanned());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].bits, 8);
    EXPECT_EQ(pages[0].compression, "LZW");
    // The option -0 limits tiffinfo to the first directory, which is the grey page. grep -c prints
    // the number of matching lines and a newline, hence the exact "1\n".
    EXPECT_EQ(output("tiffinfo -0 '" + scanned().string() + "' 2>/dev/null | grep -c 'min-is-black'"), "1\n");
    EXPECT_NE(
        output("tiffinfo '" + scanned().string() + "' 2>/dev/null").find("Predictor: horizontal differencing 2"),
        std::string::npos);
    formats::TIEBitmap saved;
    formats::TIOParamsVals params;
    LoadTiffPage(scanned().string(), saved, params);
    ASSERT_EQ(saved.Width(), 120);
    // The loaded page has three bytes per pixel, so 3 * x is the first byte of pixel x. LZW loses
    // nothing, so the levels must match exactly. ASSERT stops at the first difference instead of
    // reporting up to 10800 of them.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(saved.Row(y)[3 * x], qGray(photo.pixel(x, y))) << x << "," << y;
    EXPECT_EQ(pages[1].bits, 8);
    EXPECT_EQ(pages[1].compression, "LZW");

    // The window is already built, so the changed setting reaches CheckBox6 through FormActivate,
    // which reads the stored value again.
    SaveReg("keepgrey", "false");
    m_scan->FormActivate();
    EXPECT_FALSE(control<QCheckBox>("CheckBox6")->isChecked());
    m_questionAnswers = {true};
    press("Button3");
    scan();
    press("Button4");
    pages = tiffPages(scanned());
    ASSERT_EQ(pages.size(), 2u);
    // The same picture that gave 8 bits above now gives 1 bit, so the stored setting alone decides
    // between the two results.
    EXPECT_EQ(pages[0].bits, 1);
    EXPECT_EQ(pages[0].compression, "CCITT Group 4");
    EXPECT_TRUE(m_errors.empty());
}

// The three pages have different widths, which makes their order recognisable in the strip and
// again in the saved file.
TEST_F(ScanWindowTest, InverseInvertsOnlyBilevelPagesAndTwoScansAppendInOrder) {
    const std::string script = "[source]\nname = Bilevel\n[page]\npixels = 100 40\n[page]\npixels = 110 40\n"
                               "[source]\nname = Colour\n[page]\npixels = 120 40\n";
    writeScript(script);
    SaveReg("bw", "true");
    startWith(script);
    EXPECT_TRUE(control<QCheckBox>("CheckBox5")->isChecked());
    scan();
    // The source is switched without clearing the strip, so the colour page must be appended after
    // the two bilevel ones.
    m_scan->IO1().TWainParams().CurrentSourceIndex = 1;
    setBox("CheckBox3", false);
    scan();
    ASSERT_EQ(stripCount(), 3);
    const int widths[] = {100, 110, 120};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page(i).Width(), widths[i]) << i;
    // A set bit is white in a bilevel page. The scripted paper is white, so a clear bit at (5, 5)
    // shows that the page was inverted.
    EXPECT_FALSE(page(0).GetBit(5, 5)) << "the white bilevel paper was inverted";
    EXPECT_FALSE(page(1).GetBit(5, 5));
    // The strip's copy of a page this small is the page as it came through the checks
    // (stored, the white colour page is bilevel).
    const PageList& strip = m_scan->EN1()->Pages();
    EXPECT_FALSE(strip.Bitmap(0).GetBit(5, 5));
    ASSERT_EQ(strip.Bitmap(2).PixelFormat(), formats::TIEPixelFormat::ie24RGB);
    // Byte 15 is the first byte of pixel 5, at three bytes per pixel. The value 255 means that the
    // white paper stayed white although the inverse setting is on.
    EXPECT_EQ(strip.Bitmap(2).Row(5)[15], 255) << "the colour page is left as it came";
    press("Button4");
    std::vector<int> written;
    for (const TiffPage& page : tiffPages(scanned())) written.push_back(page.width);
    EXPECT_EQ(written, (std::vector<int>{100, 110, 120}));
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
}

TEST_F(ScanWindowTest, SaveHandsTheDocumentToTheMainWindowAtItsFirstPage) {
    startWith(kTwoWhitePages);
    // Moving to page 2 first makes the later check for page 1 meaningful, since Save has to reset
    // the page number as well as open the document.
    m_form1->SpeedButton1Click();
    ASSERT_EQ(pageLabel(), "Page 2 of 3");
    m_form1->show();
    const QPoint centre = view()->viewport()->rect().center();
    // A left-button drag from 5 pixels above and left of the centre to 5 pixels below and right of
    // it leaves a selection on the old page. The release carries no pressed buttons, because Qt
    // reports the state after the event there.
    for (const auto& [type, at] :
         {std::pair{QEvent::MouseButtonPress, centre - QPoint(5, 5)}, std::pair{QEvent::MouseMove, centre},
          std::pair{QEvent::MouseButtonRelease, centre + QPoint(5, 5)}}) {
        QMouseEvent event(type, at, view()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &event);
    }
    ASSERT_TRUE(view()->HasSelection());
    std::vector<QString> steps;
    QTimer watch;
    watch.setInterval(0);
    // A timer with interval 0 fires whenever events are processed, so it can look at the progress
    // window while press("Button4") is still running. Repeats of the same text are skipped, and a
    // hidden window is ignored so that an old caption is not recorded.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString shown = m_windows->Form5->Label1()->text();
        if (m_windows->Form5->isVisible() && (steps.empty() || steps.back() != shown)) steps.push_back(shown);
    });
    watch.start();
    scan();
    press("Button4");
    // The first page and the writing are always shown; pages in between as time passes.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front(), "Processing Page 1");
    EXPECT_EQ(steps.back(), "Saving...");
    // The first and last entries are checked above, so this loop covers what lies between them.
    // With two pages that is "Processing Page 2" or nothing at all, when steps has just two
    // entries.
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) EXPECT_EQ(steps[i], "Processing Page 2");
    EXPECT_EQ(m_state.CurrentDocumentPath, scanned().string());
    EXPECT_EQ(m_form1->statusText(), "Scanned Document");
    EXPECT_EQ(m_state.CurrentPage, 1);
    EXPECT_EQ(m_state.PageCount, 2);
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    // The selection belonged to the page shown before, so it must not carry over to the new
    // document.
    EXPECT_FALSE(view()->HasSelection());
    EXPECT_EQ(view()->Bitmap().Width(), 400) << "2 inches at 200 dpi";
    EXPECT_EQ(text("Label3"), "Document Saved");
    EXPECT_EQ(stripCount(), 0);
    EXPECT_FALSE(m_scan->isVisible());
    EXPECT_FALSE(m_windows->Form5->isVisible());
}

TEST_F(ScanWindowTest, AOnePageDocumentShowsPage1Of1) {
    startWith("[source]\nname = One\n[page]\n");
    scan();
    press("Button4");
    EXPECT_EQ(pageLabel(), "Page 1 of 1");
    EXPECT_EQ(m_state.PageCount, 1);
}

// One test walks through both questions and both answers, in an order where each step depends on
// the strip left by the one before; the questions are compared as one list at the end.
TEST_F(ScanWindowTest, CancelOffersToSaveAndClearDocumentAsksFirst) {
    startWith(kTwoWhitePages);
    const std::string sample = m_state.CurrentDocumentPath;
    scan();
    // Clear Document answered Cancel keeps the pages, OK clears them.
    m_questionAnswers = {false};
    press("Button3");
    EXPECT_EQ(stripCount(), 2);
    m_questionAnswers = {true};
    press("Button3");
    EXPECT_EQ(stripCount(), 0);
    EXPECT_EQ(text("Label3"), "0 Page Document");
    // Cancel answered Cancel: the pages are gone and nothing was written.
    scan();
    m_questionAnswers = {false};
    press("Button5");
    EXPECT_EQ(stripCount(), 0);
    EXPECT_FALSE(m_scan->isVisible());
    EXPECT_FALSE(fs::exists(scanned()));
    EXPECT_EQ(m_state.CurrentDocumentPath, sample);
    // Cancel answered OK saves exactly as Save does.
    click("SpeedButton3");
    scan();
    m_questionAnswers = {true};
    press("Button5");
    EXPECT_EQ(tiffPages(scanned()).size(), 2u);
    EXPECT_EQ(m_state.CurrentDocumentPath, scanned().string());
    EXPECT_EQ(m_form1->statusText(), "Scanned Document");
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    EXPECT_EQ(stripCount(), 0);
    EXPECT_FALSE(m_scan->isVisible());
    // Cancel with an empty strip asks nothing.
    click("SpeedButton3");
    press("Button5");
    // An entry is the title and the text joined by a bar. Two come from Clear Document and two
    // from Cancel with pages in the strip; a fifth would mean that Cancel also asked with an empty
    // strip.
    const std::vector<QString> asked{"Confirm|Clear this document, are you sure",
                                     "Confirm|Clear this document, are you sure",
                                     "Confirm|Do you want to save this document before quiting",
                                     "Confirm|Do you want to save this document before quiting"};
    EXPECT_EQ(m_questions, asked);
}

TEST_F(ScanWindowTest, AFailedSaveKeepsTheStripAndTheUserCanSaveAgain) {
    startWith(kTwoWhitePages);
    scan();
    // A folder where the document should be: it cannot be replaced.
    fs::create_directory(scanned());
    press("Button4");
    // Fatal, because m_errors[0] is read next and must exist.
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(
        m_errors[0].startsWith("Cannot create file \"" + QString::fromStdString(scanned().string()) + "\""))
        << m_errors[0].toStdString();
    EXPECT_EQ(stripCount(), 2);
    // The strip still holds the bilevel page as it was scanned, so a second Save starts from the
    // same data.
    EXPECT_EQ(page(0).PixelFormat(), formats::TIEPixelFormat::ie1g);
    EXPECT_EQ(text("Label3"), "2 Page Document");
    EXPECT_TRUE(m_scan->isVisible());
    EXPECT_FALSE(m_windows->Form5->isVisible());
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    // Cancel answered OK with the save failing again leaves the window and its pages.
    m_questionAnswers = {true};
    press("Button5");
    EXPECT_EQ(m_errors.size(), 2u);
    EXPECT_EQ(stripCount(), 2);
    EXPECT_TRUE(m_scan->isVisible());
    // The folder is empty, so remove() can delete it. The pages kept in the strip can then be
    // saved without another scan.
    fs::remove(scanned());
    press("Button4");
    EXPECT_EQ(tiffPages(scanned()).size(), 2u);
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
}

// The document is written but cannot be read back (another program damaged it at once):
// the one shown stays current, the status names the failure, and the strip keeps its pages.
TEST_F(ScanWindowTest, ASavedDocumentThatDoesNotReadBackIsNotMadeCurrent) {
    // The path and picture width of the open document are noted first, so that they can be
    // compared once the failed Save is over.
    startWith(kTwoWhitePages);
    const std::string sample = m_state.CurrentDocumentPath;
    const int shownWidth = view()->Bitmap().Width();
    scan();
    QTimer damage;
    damage.setInterval(0);
    // Waits for the caption "Saving..." and then replaces the file's content with text that is no
    // TIFF. It stops itself so that this happens once. The error expected below is about opening
    // and not creating, which shows that the damage came after the writing.
    QObject::connect(&damage, &QTimer::timeout, [&] {
        if (m_windows->Form5->Label1()->text() != "Saving...") return;
        std::ofstream(scanned(), std::ios::trunc) << "damaged";
        damage.stop();
    });
    damage.start();
    press("Button4");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(
        m_errors[0].startsWith("Cannot open file \"" + QString::fromStdString(scanned().string()) + "\""))
        << m_errors[0].toStdString();
    EXPECT_EQ(m_form1->statusText(), m_errors[0]);
    EXPECT_EQ(m_state.CurrentDocumentPath, sample);
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    // The picture in the main window is compared as well as the path, because the new document
    // must not have replaced it even for display.
    EXPECT_EQ(view()->Bitmap().Width(), shownWidth);
    EXPECT_EQ(stripCount(), 2);
    EXPECT_TRUE(m_scan->isVisible());
    // The next page of the document shown is read from it, not from the damaged file.
    m_form1->SpeedButton1Click();
    EXPECT_EQ(pageLabel(), "Page 2 of 3");
}

// Save would store this neutral grey page as bilevel, as an earlier test shows. When the writing
// fails, the strip must still hold the 24-bit page at level 100, so the conversion must not change
// the strip's own bitmap.
TEST_F(ScanWindowTest, GreyPagesFailingToSaveStayGreyInTheStrip) {
    startWith("[source]\nname = Grey\n[page]\npixels = 50 50\ncontent = grey 100\n");
    setBox("CheckBox3", false);
    scan();
    fs::create_directory(scanned());
    press("Button4");
    ASSERT_EQ(stripCount(), 1);
    EXPECT_EQ(m_scan->EN1()->Pages().Bitmap(0).PixelFormat(), formats::TIEPixelFormat::ie24RGB);
    EXPECT_EQ(m_scan->EN1()->Pages().Bitmap(0).Row(10)[0], 100);
}

TEST_F(ScanWindowTest, ASecondInstanceWritesADocumentOfItsOwnAndASharedFolderIsNotUsed) {
    startWith(kTwoWhitePages);
    scan();
    press("Button4");
    ASSERT_TRUE(fs::exists(scanned()));
    // The whole file is kept as bytes, to prove after the second instance has saved twice that it
    // did not write to this document.
    const std::string first = readFile(scanned());
    {
        // A second state and window set stand in for another running program. The state is
        // declared first, so it is destroyed after the windows that were given it.
        ProgramState state;
        state.ProgramFolder = m_state.ProgramFolder;
        AppWindowSet second(state, m_shell);
        second.FormScan->show();
        second.FormScan->FormActivate();
        // The buttons are looked up in the second window set directly, because the fixture's
        // scan() and press() work on the first one.
        second.FormScan->findChild<QToolButton*>("SpeedButton1")->click();
        ASSERT_EQ(second.FormScan->EN1()->ImageCount(), 2);
        second.FormScan->findChild<QPushButton*>("Button4")->click();
        const fs::path own = state.CurrentDocumentPath;
        EXPECT_EQ(own.parent_path(), m_root / "temp");
        // The name of its own document has six word characters between the dash and the extension,
        // so it differs from the TessScan.tif of the first instance.
        EXPECT_TRUE(std::regex_match(own.filename().string(), std::regex(R"(TessScan-\w{6}\.tif)"))) << own;
        EXPECT_EQ(tiffPages(own).size(), 2u);
        // The mask leaves out the special bits and compares the nine access bits: reading and
        // writing for the owner and nothing for group or others.
        EXPECT_EQ((fs::status(own).permissions() & fs::perms::all),
                  fs::perms::owner_read | fs::perms::owner_write);
        // Every Save of that instance replaces its own file.
        second.FormScan->show();
        second.FormScan->findChild<QToolButton*>("SpeedButton1")->click();
        second.FormScan->findChild<QPushButton*>("Button4")->click();
        EXPECT_EQ(state.CurrentDocumentPath, own.string());
    }
    EXPECT_EQ(readFile(scanned()), first) << "the first instance's document is untouched";

    // A scan folder others can add files to: the document goes to the private folder.
    fs::permissions(m_root / "temp", fs::perms::all | fs::perms::sticky_bit);
    click("SpeedButton3");
    scan();
    // The document from the first part has to go before the press, or its presence would hide
    // whether Save wrote to the shared folder again.
    fs::remove(scanned());
    press("Button4");
    EXPECT_FALSE(fs::exists(scanned()));
    EXPECT_EQ(m_state.CurrentDocumentPath, (m_root / "temp/Tarnvik/TessScan.tif").string());
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    fs::permissions(m_root / "temp", fs::perms::owner_all);
}

TEST_F(ScanWindowTest, ABatchShowsEachArrivingPageWithTheWindowsDisabled) {
    // A source without the feeder capability sends every page of its stack at once.
    startWith("[source]\nname = Feeder\n[page]\n[page]\n[page]\n");
    m_form1->show();
    struct Moment {
        QString status;
        int pages;
        bool mainEnabled;
    };
    std::vector<Moment> seen;
    QTimer watch;
    watch.setInterval(0);
    // Samples the window each time events are processed during the scan. A sample is kept when the
    // status or the page count changed, so the list is a sequence of distinct stages and not of
    // timer ticks.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const Moment now{text("Label4"), stripCount(), m_form1->isEnabled()};
        if (!m_scan->scanning()) return;
        if (seen.empty() || seen.back().status != now.status || seen.back().pages != now.pages)
            seen.push_back(now);
    });
    watch.start();
    scan();
    ASSERT_GE(seen.size(), 3u);
    // Each page is in the strip and on screen before the next one arrives.
    for (int page = 1; page <= 3; ++page) {
        // The caption for a page must appear while the strip holds one page fewer: "Scanning page
        // 2..." goes with 1 page in the strip. If pages were added in one go at the end, no such
        // pair would be recorded for page 2.
        const bool shown = std::any_of(seen.begin(), seen.end(), [&](const Moment& m) {
            return m.status == "Scanning page " + QString::number(page) + "..." && m.pages == page - 1;
        });
        EXPECT_TRUE(shown) << page;
    }
    for (const Moment& m : seen) EXPECT_FALSE(m.mainEnabled);
    EXPECT_EQ(stripCount(), 3);
    EXPECT_EQ(text("Label4"), "");
    EXPECT_EQ(text("Label3"), "3 Page Document");
    EXPECT_TRUE(m_form1->isEnabled());
    EXPECT_TRUE(m_scan->isEnabled());
}

TEST_F(ScanWindowTest, ScanAsksForTheChosenPixelTypeResolutionTransferAndDialog) {
    // The trace key makes the scripted source manager log to a file, which is how the test sees
    // the transfer mode and the dialog flag that the window asked for.
    const std::string script = "[manager]\ntrace = " + (m_root / "trace.txt").string() +
                               "\n[source]\nname = Traced\n[page]\ncontent = colour\n";
    struct Case {
        const char* bw;
        const char* buffered;
        const char* file;
        bool colour;
        bool at300;
        bool dialog;
        const char* transfer;
        int width;
    };
    // File transfer wins when both transfers are stored as "true", and buffered transfer applies
    // when file transfer is off. "True" and "TRUE" do not count as on, so the last case falls back
    // to native transfer. The widths are 2 inches at 200 or 300 dpi, giving 400 or 600.
    const Case cases[] = {
        // With the scanner's dialog the settings it last scanned with come first: the
        // same here.
        {"", "", "", false, false, true, "NATIVEXFER", 400},
        {"false", "true", "true", false, false, true, "FILEXFER", 400},
        {"false", "true", "false", true, true, false, "MEMXFER", 600},
        {"false", "True", "TRUE", false, true, false, "NATIVEXFER", 600},
    };
    bool started = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transfer);
        SaveReg("bw", c.bw);
        SaveReg("2", c.buffered);
        SaveReg("3", c.file);
        // The windows are started once, after the first case has stored its settings; later cases
        // depend on FormActivate below to read theirs.
        if (!started) startWith(script);
        started = true;
        m_scan->FormActivate();
        // Removed before the scan, so that the text searched below comes from this case and not
        // from an earlier one.
        fs::remove(m_root / "trace.txt");
        // CheckBox3 asks for black and white, so it is the opposite of the colour flag of the
        // case.
        setBox("CheckBox3", !c.colour);
        control<QRadioButton>(c.at300 ? "RadioButton2" : "rad1")->setChecked(true);
        setBox("CheckBox2", c.dialog);
        scan();
        const std::string trace = readFile(m_root / "trace.txt");
        EXPECT_NE(trace.find(c.transfer), std::string::npos) << trace;
        EXPECT_NE(trace.find(std::string("ENABLEDS ShowUI=") + (c.dialog ? "1" : "0")), std::string::npos);
        ASSERT_EQ(stripCount(), 1);
        const formats::TIEBitmap first = page(0);
        EXPECT_EQ(first.Width(), c.width);
        EXPECT_EQ(first.PixelFormat(),
                  c.colour ? formats::TIEPixelFormat::ie24RGB : formats::TIEPixelFormat::ie1g);
        m_questionAnswers = {true};
        press("Button3");
    }
}

TEST_F(ScanWindowTest, SelectScannerAppliesTheFirstNameStartingWithTheChoice) {
    const std::string sources =
        "[source]\nname = Scanner Pro\n[source]\nname = SCANNER\n[source]\nname = Other\n";
    startWith(sources);
    struct Case {
        const char* select;
        const char* shown;
    };
    // Choosing SCANNER shows "Scanner Pro", because that name comes first in the list and begins
    // with the same letters when case is ignored. Cancelling shows the first source and does not
    // keep "Other". "Other" is chosen before both, so that the change can be seen.
    const Case cases[] = {{"select = Other", "Other"},
                          {"select = SCANNER", "Scanner Pro"},
                          {"select = Other", "Other"},
                          {"select = cancel", "Scanner Pro"}};
    for (const Case& c : cases) {
        // The choice made in the scripted dialog is part of the script, so it is written anew
        // before each press, together with the same sources.
        writeScript(std::string("[manager]\n") + c.select + "\n" + sources);
        press("Button1");
        EXPECT_EQ(text("Label2"), c.shown) << c.select;
    }
}

TEST_F(ScanWindowTest, WithoutSourcesTheWindowSaysSoAndScanGivesNoPages) {
    startWith("");
    const QString noScanner = "No scanner was found. Connect one and press Select Scanner.";
    EXPECT_EQ(text("Label2"), "None");
    EXPECT_EQ(text("Label4"), noScanner);
    scan();
    EXPECT_EQ(stripCount(), 0);
    EXPECT_EQ(text("Label4"), noScanner);
    // A scanner plugged in later is found by "Select Scanner >>".
    writeScript("[manager]\nselect = Late\n[source]\nname = Late\n[page]\n");
    press("Button1");
    EXPECT_EQ(text("Label2"), "Late");
    EXPECT_EQ(text("Label4"), "");
    scan();
    EXPECT_EQ(stripCount(), 1);
    // Having no scanner is reported in Label4 alone; neither a message nor an error may have been
    // raised along the way.
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_form1->isEnabled());
}

// Works on Form6 as the main window opens it. The same window object is used for repeated openings
// within a test, so a test can tell stored settings from ticks left over in the boxes.
class ScanSettingsTest : public GuiTest {
protected:
    // findChild gives null for a name that does not exist, and the callers use the result without
    // a check, so a renamed box crashes the test.
    QCheckBox* box(const char* name) const { return m_windows->Form6->findChild<QCheckBox*>(name); }
    // Opens the window modally, as "Scan Settings" does, and runs act inside it.
    void openSettings(const std::function<void(TForm6&)>& act) {
        // The call is queued before the action is triggered, because the modal window blocks
        // trigger() until it closes. act then runs inside that inner event loop and has to close
        // the window itself, by Ok, reject() or close(), or the test hangs.
        QTimer::singleShot(0, [this, act] { act(*m_windows->Form6); });
        m_form1->findChild<QAction*>("ScanSettings1")->trigger();
    }
    // Covers the three transfer and negative-image boxes; CheckBox4 has a test of its own.
    std::vector<bool> ticks() const {
        return {box("CheckBox1")->isChecked(), box("CheckBox2")->isChecked(), box("CheckBox3")->isChecked()};
    }
    static std::string stored(const char* key) {
        // The starting text differs from both "true" and "false", so a key for which ReadReg
        // supplies nothing cannot pass for a stored value.
        std::string value = "<unset>";
        ReadReg(key, value);
        return value;
    }
};

TEST_F(ScanSettingsTest, WindowHasItsCaptionsAndOpensUncheckedWithNothingStored) {
    start(false);
    TForm6& form6 = *m_windows->Form6;
    std::vector<bool> seen;
    // The lambda may capture local variables by reference, because openSettings returns after the
    // modal window has closed and the lambda has run.
    openSettings([&](TForm6& window) {
        seen = ticks();
        EXPECT_TRUE(window.isModal());
        window.reject();
    });
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(form6.windowTitle(), "Settings");
    EXPECT_EQ(form6.findChild<QLabel*>("Label1")->text(),
              "Twain Scanning Settings, only change if you have problems with your scanner");
    const std::pair<const char*, const char*> captions[] = {{"CheckBox1", "Correct B+W Negative Images"},
                                                            {"CheckBox2", "Twain Buffered Transfer"},
                                                            {"CheckBox3", "File transfer mode"},
                                                            {"CheckBox4", "Keep Grey Pages Grey"}};
    for (const auto& [name, caption] : captions) EXPECT_EQ(box(name)->text(), caption);
    EXPECT_EQ(form6.findChild<QPushButton*>("Button1")->text(), "Ok");
    EXPECT_EQ(form6.findChild<QPushButton*>("Button3")->text(), "Reset to defaults");
}

TEST_F(ScanSettingsTest, OkStoresTrueOrFalseAndOnlyExactTrueCountsAsOn) {
    start(false);
    openSettings([&](TForm6& window) {
        box("CheckBox1")->setChecked(true);
        box("CheckBox3")->setChecked(true);
        window.findChild<QPushButton*>("Button1")->click();
    });
    EXPECT_FALSE(m_windows->Form6->isVisible());
    EXPECT_EQ(stored("bw"), "true");
    // The box that was left unticked is written as "false" too, so Ok stores all three keys and
    // not just the ticked ones.
    EXPECT_EQ(stored("2"), "false");
    EXPECT_EQ(stored("3"), "true");
    SaveReg("bw", "True");
    SaveReg("2", "true");
    std::vector<bool> seen;
    openSettings([&](TForm6& window) {
        seen = ticks();
        window.reject();
    });
    // "bw" holds "True" with a capital and reads as off. "2" was set to "true" just above, and "3"
    // still has the "true" stored by the first Ok.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
}

// "Keep Grey Pages Grey" is off until the user ticks it; Ok stores it, the window shows
// it again, and Reset turns it off with the others.
TEST_F(ScanSettingsTest, KeepGreyPagesGreyIsOffByDefaultStoredAndReadBack) {
    start(false);
    // Starts as true, so the check for an unticked box fails if the lambda never ran.
    bool shown = true;
    openSettings([&](TForm6& window) {
        shown = box("CheckBox4")->isChecked();
        box("CheckBox4")->setChecked(true);
        window.findChild<QPushButton*>("Button1")->click();
    });
    EXPECT_FALSE(shown);
    EXPECT_EQ(stored("keepgrey"), "true");
    EXPECT_EQ(stored("bw"), "false");
    openSettings([&](TForm6& window) {
        shown = box("CheckBox4")->isChecked();
        // Reset changes the tick at once but leaves the stored value alone; the Ok that follows is
        // what writes "false".
        window.findChild<QPushButton*>("Button3")->click();
        EXPECT_FALSE(box("CheckBox4")->isChecked());
        window.findChild<QPushButton*>("Button1")->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(stored("keepgrey"), "false");
}

TEST_F(ScanSettingsTest, ResetThenTheCloseBoxStoresNothing) {
    start(false);
    SaveReg("bw", "true");
    SaveReg("2", "true");
    SaveReg("3", "true");
    std::vector<bool> afterReset;
    // The keys were stored as "true" beforehand, so the boxes start ticked and Reset has something
    // to clear.
    openSettings([&](TForm6& window) {
        window.findChild<QPushButton*>("Button3")->click();
        afterReset = ticks();
        window.close();
    });
    EXPECT_EQ(afterReset, (std::vector<bool>{false, false, false}));
    // Closing by the title bar's way out must act like a cancel: the reset ticks are dropped and
    // the stored values stay.
    for (const char* key : {"bw", "2", "3"}) EXPECT_EQ(stored(key), "true") << key;
    std::vector<bool> reopened;
    openSettings([&](TForm6& window) {
        reopened = ticks();
        window.reject();
    });
    // The boxes were unticked when the window closed, so seeing them ticked proves that opening
    // loads the stored values again.
    EXPECT_EQ(reopened, (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace pagimo::app::testing
