// The main window's viewing commands: open, page changes, zoom, fit and rotation on
// screen, and the commands that open other windows or programs.
#include "app/ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QUrl>

#include "app/core/document_io.h"
#include "app/core/pdf_load.h"
#include "app/ui/aux_windows.h"
#include "app/ui/scan_windows.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/file_names.h"
#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"
#include "platform/error.h"

namespace pagimo::app {
namespace {

constexpr double kZoomStep = 1.4;
constexpr double kZoomInLimit = 2000.0;
constexpr double kZoomOutLimit = 2.0;

// The open command's TIFF test: the exact endings "tif" or "tiff".
bool namesTiff(const QString& name) { return name.endsWith("tif") || name.endsWith("tiff"); }

// The pages a TIFF or PDF document holds now; 0 when it cannot be read.
int documentPageCount(const std::string& path) {
    try {
        return IsPdfName(path) ? PdfDocument(path).PageCount() : TiffDocument(path).PageCount();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// The dialog starts at the document shown, when it is one of the user's; a cancelled
// dialog leaves the name the OCR run may reload an image from.
void TForm1::SpeedButton4Click() {
    FileRequest request = m_od1;
    std::string aimedAt;  // every time
    aimAtDocument(request, aimedAt, nullptr);
    if (!m_shell.fileDialog(this, request)) return;
    m_od1 = request;
    openChosenFile();
}

// As if the open dialog had chosen path: the dialog keeps it, as the OCR run expects.
void TForm1::openFile(const QString& path) {
    m_od1.fileName = path;
    openChosenFile();
}

// The file is read first; only once it shows does it become the current document. A file
// that cannot be read leaves the page shown and the current document as they were (the
// dialog's name too, which the OCR run reloads an image from), and the status names the
// failure.
void TForm1::openChosenFile() {
    const QString name = m_od1.fileName;
    const std::string path = bytesFromName(name);
    const int shownIndex = m_io1.Params().ImageIndex;
    try {
        // A new document opens at its first page, also a multi-page file read by the
        // general loader (a TIFF whose extension is in capitals), whatever page the last
        // document showed. A PDF document is paged through as a TIFF document is.
        m_io1.Params().ImageIndex = 0;
        int count = 1;
        if (namesTiff(name) || IsPdfName(path)) count = openedPageCount(m_io1.LoadTiffPage(path));
        else if (!m_io1.LoadImageFile(path)) throw Error(cannotOpenText(path, "Unknown file format."));
        m_view->Fit();
        m_view->SetAutoFit(true);
        showOpenedDocument(path, count);
        m_openedName = name;
        addRecentDocument(name);
    } catch (const std::exception& failure) {
        m_io1.Params().ImageIndex = shownIndex;
        m_od1.fileName = m_openedName;
        setStatusText(translatedCoreText(nameFromBytes(failure.what())));
        showFailure(failure);
    }
}

void TForm1::showOpenedDocument(const std::string& path, int pageCount) {
    m_state.CurrentDocumentPath = path;
    m_state.CurrentPage = 1;
    m_state.PageCount = pageCount;
    m_view->Deselect();
    writePageLabel();
    setStatusText(nameFromBytes(path));
}

void TForm1::SpeedButton1Click() {
    if (m_state.PageCount > 1 && m_state.CurrentPage < m_state.PageCount) showPage(m_state.CurrentPage + 1);
}

void TForm1::SpeedButton2Click() {
    if (m_state.PageCount > 1 && m_state.CurrentPage > 1) showPage(m_state.CurrentPage - 1);
}

void TForm1::FirstPage1Click() {
    if (m_state.PageCount > 1 && m_state.CurrentPage > 1) showPage(1);
}

void TForm1::LastPage1Click() {
    if (m_state.PageCount > 1 && m_state.CurrentPage < m_state.PageCount) showPage(m_state.PageCount);
}

// Reads the page from the file again, with the file's page count as it is now. A
// selection belongs to the page it was drawn on and goes with it.
void TForm1::showPage(int page) {
    const int shownIndex = m_io1.Params().ImageIndex;
    try {
        m_io1.Params().ImageIndex = page - 1;
        m_state.PageCount = m_io1.LoadTiffPage(m_state.CurrentDocumentPath);
        m_state.CurrentPage = page;
        m_view->Deselect();
        writePageLabel();
    } catch (const std::exception&) {
        m_io1.Params().ImageIndex = shownIndex;
        // A page that cannot be read leaves the view as it was, unless another program
        // (the page tools) shortened the document below it: then its last page shows.
        const int count = documentPageCount(m_state.CurrentDocumentPath);
        if (count > 0 && count < page) showPage(count);
    }
}

void TForm1::SpeedButton13Click() {
    m_view->Fit();
    m_view->SetAutoFit(true);
    m_view->SetZoomFilter(TImageEnView::ZoomFilter::Triangle);
}

void TForm1::SpeedButton14Click() {
    m_view->SetAutoFit(false);
    m_view->FitWidth();
    m_view->SetZoomFilter(TImageEnView::ZoomFilter::Triangle);
}

void TForm1::SpeedButton17Click() {
    if (m_view->Zoom() > kZoomInLimit) return;
    m_view->SetAutoFit(false);
    m_view->SetZoom(m_view->Zoom() * kZoomStep);
}

void TForm1::SpeedButton18Click() {
    if (m_view->Zoom() < kZoomOutLimit) return;
    m_view->SetAutoFit(false);
    m_view->SetZoom(m_view->Zoom() / kZoomStep);
}

// Only the page in the view turns; the document file stays as it is.
void TForm1::SpeedButton16Click() {
    m_proc1.Rotate(270, true, false);
    m_view->Update();
}

void TForm1::SpeedButton15Click() {
    m_proc1.Rotate(90, true, false);
    m_view->Update();
}

void TForm1::SpeedButton3Click() {
    m_view->Fit();
    m_view->SetAutoFit(true);
    if (m_windows.FormScan == nullptr) return;
    // Brought forward when it is behind this window.
    m_windows.FormScan->show();
    m_windows.FormScan->raise();
    m_windows.FormScan->activateWindow();
}

void TForm1::SpeedButton11Click() {
    // The document's name as the system's bytes: it may be no valid text at all. A
    // program that cannot start shows nothing.
    m_shell.startDetached(m_state.ProgramFolder + "plix", {m_state.CurrentDocumentPath});
}

// The guide in the window's language: its file name is translated with the texts
// ("help-de.pdf"), and a translated guide that is not installed gives way to the English one.
// Without a program for PDF documents the desktop refuses the request; the user is then
// told where the guide is, to open it some other way.
void TForm1::SpeedButton9Click() {
    const QString folder = QString::fromStdString(m_state.ProgramFolder);
    QString guide = folder + tr("help.pdf", "the file name of the user guide in this language");
    if (!QFileInfo::exists(guide)) guide = folder + "help.pdf";
    if (!m_shell.openUrl(QUrl::fromLocalFile(guide)))
        m_shell.showMessage(this, tr("The user guide could not be opened: no PDF viewer was found.\n"
                                     "The guide is %1")
                                      .arg(guide));
}

void TForm1::ComboBox3Change(int index) {
    m_state.CleanupLevel = requireChild<QComboBox>(this, "ComboBox3")->itemData(index).toInt();
}

void TForm1::ComboBox2Change(int index) {
    m_state.RejectionLevel = requireChild<QComboBox>(this, "ComboBox2")->itemData(index).toInt();
}

// The menu entries' names of the commands their buttons show.
void TForm1::OpenImage1Click() { command("OpenImage1")->trigger(); }
void TForm1::ScanNewDocument1Click() { command("ScanNewDocument1")->trigger(); }
void TForm1::SaveScannedDocument1Click() { command("SaveScannedDocument1")->trigger(); }
void TForm1::SaveText1Click() { command("SaveText1")->trigger(); }
void TForm1::StartOcrProcess1Click() { command("StartOcrProcess1")->trigger(); }
void TForm1::ClearTextWindow1Click() { command("ClearTextWindow1")->trigger(); }
void TForm1::OpenHelpPDF1Click() { command("OpenHelpPDF1")->trigger(); }

void TForm1::About2Click() {
    if (m_windows.Form2 != nullptr) m_windows.Form2->exec();
}

void TForm1::ScanSettings1Click() {
    if (m_windows.Form6 != nullptr) m_windows.Form6->exec();
}

void TForm1::Exit1Click() {
    if (readyToQuit([this] { Exit1Click(); })) QApplication::quit();
}

bool TForm1::readyToQuit(const std::function<void()>& retry) {
    TFormScan* scan = m_windows.FormScan;
    if (scan == nullptr) return true;
    if (scan->scanning()) {
        scan->stopBatch(retry);
        return false;
    }
    const int pages = scan->unsavedPages();
    if (pages == 0) return true;
    const QString text = pages == 1
                             ? tr("1 scanned page has not been saved. Quit and discard it?")
                             : tr("%1 scanned pages have not been saved. Quit and discard them?").arg(pages);
    if (!m_shell.askOkCancel(this, tr("Confirm"), text)) return false;
    scan->discardPages();
    return true;
}

}  // namespace pagimo::app
