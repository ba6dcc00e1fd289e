// The main window's OCR run driven through its buttons: the real engine on a rendered page
// of known text, and stand-in engines placed in the work folder for the failure paths.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "app/core/bitmap_transform.h"
#include "app/core/document_io.h"
#include "app/core/settings.h"
#include "formats/bmp_reader.h"
#include "formats/pixel_convert.h"
#include "formats/stream.h"
#include "ocr/bmp_writer.h"
#include "ocr/ocr_run.h"
#include "ocr/rotation.h"
#include "ocr/skew.h"
#include "tests/app/ui/gui_fixture.h"
#include "tests/ocr/scan_like_pages.h"
#include "tests/ocr/text_page.h"
#include "tests/ocr/turned_page.h"
#include "platform/stop_signals.h"
#include "tests/support/other_user.h"
#include "tests/support/processes.h"
#include "tests/support/text_metrics.h"
#include "tests/support/fake_engine.h"

namespace pagimo::app::testing {
namespace {

const QString kKeptText = "Kept line";

// The sample page cut down to its heading and first two paragraphs, so the engine runs
// fast: the cut runs halfway between the second paragraph and the third.
const test::TextPage& smallTextPage() {
    static const test::TextPage page = [] {
        test::TextPage text = test::renderSampleTextPage(0);
        text.paragraphs.resize(2);
        const int bottom = (text.blocks.at(2).bottom + text.blocks.at(3).top) / 2;
        text.page = CropBitmap(text.page, 0, 0, text.page.Width(), bottom);
        text.blocks = test::textBlocks(text.page);
        return text;
    }();
    return page;
}

// smallTextPage with a dark band down its left edge, as a scanner's shadow leaves it: the
// margins are painted beside it, so column `paintedColumn` of the left strip turns black
// at clean-up levels above 0 and stays white at level 0.
struct DarkEdgedPage {
    formats::TIEBitmap page;
    int paintedColumn;
};

const DarkEdgedPage& darkEdgedPage() {
    static const DarkEdgedPage edged = [] {
        formats::TIEBitmap page = smallTextPage().page;
        const int m = page.Width() / 40;
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < (m + 1) / 2; ++x) page.SetBit(x, y, false);
        return DarkEdgedPage{page, m};
    }();
    return edged;
}

class OcrRunTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_cwd = QDir::currentPath();
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
    }
    void TearDown() override {
        // A run leaves the work folder current; it is removed with the test's folders.
        QDir::setCurrent(m_cwd);
        GuiTest::TearDown();
    }

    // The real engine and its English language data in the program folder.
    void useRealEngine() {
        const fs::path bin = fs::path(PAGIMO_BIN_DIR) / "ocr";
        const auto overwrite = fs::copy_options::overwrite_existing;
        fs::copy_file(bin / "tesseract", m_programFolder / "ocr/tesseract", overwrite);
        for (const char* data : {"tessdata/eng.traineddata", "tessdata/osd.traineddata"})
            fs::copy_file(bin / data, m_programFolder / "ocr" / data, overwrite);
    }

    // Ticks or unticks a check item of the OCR menu as the user would.
    void choose(const char* item, bool on) const {
        QAction* action = m_form1->findChild<QAction*>(item);
        if (action->isChecked() != on) action->trigger();
    }

    // Starts the windows on a one-page sample document holding page.
    void startOn(const formats::TIEBitmap& page) {
        PageList pages;
        pages.InsertImage(page, {});
        SaveTiffDocument(pages, (m_programFolder / "test.tif").string());
        start(false);
    }

    void setLevels(int cleanup, int rejection) {
        const std::pair<const char*, int> boxes[] = {{"ComboBox3", cleanup}, {"ComboBox2", rejection}};
        for (const auto& [name, level] : boxes) {
            auto* box = m_form1->findChild<QComboBox*>(name);
            box->setCurrentIndex(level);
            emit box->activated(level);
        }
    }

    fs::path workFile(const char* name) const { return fs::path(m_state.WorkFolder) / name; }

    // Replaces the program folder's engine with a shell script.
    void placeEngine(const std::string& script) const {
        const fs::path engine = m_programFolder / "ocr/tesseract";
        pagimo::test::WriteFakeEngine(engine, script);
    }

    QStringList paneLines() const {
        const QString text = m_form1->Memo1()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    bool buttonsEnabled() const {
        return button("SpeedButton6")->isEnabled() && button("SpeedButton27")->isEnabled();
    }

    // Handles events until Timer1 gave the OCR buttons back (at most 5 s).
    bool waitForButtons() const {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!buttonsEnabled() && elapsed.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return buttonsEnabled();
    }

    // Page 1 of the current document as read from the file.
    formats::TIEBitmap storedPage() const {
        formats::TIEBitmap page;
        formats::TIOParamsVals params;
        LoadTiffPage(m_state.CurrentDocumentPath, page, params);
        return page;
    }

    QTimer* timer1() const { return m_form1->findChild<QTimer*>("Timer1"); }

    QString m_cwd;
};

