// The scan window's batch: the settings a scan asks for, the pages as they arrive, the
// status line and busy bar while it runs, Stop, and the sentence once it has ended.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/core/scan_outcome.h"
#include "app/core/scanner_settings.h"
#include "app/ui/scan_window.h"
#include "app/ui/shell.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/image_mview.h"
#include "scan/page_checks.h"

namespace pagimo::app {

QString BatchEndSentence(const scan::AcquireResult& result) {
    const QString count = result.pages <= 0   ? TFormScan::tr("no page was scanned")
                          : result.pages == 1 ? TFormScan::tr("1 page was scanned")
                                              : TFormScan::tr("%1 pages were scanned").arg(result.pages);
    switch (result.end) {
    case scan::BatchEnd::Completed: return result.pages > 0 ? QString() : TFormScan::tr("No page was scanned.");
    case scan::BatchEnd::Stopped: return TFormScan::tr("Stopped: %1.").arg(count);
    case scan::BatchEnd::Jammed: return TFormScan::tr("The document feeder is jammed: %1.").arg(count);
    case scan::BatchEnd::FeederEmpty:
        return result.pages > 0 ? TFormScan::tr("The feeder is empty: %1.").arg(count)
                                : TFormScan::tr("The feeder is empty.");
    case scan::BatchEnd::NoSource: return TFormScan::tr(kNoScannerText);
    case scan::BatchEnd::DeviceFailed: break;
    }
    // The reason, in the scanner layer's words, starts the sentence.
    QString reason = result.reason.empty() ? TFormScan::tr("the scanner failed")
                                           : translatedCoreText(QString::fromStdString(result.reason));
    if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
    return TFormScan::tr("%1: %2.").arg(reason, count);
}

void TFormScan::SpeedButton1Click() { m_button2->click(); }

void TFormScan::Button2Click() {
    if (m_scanning || m_saving) return;
    if (std::exchange(m_rereadSources, false)) {
        rereadSources();
        showSourceName();
    }
    applyScanSettings(m_io1->Capabilities());
    // Arriving pages go after the last page.
    m_en1->Deselect();
    m_scanning = true;
    showBatchRunning(true);
    showScanning(m_strip->PageCount() + 1);
    m_io1->AcquirePages();
    storeBatch();
    m_scanning = false;
    showBatchRunning(false);
    showPageCount();
    showBatchEnd();
    if (const std::function<void()> after = std::exchange(m_afterBatch, {})) after();
}

// The batch's pages are on disk before the user is told how it ended; a page that could
// not be stored (a full disk) is told now, not at Save.
void TFormScan::storeBatch() {
    try {
        m_strip->Flush();
    } catch (const std::exception& failure) {
        m_shell.showError(this, translatedCoreText(QString::fromUtf8(failure.what())));
    }
}

void TFormScan::applyScanSettings(scan::TIETWainParams& params) {
    const bool dialog = m_checkBox2->isChecked();
    int pixelType = m_checkBox3->isChecked() ? 0 : 2;
    double resolution = m_rad1->isChecked() ? 200 : 300;
    const std::optional<scan::ScannerChoice> last =
        ReadScannerChoice(m_io1->SourceNames(params.CurrentSourceIndex));
    // The source's dialog opens with what the user chose in it the last time.
    if (last && dialog && last->pixelType >= 0) pixelType = last->pixelType;
    if (last && dialog && last->resolution > 0) resolution = last->resolution;
    params.PixelType.SetCurrent(pixelType);
    params.XResolution.SetCurrent(resolution);
    params.YResolution.SetCurrent(resolution);
    if (last && last->feeder >= 0) params.FeederEnabled = last->feeder == 1;
    if (last && last->duplex >= 0) params.DuplexEnabled = last->duplex == 1;
    params.AcquireFrameEnabled = last && last->hasFrame;
    if (params.AcquireFrameEnabled) params.AcquireFrame = {last->left, last->top, last->right, last->bottom};
    params.UseMemoryXfer = m_checkBox4->isChecked();
    params.UseFileXfer = m_checkBox1->isChecked();
    params.ShowSourceUI = dialog;
    m_strip->SetGreyPages(m_checkBox6->isChecked() ? GreyPages::Keep : GreyPages::Bilevel);
}

void TFormScan::StopClick() { stopBatch(); }

void TFormScan::stopBatch(std::function<void()> afterBatch) {
    if (!m_scanning) {
        if (afterBatch) afterBatch();
        return;
    }
    if (afterBatch) m_afterBatch = std::move(afterBatch);
    m_io1->Stop();
    m_stop->setEnabled(false);
    m_scanStatus = tr("Stopping after this page...");
    m_label4->setText(m_scanStatus);
}

void TFormScan::showBatchRunning(bool running) {
    m_busy->setRange(0, 0);
    m_busy->setVisible(running);
    m_stop->setEnabled(running);
    m_stop->setVisible(running);
    if (running) m_stop->setFocus();
}

void TFormScan::showBatchEnd() {
    const scan::AcquireResult& result = m_io1->LastResult();
    if (result.pages > 0)
        SaveScannerChoice(m_io1->SourceNames(m_io1->TWainParams().CurrentSourceIndex), m_io1->LastChoice());
    m_rereadSources = RereadSourcesAfter(result);
    m_scanStatus.clear();
    // A source list that is empty means no scanner, whatever the manager answered.
    m_label4->setText(m_io1->SourceCount() == 0 ? tr(kNoScannerText) : BatchEndSentence(result));
    m_label4->setToolTip(m_label4->text());
}

void TFormScan::showScanning(int page) {
    m_scanStatus = tr("Scanning page %1...").arg(page);
    m_label4->setText(m_scanStatus);
    m_busy->setRange(0, 0);
}

void TFormScan::showManagerStatus(const QString& status) {
    m_label4->setText(status.isEmpty() ? m_scanStatus : translatedCoreText(status));
    static const QRegularExpression rows(R"((\d+) of (\d+) lines)");
    if (const QRegularExpressionMatch match = rows.match(status); match.hasMatch() && m_scanning) {
        const int height = match.captured(2).toInt();
        m_busy->setRange(0, std::max(height, 1));
        m_busy->setValue(std::min(match.captured(1).toInt(), height));
    }
    m_label4->repaint();
}

// The other windows, and this window's controls but Stop, are disabled while the source
// is enabled; the strip stays, to scroll through the pages that came.
void TFormScan::enableWindows(bool enable) {
    if (!enable) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == m_proxy.get() || window == this || !window->isVisible() || !window->isEnabled())
                continue;
            window->setEnabled(false);
            m_disabled.emplace_back(window);
        }
        for (QWidget* control : m_batchControls) {
            if (!control->isEnabled()) continue;
            control->setEnabled(false);
            m_disabled.emplace_back(control);
        }
        return;
    }
    for (const QPointer<QWidget>& window : m_disabled)
        if (window) window->setEnabled(true);
    m_disabled.clear();
}

// Both checks see the page as it came, before it is stored.
void TFormScan::IO1AcquireBitmap(formats::TIEBitmap& bitmap, bool& handled) {
    if (scan::IsWiaSourceName(m_label2->text().toStdString())) handled = scan::IsBlackPage(bitmap);
    if (!handled && m_checkBox5->isChecked()) scan::InvertBilevelPage(bitmap);
}

void TFormScan::IO1AfterAcquireBitmap(int index) {
    showPageCount();
    show();
    // After Stop the status line keeps saying so.
    if (!m_io1->AbortRequest) showScanning(index + 2);
    // The strip shows the new page before the next transfer starts.
    QCoreApplication::processEvents();
}

}  // namespace pagimo::app
