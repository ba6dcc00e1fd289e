// A batch in the scan window from the user's side: Stop, Escape and the close box end
// it with its pages kept, the status line says how it ended, the settings a scanner
// scanned with come back in the next run, and quitting asks before pages are dropped.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "tests/app/ui/scan_window_fixture.h"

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
                               "[source]\nname = Remembering\npixeltypes = 0 2\n" + pages(1, "content = colour\n");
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
    EXPECT_EQ(m_questions, (std::vector<QString>{"Confirm|2 scanned pages have not been saved. Quit and discard them?"}));
    EXPECT_TRUE(m_form1->isVisible()) << "answered Cancel, the program stays";
    EXPECT_TRUE(m_form1->isEnabled());
}

}  // namespace
}  // namespace pagimo::app::testing
