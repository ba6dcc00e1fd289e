// A batch in the scan window from the user's side: Stop, Escape and the close box end
// it with its pages kept, the status line says how it ended, the settings a scanner
// scanned with come back in the next run, quitting asks before pages are dropped, the
// strip holds reduced copies while Save writes the whole pages, and a killed program's
// pages are offered at the next start.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRadioButton>
#include <QDate>
#include <QLocale>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "app/core/page_list_sink.h"
#include "app/core/save_scan.h"
#include "app/core/scan_document.h"
#include "app/core/scan_store.h"
#include "tests/app/ui/scan_window_fixture.h"
#include "tests/support/child_run.h"

namespace pagimo::app::testing {
namespace {

class ScanBatchTest : public ScanWindowTest {
protected:
    // Runs act once, from the batch's event handling, when the strip holds `pages`.
    void scanActingAt(int pages, const std::function<void()>& act) {
        bool done = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (done || !m_scan->scanning() || stripCount() < pages) return;
            done = true;
            act();
        });
        watch.start();
        scan();
        EXPECT_TRUE(done) << "the batch ended before page " << pages;
    }
    void clearStrip() {
        m_questionAnswers = {true};
        press("Button3");
    }
    static std::string pages(int count, const std::string& each = "") {
        std::string text;
        for (int i = 0; i < count; ++i) text += "[page]\n" + each;
        return text;
    }
};

