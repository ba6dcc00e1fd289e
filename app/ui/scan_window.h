// The scan window: the user picks a scanner, scans one stack of paper after the other
// into the thumbnail strip, and saves the pages as one TIFF file that becomes the main
// window's document. Shown non-modally by the main window's "Scan".
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/scan_document.h"
#include "app/core/scan_strip.h"
#include "formats/bitmap.h"
#include "scan/acquire_result.h"
#include "scan/twain_io.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace pagimo::app {

class TForm1;
class TForm5;
class TImageEnMView;
struct Shell;

// The sentence for how a batch ended, in the user's language: "Stopped: 3 pages were
// scanned.", "The feeder is empty.", the no-scanner sentence, for a fault its reason and the
// page count; empty for a batch that completed with pages.
QString BatchEndSentence(const scan::AcquireResult& result);

class TFormScan : public QWidget {
    Q_OBJECT
public:
    TFormScan(TForm1& form1, Shell& shell, QWidget* parent = nullptr);
    ~TFormScan() override;

    // The progress window of the Save, created after this window.
    void setProgressWindow(TForm5* form5) { m_form5 = form5; }
    // The strip: reduced copies of the pages, which are in Strip().
    TImageEnMView* EN1() const { return m_en1; }
    ScanStrip& Strip() { return *m_strip; }
    scan::TwainPageIO& IO1() { return *m_io1; }
    // True while an acquisition runs.
    bool scanning() const { return m_scanning; }
    // Ends the running batch after the page being transferred (Stop, Escape, the close
    // box); then runs afterBatch, when given, once the acquisition has returned.
    void stopBatch(std::function<void()> afterBatch = {});
    // The pages in the strip that no Save has written.
    int unsavedPages() const;
    // Drops them (the user quits without saving).
    void discardPages();
    // Offers the pages of scans a crash left behind, one question each, newest first:
    // Restore shows them in the strip (the others wait for a later start), Discard
    // deletes them.
    void offerRestore();

public slots:
    void FormCreate();
    void StopClick();
    void FormActivate();
    void Button1Click();
    void SpeedButton1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

public:
    void IO1AcquireBitmap(formats::TIEBitmap& bitmap, bool& handled);
    void IO1AfterAcquireBitmap(int index);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a scan runs the close box stops it; otherwise it hides the window with its pages.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void showPageCount();
    // "Scanning page N..." in the status line; 0 clears it.
    void showScanning(int page);
    // What the manager reports: its text in the status line, the rows of a page arriving
    // in the busy bar.
    void showManagerStatus(const QString& status);
    // The status line and the busy bar as a batch begins or ends.
    void showBatchRunning(bool running);
    void showBatchEnd();
    void storeBatch();
    // Label2 shows the selected source's name ("None", with the no-scanner sentence in
    // the status line, when there is none).
    void showSourceName();
    // Reads the list of scanners again, keeping the selected one by name when it is
    // still there (a scanner plugged in since is found).
    void rereadSources();
    // Index of the source of that exact name, -1 when none.
    int sourceIndexNamed(const std::string& name);
    // The scanner remembered from the last run, selected the first time the list is read.
    void selectRememberedSource();
    // The parameters the next scan asks for: the window's choices, and what the scanner
    // last scanned with.
    void applyScanSettings(scan::TIETWainParams& params);
    void enableWindows(bool enable);
    // Save: true when the document was written and handed over.
    bool save();
    void handOver(const std::string& path);

    TForm1& m_form1;
    Shell& m_shell;
    TForm5* m_form5 = nullptr;
    TImageEnMView* m_en1 = nullptr;
    std::unique_ptr<ScanStrip> m_strip;
    std::unique_ptr<scan::TwainPageIO> m_io1;
    // The parent the manager and the source's dialog get; never shown.
    std::unique_ptr<QWidget> m_proxy;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    QRadioButton* m_rad1 = nullptr;
    QCheckBox* m_checkBox1 = nullptr;
    QCheckBox* m_checkBox2 = nullptr;
    QCheckBox* m_checkBox3 = nullptr;
    QCheckBox* m_checkBox4 = nullptr;
    QCheckBox* m_checkBox5 = nullptr;
    QCheckBox* m_checkBox6 = nullptr;
    QPushButton* m_button2 = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_busy = nullptr;
    // The controls of this window a batch disables (the Stop button and the strip stay).
    std::vector<QWidget*> m_batchControls;
    std::vector<QPointer<QWidget>> m_disabled;
    std::function<void()> m_afterBatch;
    ScanDocumentPlace m_place;
    bool m_scanning = false;
    bool m_saving = false;
    bool m_activating = false;
    bool m_rereadSources = false;
    bool m_rememberedSelected = false;
    QString m_scanStatus;
};

}  // namespace pagimo::app
