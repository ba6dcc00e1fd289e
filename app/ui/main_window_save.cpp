// "Save Scan": the current document, read again from its file, written as a multi-page
// TIFF or as a PDF, with the progress window showing each step. The pages are read,
// prepared and written one after the other, so a long document is never held whole.
#include "app/ui/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <filesystem>

#include "app/core/page_feed.h"
#include "app/core/pdf_load.h"
#include "app/core/save_scan.h"
#include "app/core/scanner_settings.h"
#include "app/core/searchable_pdf.h"
#include "app/ui/aux_windows.h"
#include "app/ui/save_guard.h"
#include "app/widgets/file_names.h"

namespace pagimo::app {
namespace {

// Counts from 1 as the dialog's filter index does: the filter text lists TIFF first and PDF
// second.
constexpr int kPdfFilter = 2;

}  // namespace

void TForm1::SpeedButton5Click() {
    // A save lets events through at each step, so this command can arrive again while one is still
    // running; that second call ends here.
    if (m_saving) return;
    const SaveGuard guard(m_saving, command("SaveScannedDocument1"));
    runSaveScan();
}

bool TForm1::chooseSaveTarget(std::string& target, bool& pdf) {
    // An empty filter marks the first save. Later saves keep the filter, folder and name the
    // request was left with, so the format chosen last is offered again.
    if (m_save2.filter.isEmpty()) {
        m_save2.save = true;
        m_save2.fileName = "document";
        m_save2.filter = tr("Tiff Image") + "|*.tif|" + tr("Adobe PDF") + "|*.pdf";
        m_save2.filterIndex = kPdfFilter;
        m_save2.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    aimAtDocument(m_save2, m_save2AimedAt, "");
    if (!chooseTarget(m_save2, kPdfFilter, target)) return false;
    pdf = m_save2.filterIndex == kPdfFilter;
    return true;
}

// Asks until a name is free, an overwrite is agreed to or the dialog is cancelled. A refused
// overwrite has already filled the target, so it counts only when the result is true.
bool TForm1::chooseTarget(FileRequest& request, int pdfFilter, std::string& target) {
    for (;;) {
        if (!m_shell.fileDialog(this, request)) return false;
        // The name is completed first, so the overwrite question is about the file that will
        // really be written.
        target = SaveTargetName(bytesFromName(request.fileName), request.filterIndex == pdfFilter);
        std::error_code failed;
        if (!std::filesystem::exists(target, failed) ||
            m_shell.askYesNo(this, tr("File Exists"),
                             tr("%1 already exists, overwrite ?").arg(printableName(nameFromBytes(target)))))
            return true;
    }
}

// Only the folder directly above the file is compared, with a slash added to match the stored
// folders: "/home/a/scan.tif" gives "/home/a/". A document in a subfolder of one of these counts
// as the user's.
bool TForm1::isUsersDocument(const std::string& path) const {
    if (path.empty()) return false;
    const std::string folder = std::filesystem::path(path).parent_path().string() + "/";
    return folder != m_state.ProgramFolder && folder != m_state.ScanTempFolder &&
           folder != m_workFolder.parentPath() + "/";
}

// Acts once per document, so a folder or name the user picked stays for further saves of the same
// one. A null ending keeps the full name; otherwise the ending replaces the extension: "/a/b.tif"
// with "" suggests "/a/b".
void TForm1::aimAtDocument(FileRequest& request, std::string& aimedAt, const char* ending) {
    const std::string& document = m_state.CurrentDocumentPath;
    if (document == aimedAt) return;
    // Noted before the next test, so a document from the program's own folders also counts as seen
    // and leaves the request unchanged.
    aimedAt = document;
    if (!isUsersDocument(document)) return;
    const std::filesystem::path path(document);
    request.folder = nameFromBytes(path.parent_path().string());
    request.fileName = nameFromBytes(ending == nullptr ? document
                                                       : (path.parent_path() / path.stem()).string() + ending);
}

void TForm1::showSaved(const QString& what, const std::string& target) {
    setStatusText(tr("Saved %1 to %2").arg(what, fileNamePart(nameFromBytes(target))));
}

QString TForm1::pagesText(int count) { return count == 1 ? tr("1 page") : tr("%1 pages").arg(count); }

void TForm1::runSaveScan() {
    TForm5* progress = m_windows.Form5;
    std::string target;
    bool pdf = false;
    if (!chooseSaveTarget(target, pdf)) {
        progress->close();
        return;
    }
    // The save runs on the window's own thread, so without this the new text would not be painted
    // until the end.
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
            // Pages count from 0: with five pages the last value is 4, which fills the bar.
            progress->ProgBar1()->setMaximum(count - 1);
            step(pdf ? tr("Saving PDF Document...") : tr("Saving Tiff Document..."));
        };
        if (pdf) {
            const GreyPages grey = ReadGreyPages();
            ReadingFeed pages(
                document,
                [&](int i, Page& page) {
                    progress->ProgBar1()->setValue(i);
                    step(tr("Processing Page %1").arg(i + 1));
                    PreparePdfPage(page, grey);
                    if (i == count - 1) saving();
                },
                FeedRead::StoredFaxForPdf);
            // Without pages the callback above never runs, so the saving step is shown from here.
            if (count == 0) saving();
            SavePdfPages(pages.feed(), target);
        } else {
            saving();
            ReadingFeed pages(document, {});
            SaveTiffPages(pages.feed(), target);
        }
        progress->close();
        showSaved(pagesText(count), target);
    } catch (const std::exception& failure) {
        // The atomic write left no partial target; the progress window goes with the failure.
        progress->close();
        showFailure(failure);
    }
}

}  // namespace pagimo::app