TEST_F(OcrRunTest, PageRunGivesThePageTextAndASecondRunFollowsOnTheNextLine) {
    useRealEngine();
    const test::TextPage& text = smallTextPage();
    startOn(text.page);
    setLevels(1, 0);
    view()->Select(QRect(10, 10, 200, 100));
    click("SpeedButton6");
    EXPECT_FALSE(view()->HasSelection()) << "OCR Page drops the selection";
    const QStringList first = paneLines();
    const std::string recognised = first.join('\n').toStdString();
    const double rate = test::characterErrorRate(recognised, text.text());
    std::printf("OCR Page: character error rate %.2f%%\n", 100 * rate);
    EXPECT_LE(rate, 0.02) << recognised;
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
    EXPECT_EQ(view()->Bitmap(), storedPage()) << "the stored page is shown again";
    EXPECT_EQ(QDir::currentPath().toStdString(), m_state.WorkFolder);

    // The buttons back at once (the timer itself is tested below).
    m_form1->Timer1Timer();
    click("SpeedButton6");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(paneLines(), first + first) << "without rejection: on the line after the first text";
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), first.join('\n') + "\n" + first.join('\n'));
}

TEST_F(OcrRunTest, SelectionRunGivesItsParagraphAndASecondRunFollowsAfterAnEmptyLine) {
    useRealEngine();
    const test::TextPage& text = smallTextPage();
    startOn(text.page);
    setLevels(1, 1);
    m_form1->Memo1()->setPlainText(kKeptText);
    const auto [x, y, width, height] = text.paragraphRect(1);
    const QRect rect(x, y, width, std::min(height, text.page.Height() - y));
    view()->Select(rect);
    click("SpeedButton27");
    const QStringList first = paneLines();
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(first.mid(0, 2), (QStringList{kKeptText, ""})) << "filtered text starts with an empty line";
    const std::string recognised = first.mid(2).join('\n').toStdString();
    EXPECT_LE(test::characterErrorRate(recognised, text.paragraphs[1]), 0.02) << recognised;
    EXPECT_EQ(test::foreignWords(recognised, text, 1), std::vector<std::string>{});
    EXPECT_EQ(view()->Bitmap(), storedPage()) << "the whole page is shown again";
    EXPECT_EQ(view()->SelectionRect(), rect);
    EXPECT_EQ(m_form1->Memo1()->font().pointSize(), 10);
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());

    m_form1->Timer1Timer();
    click("SpeedButton27");
    EXPECT_EQ(paneLines(), first + first.mid(1));
}

