// The scan window started on a scripted source: its controls by name, a scan, the strip.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <fstream>
#include <stdlib.h>
#include <string>

#include "app/widgets/image_mview.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {

class ScanWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ::setenv("PAGIMO_TWAIN_DIR", PAGIMO_TWAIN_DIR, 1);
        m_script = m_root / "script.txt";
        ::setenv("PAGIMO_SCAN_SCRIPT", m_script.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PAGIMO_SCAN_SCRIPT");
        GuiTest::TearDown();
    }

    void writeScript(const std::string& text) const { std::ofstream(m_script) << text; }

    // Starts the program on the script and opens the scan window as "Scan" does.
    void startWith(const std::string& script) {
        writeScript(script);
        start(true);
        m_scan = m_windows->FormScan.get();
        click("SpeedButton3");
        m_scan->FormActivate();
    }

    template <typename W = QPushButton>
    W* control(const char* name) const {
        auto* found = m_scan->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) const { return control<QLabel>(name)->text(); }
    void press(const char* name) const { control(name)->click(); }
    void scan() const { control<QToolButton>("SpeedButton1")->click(); }
    void setBox(const char* name, bool on) const { control<QCheckBox>(name)->setChecked(on); }
    int stripCount() const { return m_scan->EN1()->ImageCount(); }
    // Page i as the window keeps it (the strip shows a reduced copy).
    formats::TIEBitmap page(int i) const { return m_scan->Strip().Read(i).bitmap; }
    fs::path scanned() const { return m_root / "temp/TessScan.tif"; }

    fs::path m_script;
    TFormScan* m_scan = nullptr;
};

}  // namespace pagimo::app::testing
