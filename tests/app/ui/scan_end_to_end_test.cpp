// The user's way in, end to end: "Scan" in the main window, the scan window's Scan and
// Save, then "OCR Page" and "Save Scan" on the scanned document, with the scripted
// feeder and with the SANE test scanner. The files are checked by tiffinfo and qpdf.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <regex>

#include "app/widgets/image_mview.h"
#include "tests/app/ui/gui_fixture.h"
#include "tests/support/fake_engine.h"
#include "tests/support/sane_rig.h"

namespace pagimo::app::testing {
namespace {

class ScanEndToEndTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_cwd = fs::current_path();
        ::setenv("PAGIMO_TWAIN_DIR", PAGIMO_TWAIN_DIR, 1);
        ::unsetenv("PAGIMO_SCAN_SCRIPT");
    }
    void TearDown() override {
        ::unsetenv("PAGIMO_SCAN_SCRIPT");
        ::unsetenv("SANE_CONFIG_DIR");
        // The OCR run leaves its work folder current; it goes with the test's folders.
        fs::current_path(m_cwd);
        GuiTest::TearDown();
    }

    void startScanWindow() {
        start(true);
        // A stand-in engine: keeps its input and answers with a known text.
        const fs::path engine = m_programFolder / "ocr/tesseract";
        pagimo::test::WriteFakeEngine(engine, "cp \"$1\" '" + (m_root / "seen.bmp").string() +
                                                  "'\necho 'scanned page text' > \"$2.txt\"");
        m_form1->show();
        click("SpeedButton3");
        m_scan = m_windows->FormScan.get();
        m_scan->FormActivate();
    }
    template <typename W = QPushButton>
    W* control(const char* name) const {
        return m_scan->findChild<W*>(name);
    }
    // The source for a SANE device: named by it, or by vendor and model with the device
    // name in brackets where two devices share them.
    int sourceIndex(const std::string& device) const {
        for (int i = 0; i < m_scan->IO1().SourceCount(); ++i) {
            const std::string name = m_scan->IO1().SourceNames(i);
            if (name == device || name.find("(" + device + ")") != std::string::npos) return i;
        }
        return -1;
    }