// "OCR Sel." on a grey page on uneven paper: the whole page selected, or one paragraph,
// is thresholded with the paper around it and reads as well as a bilevel page.
TEST_F(OcrRunTest, SelectionsOfAGreyPageRead) {
    useRealEngine();
    // The heading and the first two paragraphs, cut halfway to the third.
    const test::RenderedPage rendered = test::sampleRendering(1);
    const std::vector<test::Block> blocks = test::textBlocks(assets::toBilevel(rendered.image));
    ASSERT_GE(blocks.size(), 4u);
    const QImage image = rendered.image.copy(0, 0, rendered.image.width(),
                                             (blocks[2].bottom + blocks[3].top) / 2);
    const std::vector<std::string> paragraphs = test::paragraphsOf(assets::kSamplePages[1].body);
    const formats::TIEBitmap grey = test::greyScan(
        image, test::gradientPaper(image.width(), image.height(), 210, 50), 40, 5, 9);
    startOn(grey);
    setLevels(1, 0);
    const test::Block& second = blocks[2];
    const struct {
        QRect rect;
        std::string text;
    } cases[] = {
        {QRect(0, 0, image.width(), image.height()),
         std::string(assets::kSamplePages[1].heading) + "\n" + paragraphs[0] + "\n" + paragraphs[1]},
        {QRect(0, second.top - 30, image.width(), second.bottom - second.top + 60), paragraphs[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        m_form1->Memo1()->clear();
        m_form1->Timer1Timer();
        view()->Select(c.rect);
        click("SpeedButton27");
        const std::string recognised = paneLines().join('\n').toStdString();
        const double rate = test::characterErrorRate(recognised, c.text);
        std::printf("OCR Sel. on a grey page: character error rate %.2f%%\n", 100 * rate);
        EXPECT_LE(rate, 0.01) << recognised;
        EXPECT_EQ(view()->Bitmap(), storedPage()) << "the stored page is shown again";
    }
}

// A selection drawn tightly around a paragraph's ink: its first line and the letters at
// its edges reach the pane.
TEST_F(OcrRunTest, TightSelectionKeepsItsEdges) {
    useRealEngine();
    const test::TextPage& text = smallTextPage();
    startOn(text.page);
    setLevels(1, 0);
    const test::Block& rows = text.blocks.at(1);
    const formats::TIEBitmap band = CropBitmap(text.page, 0, rows.top, text.page.Width(),
                                               rows.bottom - rows.top);
    const auto [left, right] = test::inkColumns(band);
    view()->Select(QRect(left, rows.top, right - left, rows.bottom - rows.top));
    click("SpeedButton27");
    const std::string recognised = paneLines().join('\n').toStdString();
    EXPECT_LE(test::characterErrorRate(recognised, text.paragraphs[0]), 0.02) << recognised;
    const std::set<std::string> read = test::wordsOf(recognised);
    for (const std::string& word : test::wordsOf(text.paragraphs[0]))
        EXPECT_EQ(read.count(word), 1u) << "lost: " << word << "\n" << recognised;
    EXPECT_EQ(view()->Bitmap(), storedPage()) << "the whole page is shown again";
}

// The pane's text and font size each time the run lets events through.
struct Snapshot {
    QString text;
    int fontSize;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

void PrintTo(const Snapshot& s, std::ostream* out) {
    *out << "{\"" << s.text.toStdString() << "\", " << s.fontSize << "}";
}

struct ProgressCase {
    int cleanupLevel;
    std::vector<QString> progress;  // the pane's text at the successive steps
    bool marginsPainted;            // the engine's input has black margins beside the dark edge
};

TEST_F(OcrRunTest, PaneShowsTheProgressLinesInOrder) {
    const ProgressCase cases[] = {
        {1,
         {"Please Wait...\n \nCleaning Image", "Please Wait...\n \nCleaning Image\nAdjusting Contrast",
          "Please Wait...\n \nCleaning Image\nAdjusting Contrast\n \nOCR processing..."},
         true},
        {0, {"Please Wait...\n ", "Please Wait...\n \n \nOCR processing..."}, false},
    };
    startOn(darkEdgedPage().page);
    // The engine finds its input in its current folder and answers with one line.
    placeEngine("test -f input.bmp && printf 'alpha beta\\n' > output.txt");
    std::vector<Snapshot> seen;
    m_form1->setOnEventsLetThrough([&] {
        const Snapshot now{m_form1->Memo1()->toPlainText(), m_form1->Memo1()->font().pointSize()};
        if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    });
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE("clean-up level " + std::to_string(c.cleanupLevel));
        seen.clear();
        setLevels(c.cleanupLevel, 0);
        m_form1->Memo1()->setPlainText(kKeptText);
        m_form1->Timer1Timer();
        click("SpeedButton6");
        std::vector<Snapshot> expected;
        for (const QString& text : c.progress) expected.push_back({text, 12});
        expected.push_back({kKeptText + "\nalpha beta", 10});
        EXPECT_EQ(seen, expected);
        const QImage input(QString::fromStdString(workFile("input.bmp").string()));
        ASSERT_FALSE(input.isNull());
        EXPECT_EQ(input.depth(), 1);
        EXPECT_EQ(input.pixelColor(darkEdgedPage().paintedColumn, input.height() / 2) == Qt::black,
                  c.marginsPainted);
    }
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
}

struct FailureCase {
    const char* name;
    std::optional<std::string> engine;  // nullopt: no engine in the work folder
    bool removeDocument;
    std::vector<QString> warnings;
};

TEST_F(OcrRunTest, FailedRunsReportAndKeepThePaneText) {
    const FailureCase cases[] = {
        {"no engine", std::nullopt, false, {"Error|OCR Error"}},
        {"engine writes nothing", "exit 0", false, {}},
        {"engine crashes after writing", "printf 'partial\\n' > output.txt; kill -SEGV $$", false, {}},
        {"engine fails after writing", "printf 'partial\\n' > output.txt; exit 1", false, {}},
        {"engine outlives the wait", "printf 'partial\\n' > output.txt; exec sleep 4714", false, {}},
        {"engine leaves a FIFO", "mkfifo output.txt", false, {}},
        {"document removed", "printf 'text\\n' > output.txt", true, {}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        startOn(darkEdgedPage().page);
        m_form1->setEngineWait(std::chrono::milliseconds(300));
        if (c.engine) placeEngine(*c.engine);
        else fs::remove(m_programFolder / "ocr/tesseract");
        if (c.removeDocument) fs::remove(m_state.CurrentDocumentPath);
        m_form1->Memo1()->setPlainText(kKeptText);
        m_messages.clear();
        m_warnings.clear();
        click("SpeedButton6");
        EXPECT_EQ(m_warnings, c.warnings);
        EXPECT_EQ(m_messages, std::vector<QString>{"OCR Process Error"});
        EXPECT_TRUE(m_errors.empty());
        EXPECT_EQ(m_form1->Memo1()->toPlainText(), kKeptText);
        EXPECT_FALSE(view()->Bitmap().GetBit(darkEdgedPage().paintedColumn, 100))
            << "the cleaned page stays in the view";
        EXPECT_EQ(test::RunningProcesses("sleep 4714"), std::vector<std::string>{});
        fs::remove(workFile("output.txt"));
        QDir::setCurrent(m_cwd);
        m_windows.reset();
    }
}

// A stop signal while the engine works (the program is ending): the engine is killed at
// once and the run ends without a message, the pane keeping its text.
TEST_F(OcrRunTest, StopSignalDuringTheEngineEndsTheRunQuietly) {
    start(true);
    const platform::StopSignals stopSignals;
    m_form1->setStopRequest([&stopSignals] { return stopSignals.Requested(); });
    placeEngine("printf 'partial\\n' > output.txt; kill -TERM $PPID; exec sleep 4719");
    m_form1->Memo1()->setPlainText(kKeptText);
    QElapsedTimer elapsed;
    elapsed.start();
    click("SpeedButton6");
    EXPECT_LT(elapsed.elapsed(), 10000) << "the engine is not waited for";
    EXPECT_EQ(stopSignals.Signal(), SIGTERM);
    EXPECT_EQ(test::RunningProcesses("sleep 4719"), std::vector<std::string>{});
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), kKeptText);
}

TEST_F(OcrRunTest, UnwritableEngineInputStopsTheRunAndTimerGivesTheButtonsBack) {
    start(true);
    const QRect rect(2, 2, 60, 40);
    view()->Select(rect);
    // A folder where the input file goes: it cannot be created, whoever runs the test.
    fs::create_directory(workFile("input.bmp"));
    m_form1->Memo1()->setPlainText(kKeptText);
    click("SpeedButton27");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].startsWith(
        QString::fromStdString("Cannot create file \"" + workFile("input.bmp").string() + "\". ")))
        << m_errors[0].toStdString();
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty());
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), "Please Wait...\n \nCleaning Image\nAdjusting Contrast");
    // The view keeps the cropped page with its margins added around it, white beside the
    // white edges of the selection.
    const int m = rect.width() / 40;
    const int gap = 16;
    EXPECT_EQ(view()->Bitmap().Width(), rect.width() + 2 * m + 1 + 2 * gap);
    EXPECT_EQ(view()->Bitmap().Height(), rect.height() + 2 * (m / 2) + 1 + 2 * gap);
    EXPECT_TRUE(view()->Bitmap().GetBit(0, 0)) << "white margins";
    EXPECT_TRUE(view()->Bitmap().GetBit(m + 1, m / 2 + 1)) << "white between them and the selection";

    EXPECT_FALSE(button("SpeedButton6")->isEnabled());
    EXPECT_FALSE(button("SpeedButton27")->isEnabled());
    ASSERT_TRUE(timer1()->isActive());
    EXPECT_EQ(timer1()->interval(), 1500);
    EXPECT_TRUE(waitForButtons());
    EXPECT_FALSE(timer1()->isActive());
}

