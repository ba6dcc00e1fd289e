// The page tools window and the document's file: reading it, telling what could not be
// read, writing it back only when that loses nothing the user did not ask to lose, and
// saving a copy under a new name.
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/save_scan.h"
#include "app/core/scanner_settings.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/file_names.h"
#include "platform/error.h"
#include "tools/core/document_size.h"
#include "tools/core/document_writer.h"
#include "tools/core/page_operations.h"
#include "tools/core/page_words.h"
#include "tools/ui/plix_window.h"

namespace pagimo::plix {

namespace {

// The argument without surrounding blanks and control characters.
std::string trimmed(const std::string& text) {
    // The byte is taken as unsigned: as a signed char, the bytes of a UTF-8 letter such as 0xC3
    // would be negative and would be cut off as blanks.
    const auto blank = [](unsigned char c) { return c <= ' '; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // In a text of blanks only, first stands at the end and last at the beginning, so the result
    // is empty instead of a reversed range.
    return first < last ? std::string(first, last) : std::string();
}

// A name or a message naming one, as the system's bytes, shown on one line with a byte
// that is not UTF-8 as "\xHH".
QString shown(const std::string& text) { return app::printableName(app::nameFromBytes(text)); }

QString inQuotes(const std::string& path) { return "\"" + shown(path) + "\""; }

// The name Save As suggests: beside the document, "(edited)" added to its base name.
QString editedName(const std::string& documentPath) {
    // Only the last extension is replaced: "/a/scan.v2.tif" gives "/a/scan.v2 (edited).tif".
    if (documentPath.empty()) return "document.tif";
    const std::filesystem::path document(documentPath);
    return app::nameFromBytes((document.parent_path() / (document.stem().string() + " (edited).tif")).string());
}

// The file exists and this user may not write it, or no one may by its mode (which the
// administrator could override, but should not for a file marked read-only).
bool readOnly(const std::string& path) {
    struct stat info {};
    // A file that cannot be examined does not count as read-only; writing it will report what is
    // wrong.
    if (::stat(path.c_str(), &info) != 0) return false;
    // The mask covers the write bits of owner, group and others: mode 0444 leaves nothing and is
    // read-only, while 0644 leaves 0200 and goes on to the test for this user.
    if ((info.st_mode & 0222) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

}  // namespace

// Loads the document shortly after the constructor, once the window can be on screen. The timer
// repeats, so it is stopped first: the event handling here, or in a message box during the load,
// could otherwise start a second load.
void PlixWindow::Timer1Timer() {
    m_timer1->stop();
    m_label1->setText(tr("Loading Pages, Please Wait...."));
    QCoreApplication::processEvents();
    // The window may have been closed meanwhile.
    if (m_closing) return;
    loadDocument();
    showDocument();
    // Undoes the disabling in the constructor. It comes last, so that no command meets a document
    // that is half loaded.
    setCommandsEnabled(true);
}

void PlixWindow::loadDocument() {
    m_documentPath = trimmed(m_firstArgument);
    // Without a document there is nothing to read, and the count stays as it was.
    if (m_documentPath.empty()) return;
    m_previews.Clear();
    try {
        tools::checkDocumentFits(m_documentPath, tools::documentMemoryBudget());
        // Taken before reading, so that a change made by another program during the read is also
        // noticed by mayReplaceChangedFile.
        m_identity = tools::identityOf(m_documentPath);
        tools::DocumentRead read = tools::readDocument(
            m_documentPath, [this](int, const tools::DocumentPage& page, const formats::TIEBitmap& pixels) {
                // The pixels are decoded at this moment anyway; keeping the preview now spares
                // showDocument from decoding the page again.
                m_previews.Add(page, pixels);
                return !m_closing;
            });
        m_kind = read.kind;
        m_loadIncomplete = !read.Complete();
        // Lets showDocument write the page count; otherwise the label keeps its first caption.
        m_documentRead = read.kind != tools::DocumentKind::Other;
        // Has to come before Reset, which takes the pages out of read while the messages still
        // count them.
        tellWhatWasRead(read);
        m_document.Reset(std::move(read.pages));
    } catch (const std::exception& failure) {
        // An unreadable document leaves the strip empty and is never written over.
        m_kind = tools::DocumentKind::Other;
        // Together with the kind Other this makes mayWriteBack refuse, so a failed load cannot end
        // in an empty document written over the file.
        m_loadIncomplete = true;
        m_document.Reset({});
        m_prompts.showError(this, app::translatedCoreText(shown(failure.what())));
    }
}

void PlixWindow::tellWhatWasRead(const tools::DocumentRead& read) {
    if (m_closing) return;
    const QString name = inQuotes(m_documentPath);
    switch (read.kind) {
    case tools::DocumentKind::Other:
        m_prompts.showError(this,
                            tr("%1 is not a TIFF document. plix edits the pages of TIFF documents.").arg(name));
        return;
    case tools::DocumentKind::Image:
        m_prompts.showMessage(this,
                              tr("%1 is not a TIFF document. plix edits the pages of TIFF documents: this "
                                 "image is shown, and it can be saved with its changes only under a new "
                                 "name, with Save As...")
                                  .arg(name));
        return;
    // A PDF gets no message about its kind here, only one about damage; mayWriteBack explains
    // later why it is not replaced.
    case tools::DocumentKind::Tiff:
    case tools::DocumentKind::Pdf: break;
    }
    if (read.Complete()) return;
    // Built up from parts: with 3 pages read, 2 undecodable and a broken chain it says that only 3
    // pages could be read, that 2 more could not be decoded, and that the pages after them could
    // not be found.
    QString what = tr("The document %1 is damaged: only %2 of it could be read")
                       .arg(name,
                            read.pages.size() == 1 ? tr("1 page") : tr("%1 pages").arg(read.pages.size()));
    if (read.unreadablePages > 0)
        what += tr(", and %1 more in it could not be decoded").arg(read.unreadablePages);
    if (read.chainBroken) what += tr(", and the pages after them could not be found");
    m_prompts.showError(this,
                        what + tr(". The file is left as it is: the pages read can be saved under a new name "
                                  "with Save As..."));
}

// Writes the document back and leaves. Each check can end the attempt, and after a refusal or a
// failed write the window stays open with its edits, unless a copy was saved instead or the user
// chose to keep the other version.
void PlixWindow::BitBtn1Click() {
    if (m_busy) return;
    if (m_documentPath.empty()) {
        m_prompts.showError(this, tr("No document was given."));
        return;
    }
    bool savedCopy = false;
    if (!mayWriteBack(savedCopy)) {
        if (savedCopy) m_prompts.terminate();
        return;
    }
    if (!mayReplaceChangedFile()) return;
    try {
        tools::writeTiffDocument(m_document, m_documentPath);
    } catch (const std::exception& failure) {
        m_prompts.showError(this, app::translatedCoreText(shown(failure.what())));
        return;
    }
    m_prompts.terminate();
}

// Returns true only when the original may be replaced. On false, savedCopy tells whether the pages
// went to a new file, which lets the caller leave all the same.
bool PlixWindow::mayWriteBack(bool& savedCopy) {
    if (m_kind == tools::DocumentKind::Other) {
        const QString why = tr("It was not read as a TIFF document, so it is left as it is.");
        m_prompts.showError(
            this, app::translatedCoreText(shown(cannotCreateText(m_documentPath, why.toStdString()))));
        return false;
    }
    QString why;
    // The first reason that applies is the one shown, so a damaged PDF is refused as a PDF. The
    // test for a read-only file asks the file system and comes last.
    if (m_kind == tools::DocumentKind::Image)
        why = tr(" is not a TIFF document, so it is not replaced by one.");
    else if (m_kind == tools::DocumentKind::Pdf)
        why = tr(" is a PDF document, so it is not replaced: the pages are written to a TIFF or PDF file.");
    else if (m_loadIncomplete)
        why = tr(" could not be read completely, so writing the pages read over it would lose the others.");
    else if (readOnly(m_documentPath)) why = tr(" is read-only, so it cannot be replaced.");
    if (why.isEmpty()) return true;
    const int answer = m_prompts.choose(
        this, tr("Save As"),
        tr("The document ") + inQuotes(m_documentPath) + why + tr(" Save the pages under a new name instead?"),
        {tr("Save As...")});
    if (answer == 0) savedCopy = saveCopy();
    return false;
}

// Compares the file as it is now with the identity taken at loading. Any answer other than the two
// buttons returns to the window with nothing written.
bool PlixWindow::mayReplaceChangedFile() {
    if (tools::identityOf(m_documentPath) == m_identity) return true;
    const int answer = m_prompts.choose(
        this, tr("Document Changed"),
        tr("The document %1 was changed or replaced by another program after plix read it. Overwrite it with the pages "
           "here, or keep the other version and leave without writing?")
            .arg(inQuotes(m_documentPath)),
        {tr("Overwrite"), tr("Keep the Other Version")});
    if (answer == 1) {
        // Set before leaving, so that closeEvent does not ask about discarding changes the user
        // has just given up.
        m_closing = true;
        m_prompts.terminate();
    }
    return answer == 0;
}

// Returns true only after the copy is written. A cancelled dialog, a refused overwrite and an
// error all return false, so that Exit and Apply does not leave with the pages unsaved.
bool PlixWindow::saveCopy() {
    bool pdf = false;
    const QString chosen = m_prompts.chooseSaveFile(this, editedName(m_documentPath), pdf);
    if (chosen.isEmpty()) return false;
    // The name written to can differ from the one chosen, so the checks below use this one.
    const std::string target = app::SaveTargetName(app::bytesFromName(chosen), pdf);
    const auto existing = tools::identityOf(target);
    // Compares the files' identities and not their names, since two paths can lead to one file.
    if (existing && existing == tools::identityOf(m_documentPath)) {
        const QString why = tr("It is the document being edited: Save As writes a new file.");
        m_prompts.showError(this, app::translatedCoreText(shown(cannotCreateText(target, why.toStdString()))));
        return false;
    }
    if (existing &&
        !m_prompts.confirm(this, tr("File Exists"), tr("%1 already exists, overwrite ?").arg(shown(target))))
        return false;
    try {
        if (pdf) tools::writePdfDocument(m_document, target, app::ReadGreyPages());
        else tools::writeTiffDocument(m_document, target);
    } catch (const std::exception& failure) {
        m_prompts.showError(this, app::translatedCoreText(shown(failure.what())));
        return false;
    }
    m_label1->setText(tr("Saved as %1").arg(shown(std::filesystem::path(target).filename().string())));
    return true;
}

void PlixWindow::SaveAsClick() {
    if (!m_busy) saveCopy();
}

// Reads all the chosen files first and inserts their pages with a single command, in the order of
// the files. A file that fails is reported and the others are still used.
void PlixWindow::insertFromFiles(bool after) {
    if (m_busy) return;
    const QStringList files = m_prompts.chooseOpenFiles(this);
    std::vector<tools::DocumentPage> pages;
    for (const QString& file : files) {
        const std::string path = app::bytesFromName(file);
        try {
            tools::DocumentRead read = tools::readDocument(
                path, [this](int, const tools::DocumentPage& page, const formats::TIEBitmap& pixels) {
                    m_previews.Add(page, pixels);
                    return true;
                });
            // Thrown to the handler below, so that an unsuitable file is reported in the same way
            // as one that cannot be read.
            if (read.kind == tools::DocumentKind::Other)
                throw Error(cannotOpenText(path, "It is neither a TIFF document nor an image plix reads."));
            if (!read.Complete())
                m_prompts.showError(this, tr("The document %1 is damaged: only %2 of its pages are inserted.")
                                              .arg(inQuotes(path))
                                              .arg(read.pages.size()));
            pages.insert(pages.end(), read.pages.begin(), read.pages.end());
        } catch (const std::exception& failure) {
            m_prompts.showError(this, app::translatedCoreText(shown(failure.what())));
        }
    }
    // Positions count from 0. With pages 1 and 4 selected, inserting after gives 5 and inserting
    // before gives 1; with nothing selected the pages go to the end or to the beginning.
    const std::vector<int>& selected = m_document.Selection().pages;
    const int at = after ? (selected.empty() ? m_document.Count() : selected.back() + 1)
                         : (selected.empty() ? 0 : selected.front());
    command([&] { tools::insertPages(m_document, std::move(pages), at); });
}

void PlixWindow::InsertBeforeClick() { insertFromFiles(false); }

void PlixWindow::InsertAfterClick() { insertFromFiles(true); }

// Asks only when there is something to lose. Both the discard button and closeEvent depend on the
// answer.
bool PlixWindow::mayDiscard() {
    if (!m_document.Modified()) return true;
    return m_prompts.confirm(
        this, tr("Confirm"),
        QString::fromStdString(tools::discardQuestion(m_document.ChangedPageCount(), pageWords())));
}

// Does not test the busy flag, because this button stays enabled during a loop. Setting m_closing
// makes letEventsThrough return false, which stops the loop, and keeps closeEvent from asking a
// second time.
void PlixWindow::BitBtn2Click() {
    if (!mayDiscard()) return;
    m_closing = true;
    m_prompts.terminate();
}

}  // namespace pagimo::plix
