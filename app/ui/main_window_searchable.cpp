// "Save Searchable PDF...": every page of the current document, read again from its file,
// recognised at the current clean-up level in the chosen languages (each page turned level
// first when pages are straightened before OCR, upright when their orientation is detected)
// and written as a PDF whose page images are those "Save Scan" stores (turned level when
// that is chosen), with the recognised words invisible over them. The progress window
// counts the pages and offers Cancel (also Escape); the text pane is not touched.
// A PDF document keeps its pages: the words go over the pages that show no text, and the
// pages that do are named afterwards.
#include "app/ui/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <string_view>

#include "app/core/pdf_load.h"
#include "app/core/pdf_searchable.h"
#include "app/core/save_scan.h"
#include "app/core/scanner_settings.h"
#include "app/core/searchable_pdf.h"
#include "app/ui/aux_windows.h"
#include "app/ui/save_guard.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/file_names.h"
#include "app/widgets/ui_helpers.h"
#include "ocr/languages.h"
#include "ocr/page_ink.h"

namespace pagimo::app {

namespace {

// "Page 3: No text was recognised on this page.", or for several pages "Pages 2, 5: No
// text was recognised on these pages."
QString pagesWithoutTextNotice(const std::vector<int>& pages) {
    // The engine's notice, here for the translators.
    static_assert(std::string_view(ocr::kNoTextNotice) == "No text was recognised on this page.");
    if (pages.size() == 1)
        return TForm1::tr("Page %1: No text was recognised on this page.").arg(pages.front());
    QStringList numbers;
    for (const int page : pages) numbers << QString::number(page);
    return TForm1::tr("Pages %1: No text was recognised on these pages.").arg(numbers.join(", "));
}

}  // namespace

void TForm1::SpeedButton31Click() {
    if (m_saving) return;
    const SaveGuard guard(m_saving, command("SaveSearchablePDF1"));
    runSearchableSave();
}

void TForm1::SaveSearchablePDF1Click() { command("SaveSearchablePDF1")->trigger(); }

bool TForm1::chooseSearchableTarget(std::string& target) {
    if (m_save3.filter.isEmpty()) {
        m_save3.save = true;
        m_save3.title = tr("Save Searchable PDF");
        m_save3.fileName = "document";
        m_save3.filter = tr("Adobe PDF") + "|*.pdf";
        m_save3.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    aimAtDocument(m_save3, m_save3AimedAt, "");
    // The one filter is PDF.
    return chooseTarget(m_save3, 1, target);
}

void TForm1::runSearchableSave() {
    std::string target;
    if (!chooseSearchableTarget(target)) return;
    const ocr::LanguagePlan plan = ocr::planLanguages(chosenLanguages(), languageFolders(), ::geteuid());
    if (!plan.missing.empty())
        m_shell.showMessage(
            this, translatedCoreText(QString::fromStdString(ocr::missingLanguagesText(plan.missing))));
    TForm5* progress = m_windows.Form5;
    bool cancelled = false;
    progress->offerCancel([&cancelled] { cancelled = true; });
    progress->Label1()->setText(tr("Reading Document..."));
    progress->ProgBar1()->setRange(0, 1);
    progress->ProgBar1()->setValue(0);
    showPainted(*progress);
    RecogniseOptions options;
    options.cleanupLevel = m_state.CleanupLevel;
    options.engineFolder = m_state.ProgramFolder + "ocr";
    options.languages = chosenLanguages();
    options.languageFolders = languageFolders();
    options.straighten = straightenBeforeOcr();
    options.keepStraightened = keepStraightenedInPdf();
    options.detectOrientation = detectOrientationBeforeOcr();
    options.grey = ReadGreyPages();
    options.progress = [&](int index, int count) {
        const QString text = tr("Recognising page %1 of %2").arg(index + 1).arg(count);
        if (progress->Label1()->text() != text) {
            progress->Label1()->setText(text);
            progress->ProgBar1()->setRange(0, count);
            progress->ProgBar1()->setValue(index);
        }
        QCoreApplication::processEvents();
        return !cancelled && !stopRequested();
    };
    const auto done = [progress] {
        progress->offerCancel({});
        progress->close();
    };
    RecognitionSummary summary;
    int written = 0;  // the pages of the file written
    std::string kept;
    try {
        // A PDF keeps its pages; the words go over the pages that have none.
        if (IsPdfName(m_state.CurrentDocumentPath)) {
            const PdfRecognitionSummary pdf = SaveSearchablePdfKeepingPages(m_state.CurrentDocumentPath, target,
                                                                            options, false);
            summary = pdf.recognised;
            written = pdf.pages;
            kept = KeptPagesText(pdf.keptWithText);
        } else {
            DocumentPages document(m_state.CurrentDocumentPath);
            summary = SaveSearchablePdf(document, target, options);
            written = summary.pages;
        }
    } catch (const std::exception& failure) {
        // The atomic write left no partial target.
        done();
        showFailure(failure);
        return;
    }
    done();
    if (summary.cancelled) {
        setStatusText(
            tr("Save Searchable PDF cancelled: %1 was not written").arg(fileNamePart(nameFromBytes(target))));
        return;
    }
    showSaved(pagesText(written), target);
    const std::vector<int> noText = summary.pagesWithoutText();
    if (!noText.empty()) setStatusText(statusText() + ". " + pagesWithoutTextNotice(noText));
    if (summary.engineFailed()) reportSearchableFailures(target, summary);
    if (!kept.empty()) m_shell.showMessage(this, translatedCoreText(QString::fromStdString(kept)));
}

// The closing message of a save in which the engine failed on pages: which, and why.
void TForm1::reportSearchableFailures(const std::string& target, const RecognitionSummary& summary) {
    constexpr std::size_t kMostLines = 12;
    const std::vector<std::string> lines = FailureLines(summary);
    QString text = tr("%1 was saved with text on %2 of %3 pages. The engine gave no text for these:\n")
                       .arg(printableName(nameFromBytes(target)))
                       .arg(summary.pagesWithText)
                       .arg(summary.pages);
    for (std::size_t i = 0; i < lines.size() && i < kMostLines; ++i)
        text += "\n" + translatedCoreText(QString::fromStdString(lines[i]));
    if (lines.size() > kMostLines) text += tr("\n... and %1 more.").arg(lines.size() - kMostLines);
    m_shell.showWarning(this, tr("Save Searchable PDF"), text);
}

}  // namespace pagimo::app