// The attack: while the program runs, a temp cleaner removes its work folder from the
// shared temp folder, and another user puts a folder of their own in its place, with an
// engine and an engine output of theirs. "OCR Page" runs neither and shows neither.
TEST_F(OcrRunTest, FolderPlantedByAnotherUserIsNeverUsed) {
    const std::optional<test::OtherUser> other = test::otherUser();
    if (!other) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(m_root.c_str(), 0755);
    ::chmod((m_root / "temp").c_str(), 01777);
    start(true);
    setLevels(1, 0);
    placeEngine("printf 'genuine text\\n' > output.txt");
    const fs::path planted = m_root / "temp/Tarnvik/PGOCR";
    ASSERT_EQ(m_state.WorkFolder, planted.string());
    fs::remove_all(m_root / "temp/Tarnvik");
    ASSERT_TRUE(test::runAs(
        *other, "mkdir -m 777 -p '" + planted.string() + "' && cd '" + planted.string() +
                    "' && printf '#!/bin/sh\\ntouch ran; echo planted > output.txt\\n' > tesseract"
                    " && chmod 777 tesseract && mkdir -m 777 tessdata && echo planted text > output.txt"));
    click("SpeedButton6");
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), "genuine text");
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
    EXPECT_FALSE(fs::exists(planted / "ran")) << "the planted program ran";
    EXPECT_FALSE(fs::exists(planted / "input.bmp"));
    EXPECT_NE(m_state.WorkFolder, planted.string());
    EXPECT_EQ(QDir::currentPath().toStdString(), m_state.WorkFolder);
}