TEST_F(ScanBatchTest, StopEscapeAndTheCloseBoxEndTheBatchAndKeepItsPages) {
    startWith("[source]\nname = Stack\n" + pages(6));
    struct Way {
        const char* name;
        std::function<void()> stop;
    };
    const Way ways[] = {
        {"Stop", [this] { press("Button6"); }},
        {"Escape",
         [this] {
             // Sent where the focus is: the key goes up to the window.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(control("Button6"), &escape);
         }},
        {"the close box", [this] { m_scan->close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        clearStrip();
        bool stopShown = false, saveEnabled = true, busyShown = false;
        scanActingAt(2, [&] {
            stopShown = control("Button6")->isVisible() && control("Button6")->isEnabled();
            saveEnabled = control("Button4")->isEnabled() || control<QToolButton>("SpeedButton1")->isEnabled();
            busyShown = control<QProgressBar>("ProgressBar1")->isVisible();
            way.stop();
        });
        EXPECT_TRUE(stopShown);
        EXPECT_FALSE(saveEnabled);
        EXPECT_TRUE(busyShown);
        EXPECT_EQ(stripCount(), 2);
        EXPECT_EQ(text("Label4").toStdString(), "Stopped: 2 pages were scanned.");
        EXPECT_EQ(text("Label3"), "2 Page Document");
        EXPECT_TRUE(m_scan->isVisible());
        EXPECT_FALSE(control("Button6")->isVisible());
        EXPECT_FALSE(control<QProgressBar>("ProgressBar1")->isVisible());
        EXPECT_TRUE(control("Button4")->isEnabled());
    }
    // The next batch scans all of its pages again, after the two kept.
    scan();
    EXPECT_EQ(stripCount(), 8);
    EXPECT_EQ(text("Label4"), "");
}

TEST_F(ScanBatchTest, AFaultIsToldWithItsReasonAndTheNextScanReadsTheScannersAgain) {
    startWith("[source]\nname = Desk\n" + pages(1) + "[page]\nfault = failure\n" + pages(1));
    scan();
    EXPECT_EQ(stripCount(), 1);
    EXPECT_EQ(text("Label4").toStdString(), "The scanner reported an input/output error: 1 page was scanned.");
    // Another scanner was plugged in meanwhile, listed before this one.
    writeScript("[source]\nname = Plugged In\n[source]\nname = Desk\n" + pages(2));
    scan();
    EXPECT_EQ(m_scan->IO1().SourceCount(), 2);
    EXPECT_EQ(text("Label2"), "Desk");
    EXPECT_EQ(stripCount(), 3);
    EXPECT_EQ(text("Label4"), "");
}

TEST_F(ScanBatchTest, TheScannerAndWhatItScannedWithAreRememberedForTheNextRun) {
    const std::string script = "[manager]\nselect = Remembering\n[source]\nname = First\n" + pages(1) +
                               "[source]\nname = Remembering\npixeltypes = 0 2\n" +
                               pages(1, "content = colour\n");
    startWith(script);
    press("Button1");
    ASSERT_EQ(text("Label2"), "Remembering");
    // Colour at 300 dpi, chosen without the scanner's dialog.
    setBox("CheckBox3", false);
    control<QRadioButton>("RadioButton2")->setChecked(true);
    setBox("CheckBox2", false);
    scan();
    ASSERT_EQ(stripCount(), 1);
    clearStrip();
    m_windows.reset();

    startWith(script);
    EXPECT_EQ(text("Label2"), "Remembering");
    EXPECT_TRUE(control<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("CheckBox3")->isChecked());
    // The scanner's dialog opens with what it scanned with: colour at 300 dpi.
    scan();
    ASSERT_EQ(stripCount(), 1);
    EXPECT_EQ(page(0).PixelFormat(), formats::TIEPixelFormat::ie24RGB);
    EXPECT_EQ(page(0).Width(), 600);
    // Without the dialog the window's choices hold: black and white at 200 dpi.
    setBox("CheckBox2", false);
    scan();
    ASSERT_EQ(stripCount(), 2);
    EXPECT_EQ(page(1).PixelFormat(), formats::TIEPixelFormat::ie1g);
    EXPECT_EQ(page(1).Width(), 400);
}

TEST_F(ScanBatchTest, QuittingAsksBeforeUnsavedPagesAreDropped) {
    startWith("[source]\nname = Desk\n" + pages(2));
    m_form1->show();
    QAction* exit = m_form1->findChild<QAction*>("Exit1");
    const QString question = "Confirm|2 scanned pages have not been saved. Quit and discard them?";
    scan();
    m_questionAnswers = {false};
    exit->trigger();
    EXPECT_EQ(stripCount(), 2);
    m_questionAnswers = {false};
    m_form1->close();
    EXPECT_TRUE(m_form1->isVisible());
    EXPECT_EQ(stripCount(), 2);
    EXPECT_EQ(m_questions, (std::vector<QString>{question, question}));
    m_questionAnswers = {true};
    exit->trigger();
    EXPECT_EQ(stripCount(), 0);
    // Saved pages are not asked about.
    m_questions.clear();
    click("SpeedButton3");
    scan();
    press("Button4");
    exit->trigger();
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(ScanBatchTest, ClosingTheMainWindowDuringABatchStopsItThenAsks) {
    startWith("[source]\nname = Stack\n" + pages(5));
    m_form1->show();
    m_questionAnswers = {false};
    scanActingAt(2, [this] { m_form1->close(); });
    EXPECT_EQ(stripCount(), 2);
    EXPECT_EQ(text("Label4").toStdString(), "Stopped: 2 pages were scanned.");
    EXPECT_EQ(m_questions,
              (std::vector<QString>{"Confirm|2 scanned pages have not been saved. Quit and discard them?"}));
    EXPECT_TRUE(m_form1->isVisible()) << "answered Cancel, the program stays";
    EXPECT_TRUE(m_form1->isEnabled());
}

// The pages the scripted source gives for the window's colour scan at 200 dpi without
// its dialog, scanned straight into a page list.
PageList scannedDirectly() {
    PageList pages;
    PageListSink sink(pages);
    scan::TwainPageIO io(&sink);
    scan::TIETWainParams& params = io.Capabilities();
    params.PixelType.SetCurrent(2);
    params.XResolution.SetCurrent(200);
    params.YResolution.SetCurrent(200);
    params.UseMemoryXfer = false;
    params.ShowSourceUI = false;
    io.AcquirePages();
    return pages;
}

const std::string kMixedPages = "[source]\nname = Mixed\n"
                                "[page]\nsize = 8.27 11.69\ncontent = colour\n"
                                "[page]\nsize = 8.27 11.69\ncontent = checker 16\n"
                                "[page]\nsize = 11.69 8.27\ncontent = grey 200\n"
                                "[page]\npixels = 90 60\ncontent = colour\n";

TEST_F(ScanBatchTest, TheStripHoldsReducedCopiesAndSaveWritesWhatTheWholePagesWould) {
    startWith(kMixedPages);
    setBox("CheckBox3", false);
    setBox("CheckBox2", false);
    scan();
    ASSERT_EQ(stripCount(), 4);
    const PageList& strip = m_scan->EN1()->Pages();
    for (int i = 0; i < 3; ++i) {
        // Within twice the thumbnail box, and filling the box on one side.
        EXPECT_LE(strip.ImageWidth(i), 192) << i;
        EXPECT_LE(strip.ImageHeight(i), 240) << i;
        EXPECT_TRUE(strip.ImageWidth(i) >= 96 || strip.ImageHeight(i) >= 120) << i;
    }
    EXPECT_EQ(strip.ImageWidth(3), 90) << "a page smaller than the box stays whole";
    EXPECT_EQ(page(0).Width(), 1654);
    press("Button4");
    ASSERT_TRUE(m_errors.empty()) << m_errors[0].toStdString();
    EXPECT_EQ(pageLabel(), "Page 1 of 4");
    PageList direct = scannedDirectly();
    ASSERT_EQ(direct.ImageCount(), 4);
    const fs::path expected = m_root / "direct.tif";
    SaveScannedPages(direct, expected.string(), {}, {});
    EXPECT_TRUE(readFile(scanned()) == readFile(expected)) << "the same bytes as the pages saved from memory";
}

// The program killed in a batch, run by the test below as a fresh process (this test
// binary again, for this test alone): it scans until the strip holds the pages named by
// PAGIMO_TEST_KILL_AT, waits for them to be on disk and is killed.
TEST_F(ScanBatchTest, KilledInABatchChild) {
    const char* pages = std::getenv("PAGIMO_TEST_KILL_AT");
    if (pages == nullptr) GTEST_SKIP() << "the child of AfterAKillInABatch...";
    ::setenv("XDG_STATE_HOME", std::getenv("PAGIMO_TEST_KILL_STATE"), 1);
    startWith(kMixedPages);
    setBox("CheckBox3", false);
    setBox("CheckBox2", false);
    scanActingAt(std::atoi(pages), [this] {
        m_scan->Strip().Flush();
        ::raise(SIGKILL);
    });
}

TEST_F(ScanBatchTest, AfterAKillInABatchTheNextStartOffersItsPagesBackPixelForPixel) {
    const fs::path state = m_root / "state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    const auto killedAt = [this, &state](int pages) {
        return test::RunInChild([&] {
            // The killed child's own test folder goes with this one's.
            ::setenv("TMPDIR", m_root.c_str(), 1);
            ::setenv("PAGIMO_TEST_KILL_AT", std::to_string(pages).c_str(), 1);
            ::setenv("PAGIMO_TEST_KILL_STATE", state.c_str(), 1);
            ::execl("/proc/self/exe", "gui_tests", "--gtest_filter=ScanBatchTest.KilledInABatchChild", nullptr);
            return std::string("exec failed");
        });
    };
    ASSERT_EQ(killedAt(2).signal, SIGKILL);
    ASSERT_EQ(killedAt(3).signal, SIGKILL);
    const std::vector<AbandonedScan> left = FindAbandonedScans(ScanStoreRoot());
    ASSERT_EQ(left.size(), 2u);

    // Restore takes the first offered; the other waits for the next start.
    startWith(kMixedPages);
    m_questionAnswers = {true};
    m_scan->offerRestore();
    ASSERT_EQ(m_questions.size(), 1u);
    const int restored = left[0].pages;
    const QString question = m_questions[0];
    EXPECT_TRUE(question.startsWith("Restore Scan|Restore/Discard|Restore " + QString::number(restored) +
                                    " scanned pages from "))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QLocale().monthName(QDate::currentDate().month()))) << question.toStdString();
    EXPECT_FALSE(question.contains(QRegularExpression(R"(\d:\d\d:\d\d)")))
        << "no seconds: " << question.toStdString();
    ASSERT_EQ(stripCount(), restored);
    EXPECT_TRUE(m_scan->isVisible());
    EXPECT_EQ(text("Label3"), QString::number(restored) + " Page Document");
    PageList direct = scannedDirectly();
    for (int i = 0; i < restored; ++i) {
        PrepareScannedTiffPage(direct, i);
        EXPECT_TRUE(page(i) == direct.Bitmap(i)) << "page " << i + 1;
    }
    ASSERT_EQ(FindAbandonedScans(ScanStoreRoot()).size(), 1u);
    press("Button4");
    EXPECT_EQ(pageLabel(), "Page 1 of " + QString::number(restored));

    // The next start offers the other; Discard deletes it.
    m_windows.reset();
    startWith(kMixedPages);
    m_questions.clear();
    m_questionAnswers = {false};
    m_scan->offerRestore();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_TRUE(m_questions[0].contains("|Restore " + QString::number(5 - restored) + " scanned pages from "));
    EXPECT_EQ(stripCount(), 0);
    EXPECT_TRUE(FindAbandonedScans(ScanStoreRoot()).empty());
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace pagimo::app::testing
