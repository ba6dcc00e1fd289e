// "Save Scan": the current document, read again from its file, written as a multi-page
// TIFF or as a PDF, with the progress window showing each step. The pages are read,
// prepared and written one after the other, so a long document is never held whole.
#include "app/ui/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>

#include "app/core/page_feed.h"
#include "app/core/pdf_load.h"
#include "app/core/save_scan.h"
#include "app/core/scanner_settings.h"
#include "app/core/searchable_pdf.h"
#include "app/ui/aux_windows.h"
#include "app/ui/save_guard.h"

namespace pagimo::app {
namespace {

constexpr int kPdfFilter = 2;

}  // namespace

void TForm1::SpeedButton5Click() {
    if (m_saving) return;
    const SaveGuard guard(m_saving, command("SaveScannedDocument1"));
    runSaveScan();
}

// Asks for the target until the user cancels, names a new file or agrees to replace one.
bool TForm1::chooseSaveTarget(std::string& target, bool& pdf) {
    if (m_save2.filter.isEmpty()) {
        m_save2.save = true;
        m_save2.fileName = "document";
        m_save2.filter = tr("Tiff Image") + "|*.tif|" + tr("Adobe PDF") + "|*.pdf";
        m_save2.filterIndex = kPdfFilter;
        m_save2.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    for (;;) {
        if (!m_shell.fileDialog(this, m_save2)) return false;
        pdf = m_save2.filterIndex == kPdfFilter;
        target = SaveTargetName(m_save2.fileName.toStdString(), pdf);
        const QString name = QString::fromStdString(target);
        if (!QFileInfo::exists(name) ||
            m_shell.askYesNo(this, tr("File Exists"), tr("%1 already exists, overwrite ?").arg(name)))
            return true;
    }
}

void TForm1::runSaveScan() {
    TForm5* progress = m_windows.Form5;
    std::string target;
    bool pdf = false;
    if (!chooseSaveTarget(target, pdf)) {
        progress->close();
        return;
    }
    const auto step = [progress](const QString& text) {
        progress->Label1()->setText(text);
        QCoreApplication::processEvents();
    };
    progress->ProgBar1()->setRange(0, 10);
    progress->ProgBar1()->setValue(0);
    step(tr("Compressing Images..."));
    // Shown with its first text (not the last save's), painted before the document is read.
    showPainted(*progress);
    try {
        DocumentPages document(m_state.CurrentDocumentPath);
        const int count = document.PageCount();
        const auto saving = [&] {
            progress->ProgBar1()->setMaximum(count - 1);
            step(pdf ? tr("Saving PDF Document...") : tr("Saving Tiff Document..."));
        };
        if (pdf) {
            const GreyPages grey = ReadGreyPages();
            ReadingFeed pages(document, [&](int i, Page& page) {
                progress->ProgBar1()->setValue(i);
                step(tr("Processing Page %1").arg(i + 1));
                PreparePdfPage(page, grey);
                if (i == count - 1) saving();
            }, FeedRead::StoredFaxForPdf);
            if (count == 0) saving();
            SavePdfPages(pages.feed(), target);
        } else {
            saving();
            ReadingFeed pages(document, {});
            SaveTiffPages(pages.feed(), target);
        }
        progress->close();
    } catch (const std::exception& failure) {
        // The atomic write left no partial target; the progress window goes with the failure.
        progress->close();
        showFailure(failure);
    }
}

}  // namespace pagimo::app