TEST_F(OcrRunTest, RunWithoutADocumentReportsTheMissingInput) {
    start(false);
    ASSERT_TRUE(view()->Bitmap().Empty());
    click("SpeedButton6");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].startsWith("Cannot create file")) << m_errors[0].toStdString();
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty());
}

struct ImageDocumentCase {
    const char* name;
    bool scanIsCurrent;  // a TIFF document became current after the image was opened
    int pageCount;
};

TEST_F(OcrRunTest, ImageChosenInTheOpenDialogIsShownAfterTheRun) {
    const ImageDocumentCase cases[] = {
        {"image is the current document", false, 0},
        {"a TIFF became current since", true, 3},
    };
    for (const ImageDocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        setLevels(1, 0);
        placeEngine("printf 'gamma\\n' > output.txt");
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        const fs::path png = m_root / "photo.png";
        ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
        open(png);
        if (c.scanIsCurrent) m_state.CurrentDocumentPath = (m_programFolder / "test.tif").string();
        m_messages.clear();
        click("SpeedButton6");
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_form1->Memo1()->toPlainText(), "gamma");
        EXPECT_EQ(m_state.PageCount, c.pageCount);
        EXPECT_EQ(view()->Bitmap().Width(), 120);
        EXPECT_EQ(view()->Picture().pixelColor(0, 0), QColor(Qt::white)) << "the file, not the cleaned page";
        QDir::setCurrent(m_cwd);
        m_windows.reset();
    }
}

TEST_F(OcrRunTest, SelectionRunWithoutSelectionStartsNoRun) {
    start(true);
    QWidget* shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (shown != nullptr) shown->close();
    });
    click("SpeedButton27");
    EXPECT_EQ(shown, m_windows->Form4.get()) << "the selection tip, modally";

    m_form1->SaveReg("disableSel", "yes");
    m_form1->Memo1()->setPlainText(kKeptText);
    click("SpeedButton27");
    EXPECT_EQ(m_messages, std::vector<QString>{"     Please select an area to process     "});
    EXPECT_FALSE(fs::exists(workFile("input.bmp")));
    EXPECT_FALSE(timer1()->isActive());
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), kKeptText);
}

TEST_F(OcrRunTest, ClicksDuringARunAreIgnored) {
    start(true);
    setLevels(1, 0);
    // Only the recognition counts: the orientation detection runs the engine too.
    placeEngine("[ \"$2\" = output ] && echo run >> runs.log\nprintf 'delta\\n' > output.txt");
    // A selection click that got through would show this message.
    m_form1->SaveReg("disableSel", "yes");
    bool clicked = false;
    m_form1->setOnEventsLetThrough([&] {
        if (std::exchange(clicked, true)) return;
        m_form1->Timer1Timer();
        click("SpeedButton6");
        click("SpeedButton27");
        m_form1->findChild<QAction*>("StartOcrProcess1")->trigger();
    });
    click("SpeedButton6");
    EXPECT_EQ(readFile(workFile("runs.log")), "run\n");
    EXPECT_EQ(m_form1->Memo1()->toPlainText(), "delta");
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
}