    // Lineart at 300 dpi without the scanner's dialog, Scan, Save; then the checks of
    // the document, "OCR Page" on page 1 and "Save Scan" as PDF.
    void scanSaveOcrAndExport(int expectedPages) {
        control<QRadioButton>("RadioButton2")->setChecked(true);
        control<QCheckBox>("CheckBox3")->setChecked(true);
        control<QCheckBox>("CheckBox2")->setChecked(false);
        control<QToolButton>("SpeedButton1")->click();
        const int pages = m_scan->EN1()->ImageCount();
        if (expectedPages > 0) {
            ASSERT_EQ(pages, expectedPages);
        }
        ASSERT_GT(pages, 0);
        EXPECT_EQ(control<QLabel>("Label3")->text(), QString::number(pages) + " Page Document");
        control("Button4")->click();
        ASSERT_TRUE(m_errors.empty()) << m_errors[0].toStdString();
        const fs::path document = m_root / "temp/TessScan.tif";
        EXPECT_EQ(m_state.CurrentDocumentPath, document.string());
        EXPECT_EQ(pageLabel(), "Page 1 of " + QString::number(pages));
        EXPECT_EQ(m_form1->statusText(), "Scanned Document");

        const std::string info = output("tiffinfo '" + document.string() + "' 2>&1");
        const auto count = [&info](const std::string& what) {
            int n = 0;
            for (std::size_t at = info.find(what); at != std::string::npos; at = info.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("TIFF Directory"), pages);
        EXPECT_EQ(count("Compression Scheme: CCITT Group 4"), pages);
        EXPECT_EQ(count("Resolution: 300, 300 pixels/inch"), pages);
        EXPECT_EQ(count("Bits/Sample: 1"), pages);
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;

        click("SpeedButton6");
        EXPECT_TRUE(m_form1->Memo1()->toPlainText().contains("scanned page text"));
        const QImage engineInput(QString::fromStdString((m_root / "seen.bmp").string()));
        EXPECT_EQ(engineInput.width(), view()->Bitmap().Width()) << "the engine read page 1";
        EXPECT_EQ(engineInput.height(), view()->Bitmap().Height());

        const fs::path pdf = m_root / "scan.pdf";
        m_dialogAnswers.push_back({(m_root / "scan").string(), 2});
        click("SpeedButton5");
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_TRUE(run("qpdf --check '" + pdf.string() + "'"));
        const std::string pdfInfo = output("pdfinfo '" + pdf.string() + "'");
        EXPECT_NE(pdfInfo.find("Pages:           " + std::to_string(pages)), std::string::npos) << pdfInfo;
        EXPECT_TRUE(m_errors.empty());
    }

    // The scan window on SANE's device test:0, without the scanner's dialog; false when
    // no source for it is offered.
    bool startOnTheTestScanner() {
        startScanWindow();
        const int index = sourceIndex("test:0");
        if (index < 0) return false;
        m_scan->IO1().TWainParams().CurrentSourceIndex = index;
        m_scan->FormActivate();
        control<QCheckBox>("CheckBox2")->setChecked(false);
        return true;
    }

    TFormScan* m_scan = nullptr;
    fs::path m_cwd;
};

TEST_F(ScanEndToEndTest, TenPageFeederBatchInLineartAt300Dpi) {
    const fs::path script = m_root / "feeder.txt";
    std::ofstream out(script);
    out << "[source]\nname = Office Feeder\n";
    for (int i = 0; i < 10; ++i) out << "[page]\nsize = 8.27 11.69\ncontent = checker " << 20 + 4 * i << "\n";
    out.close();
    ::setenv("PAGIMO_SCAN_SCRIPT", script.c_str(), 1);
    startScanWindow();
    EXPECT_EQ(control<QLabel>("Label2")->text(), "Office Feeder");
    scanSaveOcrAndExport(10);
    EXPECT_EQ(view()->Bitmap().Width(), 2481);
    EXPECT_EQ(view()->Bitmap().Height(), 3507);
}

TEST_F(ScanEndToEndTest, SaneTestScanner) {
    const scan::testing::SaneTestConfig config(
        std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
    startScanWindow();
    const int index = sourceIndex("test:0");
    if (index < 0) GTEST_SKIP() << "no source named test:0 is offered";
    m_scan->IO1().TWainParams().CurrentSourceIndex = index;
    m_scan->FormActivate();
    EXPECT_TRUE(control<QLabel>("Label2")->text().contains("test:0"));
    // Too long for the label, it is shortened only where it is painted.
    EXPECT_EQ(control<QLabel>("Label2")->toolTip(), control<QLabel>("Label2")->text());
    // The feeder, as the scanner's own dialog would choose it: its ten pages.
    m_scan->IO1().Capabilities().FeederEnabled = true;
    scanSaveOcrAndExport(10);
    // Page 1 is what scanimage gives for the device with the same options: the feeder,
    // lineart, 300 dpi, the whole 300 mm surface.
    const fs::path reference = m_root / "reference.pnm";
    config.Scanimage("-d test:0 --source 'Automatic Document Feeder' --mode Gray --depth 1 --resolution 300"
                     " -l 0 -t 0 -x 300 -y 300",
                     reference.string());
    const scan::testing::Samples expected = scan::testing::ReadPnm(reference.string());
    ASSERT_GT(expected.width, 0) << "scanimage gave no image";
    const scan::testing::Samples page1 = scan::testing::FromBitmap(view()->Bitmap());
    EXPECT_EQ(page1.width, expected.width);
    EXPECT_EQ(page1.height, expected.height);
    EXPECT_TRUE(page1 == expected) << "the pixels differ";
}

// A page that takes the test device about a second (its reader waits 100 ms after each
// 64 KB it passes on): the windows keep handling events all the while, and the status
// line shows the page arriving.
TEST_F(ScanEndToEndTest, TheWindowsStayLiveWhileASlowPageArrives) {
    const scan::testing::SaneTestConfig config(
        std::map<std::string, std::string>{{"read-limit", "true"},
                                           {"read-limit-size", "4096"},
                                           {"read-delay", "true"},
                                           {"read-delay-duration", "100000"}});
    if (!startOnTheTestScanner()) GTEST_SKIP() << "no source named test:0 is offered";
    m_scan->IO1().Capabilities().FeederEnabled = false;
    int ticks = 0;
    std::vector<QString> shown;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!m_scan->scanning()) return;
        ++ticks;
        shown.push_back(control<QLabel>("Label4")->text());
    });
    tick.start();
    // The whole 300 mm surface in black and white at 200 dpi: 700 KB, at least a second.
    control<QToolButton>("SpeedButton1")->click();
    ASSERT_EQ(m_scan->EN1()->ImageCount(), 1);
    EXPECT_GE(ticks, 3) << "a timer of 100 ms fired " << ticks << " times while the page came";
    const bool arriving = std::any_of(shown.begin(), shown.end(), [](const QString& text) {
        return text.startsWith("Receiving page 1: ") && text.endsWith(" lines");
    });
    EXPECT_TRUE(arriving) << (shown.empty() ? std::string() : shown.back().toStdString());
}

// The test device jams, runs out or fails at a page of its feeder (the shim linked in
// makes the fault): the status line says so, with the pages that came before.
TEST_F(ScanEndToEndTest, AJamOrAnEmptyFeederIsToldInTheStatusLine) {
    const scan::testing::SaneTestConfig config(
        std::map<std::string, std::string>{{"br_x", "20.0"}, {"br_y", "20.0"}});
    if (!startOnTheTestScanner()) GTEST_SKIP() << "no source named test:0 is offered";
    struct Row {
        const char* status;
        int at;
        int pages;
        const char* told;
    };
    const Row rows[] = {
        {"SANE_STATUS_JAMMED", 4, 3, "The document feeder is jammed: 3 pages were scanned."},
        {"SANE_STATUS_NO_DOCS", 1, 0, "The feeder is empty."},
        {"SANE_STATUS_IO_ERROR", 3, 2, "The scanner reported an input/output error: 2 pages were scanned."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        ::setenv("PAGIMO_TEST_JAM_AT", std::to_string(r.at).c_str(), 1);
        ::setenv("PAGIMO_TEST_JAM_STATUS", r.status, 1);
        m_scan->IO1().Capabilities().FeederEnabled = true;
        const int before = m_scan->EN1()->ImageCount();
        control<QToolButton>("SpeedButton1")->click();
        EXPECT_EQ(m_scan->EN1()->ImageCount() - before, r.pages);
        EXPECT_EQ(control<QLabel>("Label4")->text().toStdString(), r.told);
    }
    ::unsetenv("PAGIMO_TEST_JAM_AT");
    ::unsetenv("PAGIMO_TEST_JAM_STATUS");
}

}  // namespace
}  // namespace pagimo::app::testing