// The new text is added after a long text: the pane shows its end, where the new text is.
TEST_F(OcrRunTest, PaneScrollsToTheNewTextAtItsEnd) {
    start(true);
    setLevels(1, 0);
    placeEngine("printf 'newest line\\n' > output.txt");
    QStringList kept;
    for (int line = 1; line <= 200; ++line) kept << QString("kept line %1").arg(line);
    QPlainTextEdit* memo = m_form1->Memo1();
    memo->setPlainText(kept.join('\n'));
    m_form1->show();
    QApplication::processEvents();
    ASSERT_GT(memo->verticalScrollBar()->maximum(), 0) << "the text is longer than the pane";
    click("SpeedButton6");
    QApplication::processEvents();
    EXPECT_EQ(paneLines().constLast(), "newest line");
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect(end))) << "the last line is in view";
    m_form1->hide();
}

// The OCR menu's check items: each kept in the settings as "true" or "false", shown as
// stored when the menu opens (another copy of the program may have changed them), and on
// a first start in its first-start state.
struct OcrChoiceCase {
    const char* item;
    const char* caption;
    const char* setting;
    bool byDefault;
};

constexpr OcrChoiceCase kOcrChoiceCases[] = {
    {"StraightenPages1", "Straighten Pages Before OCR", "straighten", true},
    {"StraightenedPdfPages1", "Keep Pages Straightened in Searchable PDF", "straightenedPdf", false},
    {"DetectOrientation1", "Detect Page Orientation", "orientation", true},
};

TEST_F(OcrRunTest, OcrChoicesAreCheckItemsKeptInTheSettings) {
    start(true);
    QMenu* menu = m_form1->findChild<QMenu*>("OCR1");
    for (const OcrChoiceCase& c : kOcrChoiceCases) {
        SCOPED_TRACE(c.item);
        QAction* item = m_form1->findChild<QAction*>(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text().remove('&'), c.caption);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), c.byDefault) << "on a first start";
        EXPECT_TRUE(menu->actions().contains(item));
        std::string stored;
        for (const bool on : {!c.byDefault, c.byDefault}) {
            item->trigger();
            m_form1->ReadReg(c.setting, stored);
            EXPECT_EQ(item->isChecked(), on);
            EXPECT_EQ(stored, on ? "true" : "false");
        }
        for (const auto& [value, on] : {std::pair{"false", false}, {"true", true}, {"TRUE", false}}) {
            m_form1->SaveReg(c.setting, value);
            emit menu->aboutToShow();
            EXPECT_EQ(item->isChecked(), on) << value << ": only the exact word counts";
        }
        m_form1->SaveReg(c.setting, c.byDefault ? "true" : "false");
        emit menu->aboutToShow();
    }
}

// A stored choice stays whatever the first-start state is; keeping straightened pages in
// a PDF needs the pages straightened, so it is offered only while they are.
TEST_F(OcrRunTest, StoredChoicesAreShownAtStart) {
    for (const OcrChoiceCase& c : kOcrChoiceCases) app::SaveReg(c.setting, c.byDefault ? "false" : "true");
    start(true);
    for (const OcrChoiceCase& c : kOcrChoiceCases)
        EXPECT_EQ(m_form1->findChild<QAction*>(c.item)->isChecked(), !c.byDefault) << c.item;
    QAction* keep = m_form1->findChild<QAction*>("StraightenedPdfPages1");
    EXPECT_FALSE(keep->isEnabled()) << "straightening is off";
    choose("StraightenPages1", true);
    EXPECT_TRUE(keep->isEnabled());
}

class StraightenRunTest : public OcrRunTest {
protected:
    // A full A4 page turned 2.5 degrees, as a crooked feed scans it.
    static const formats::TIEBitmap& turnedPage() {
        static const formats::TIEBitmap page = test::turnedBilevelPage(test::renderSampleGreyPage(0), 2.5);
        return page;
    }

    std::vector<std::uint8_t> engineInput() const {
        std::ifstream in(workFile("input.bmp"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The engine's input as the run makes it without the item: the page as it is stored,
    // bilevel for the engine, with its margins, then the clean-up at the level.
    std::vector<std::uint8_t> inputWithoutStraightening(int cleanupLevel) const {
        formats::TIEBitmap page;
        formats::TIOParamsVals params;
        LoadTiffPage(m_state.CurrentDocumentPath, page, params);
        ocr::thresholdForEngine(page, params);
        if (cleanupLevel > 0) {
            ocr::applyMargins(page, false);
            ocr::cleanupCopy(page, cleanupLevel, ocr::cleanupResolution(params));
        }
        params.SamplesPerPixel = 1;
        params.BitsPerSample = 1;
        formats::MemoryStream bmp;
        EXPECT_EQ(ocr::WriteBmpStream(bmp, page, params), formats::Status::Ok);
        return bmp.bytes();
    }
};

// With the item off the engine gets byte for byte what it got before the item existed.
TEST_F(StraightenRunTest, OffTheEngineInputIsUnchanged) {
    startOn(turnedPage());
    choose("StraightenPages1", false);
    placeEngine("printf 'alpha\\n' > output.txt");
    for (const int level : {0, 1, 3}) {
        SCOPED_TRACE(level);
        setLevels(level, 0);
        m_form1->Timer1Timer();
        click("SpeedButton6");
        EXPECT_EQ(engineInput(), inputWithoutStraightening(level));
    }
}

// With the item on the engine's copy is turned level before its margins; the view keeps
// the page as stored all through the run, and the document is not touched.
TEST_F(StraightenRunTest, OnTheEngineGetsTheLevelPageAndTheViewKeepsItsOwn) {
    startOn(turnedPage());
    placeEngine("printf 'alpha\\n' > output.txt");
    const std::string document = readFile(m_state.CurrentDocumentPath);
    choose("StraightenPages1", true);
    setLevels(1, 0);
    bool viewKept = true;
    m_form1->setOnEventsLetThrough([&] { viewKept = viewKept && view()->Bitmap() == storedPage(); });
    click("SpeedButton6");
    EXPECT_TRUE(viewKept) << "the view showed a changed page during the run";
    EXPECT_EQ(readFile(m_state.CurrentDocumentPath), document);
    const std::vector<std::uint8_t> bytes = engineInput();
    formats::TIEBitmap input;
    formats::TIOParamsVals params;
    ASSERT_EQ(formats::ReadBmp(bytes, input, params), formats::Status::Ok);
    EXPECT_EQ(input.Width(), turnedPage().Width());
    EXPECT_EQ(input.Height(), turnedPage().Height());
    const formats::TIEBitmap gray = formats::ConvertedCopy(input, formats::TIEPixelFormat::ie1g);
    const ocr::SkewEstimate skew = ocr::findSkew(gray);
    ASSERT_TRUE(skew.found);
    EXPECT_NEAR(skew.angle, 0.0, 0.1);
    EXPECT_TRUE(gray.GetBit(0, 0)) << "the corners turned in are white: no dark edge to paint";
    EXPECT_NE(bytes, inputWithoutStraightening(1));
}

// "OCR Sel." with the item on: the selection is turned by the skew of the whole page and
// grows to hold all of it, so the engine's input is larger than without the item.
TEST_F(StraightenRunTest, SelectionGrowsToHoldItsTurnedCorners) {
    startOn(turnedPage());
    placeEngine("printf 'alpha\\n' > output.txt");
    setLevels(1, 0);
    const QRect rect(200, 600, 1800, 500);
    const auto inputSize = [&] {
        view()->Select(rect);
        m_form1->Timer1Timer();
        click("SpeedButton27");
        formats::TIEBitmap input;
        formats::TIOParamsVals params;
        EXPECT_EQ(formats::ReadBmp(engineInput(), input, params), formats::Status::Ok);
        return std::pair{input.Width(), input.Height()};
    };
    choose("StraightenPages1", false);
    const auto [plainWidth, plainHeight] = inputSize();
    choose("StraightenPages1", true);
    const auto [width, height] = inputSize();
    const double r = 2.5 * 3.14159265358979 / 180;
    EXPECT_NEAR(width - plainWidth, 1800 * (std::cos(r) - 1) + 500 * std::sin(r), 2.0);
    EXPECT_NEAR(height - plainHeight, 1800 * std::sin(r) + 500 * (std::cos(r) - 1), 2.0);
    EXPECT_EQ(view()->Bitmap(), storedPage());
}

// The real engine reads the turned page as a level one with the item on, as it is on a
// first start.
TEST_F(StraightenRunTest, TurnedPageReadsWellWithTheItemOn) {
    useRealEngine();
    startOn(turnedPage());
    setLevels(1, 0);
    click("SpeedButton6");
    const assets::SamplePage& sample = assets::kSamplePages.at(0);
    const std::string recognised = paneLines().join('\n').toStdString();
    const double rate = test::characterErrorRate(recognised, std::string(sample.heading) + "\n" + sample.body);
    std::printf("OCR Page on a page turned 2.5 degrees, straightened: character error rate %.2f%%\n",
                100 * rate);
    EXPECT_LE(rate, 0.005) << recognised;
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
}

// "Detect Page Orientation", on from the first start: a page lying on its side ("OCR
// Page") and an upside-down page selected ("OCR Sel.") are read upright, and the view
// shows the page as stored, not turned, when each run ends.
TEST_F(OcrRunTest, PagesLyingTurnedAreReadUpright) {
    useRealEngine();
    const test::TextPage& text = smallTextPage();
    startOn(ocr::rotateQuarterTurns(text.page, 1));
    setLevels(1, 0);
    click("SpeedButton6");
    const double sideways = test::characterErrorRate(paneLines().join('\n').toStdString(), text.text());
    EXPECT_EQ(view()->Bitmap(), storedPage());

    PageList pages;
    pages.InsertImage(ocr::rotateQuarterTurns(text.page, 2), {});
    SaveTiffDocument(pages, (m_root / "upside-down.tif").string());
    open(m_root / "upside-down.tif");
    m_form1->ClearTextWindow1Click();
    m_form1->Timer1Timer();
    // All of the text; the top of the next paragraph, cut off at the page's foot, is left out.
    view()->Select(QRect(0, 50, text.page.Width(), text.page.Height() - 50));
    click("SpeedButton27");
    const double upsideDown = test::characterErrorRate(paneLines().join('\n').toStdString(), text.text());
    std::printf("OCR Page on its side: %.2f%%, OCR Sel. upside down: %.2f%% character errors\n", 100 * sideways,
                100 * upsideDown);
    EXPECT_LE(sideways, 0.01);
    EXPECT_LE(upsideDown, 0.01) << paneLines().join('\n').toStdString();
    EXPECT_EQ(view()->Bitmap(), storedPage());
    EXPECT_TRUE(m_messages.empty() && m_warnings.empty() && m_errors.empty());
}

// A page with ink that gives no text (none at all, or none the rejection keeps) is said so
// in the status line until a run gives text; a blank page is not.
TEST_F(OcrRunTest, InkWithoutTextIsSaidInTheStatusLine) {
    const QString notice = "No text was recognised on this page.";
    startOn(smallTextPage().page);
    const QString path = QString::fromStdString(m_state.CurrentDocumentPath);
    struct Case {
        const char* engine;
        int rejection;
        QString before, after;
    };
    const Case cases[] = {
        {"printf ' \\n\\f' > output.txt", 0, path, notice},
        {"printf 'word\\n' > output.txt", 0, notice, path},
        {"printf 'q\\n' > output.txt", 1, path, notice},
        // No text file: that failure is reported as it always was, and nothing else.
        {"exit 0", 0, path, path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        placeEngine(c.engine);
        setLevels(1, c.rejection);
        m_form1->setStatusText(c.before);
        m_form1->Timer1Timer();
        click("SpeedButton6");
        EXPECT_EQ(m_form1->statusText(), c.after);
    }
    EXPECT_EQ(m_messages, std::vector<QString>{"OCR Process Error"});
    PageList pages;
    formats::TIEBitmap blank;
    ASSERT_TRUE(blank.Allocate(600, 400, formats::TIEPixelFormat::ie1g));
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    pages.InsertImage(blank, {});
    SaveTiffDocument(pages, (m_root / "blank.tif").string());
    open(m_root / "blank.tif");
    placeEngine("printf '\\n' > output.txt");
    m_form1->Timer1Timer();
    click("SpeedButton6");
    EXPECT_NE(m_form1->statusText(), notice);
}

}  // namespace
}  // namespace pagimo::app::testing
