/*
 * Fills a table of replaceable functions with real Qt dialogs, so a caller holding the table needs
 * no dialog code of its own. The message boxes and file dialogs block until the user answers, then
 * reduce the answer to a bool, an index or file names. Captions and filters are translated at the
 * moment of each call, so they follow the translator installed by then.
 */
#include "tools/ui/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace pagimo::plix {

namespace {

// A message box without an icon; returns the button pressed.
QMessageBox::StandardButton plainBox(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, parent);
    // The cast holds because only standard buttons are added to this box; exec() runs a nested
    // event loop, so timers and other events can still fire meanwhile.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// QT_TRANSLATE_NOOP only marks the string for extraction; text() does the lookup, and its context
// must match the one given here.
constexpr const char* kTiffFilter = QT_TRANSLATE_NOOP("pagimo::plix::Prompts", "TIFF document (*.tif *.tiff)");
constexpr const char* kPdfFilter = QT_TRANSLATE_NOOP("pagimo::plix::Prompts", "PDF document (*.pdf)");
// The formats the main window opens, for pages to insert.
constexpr const char* kOpenFilter = QT_TRANSLATE_NOOP(
    "pagimo::plix::Prompts",
    "Supported Files (*.tif *.tiff *.fax *.g3n *.g3f *.xif *.jpg *.jpeg *.jpe *.pcx *.bmp *.dib *.rle *.ico *.cur "
    "*.png *.tga *.targa *.vda *.icb *.vst *.pix *.pxm *.ppm *.pgm *.pbm *.wbmp *.j2k *.jpc *.j2c);;All Files (*)");

QString text(const char* source) { return QCoreApplication::translate("pagimo::plix::Prompts", source); }

}  // namespace

Prompts Prompts::system() {
    Prompts prompts;
    prompts.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        // Closing the box counts as Cancel, so it yields false.
        return plainBox(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    prompts.choose = [](QWidget* parent, const QString& title, const QString& text,
                        const QStringList& answers) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        std::vector<QPushButton*> buttons;
        for (const QString& answer : answers) buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
        box.addButton(QMessageBox::Cancel);
        box.exec();
        // Cancel is not in `buttons`, so pressing it or closing the box gives -1. With three
        // answers, pressing the second gives 1, wherever the platform's layout places that button.
        const auto found = std::find(buttons.begin(), buttons.end(), box.clickedButton());
        return found == buttons.end() ? -1 : static_cast<int>(found - buttons.begin());
    };
    prompts.showMessage = [](QWidget* parent, const QString& text) {
        plainBox(parent, QApplication::applicationName(), text, QMessageBox::Ok);
    };
    prompts.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    };
    prompts.chooseSaveFile = [](QWidget* parent, const QString& suggested, bool& pdf) {
        // `filter` preselects TIFF and comes back as the filter the user left selected.
        QString filter = text(kTiffFilter);
        // The window asks about a file that exists once the name has its extension.
        const QString name = QFileDialog::getSaveFileName(
            parent, QCoreApplication::translate("pagimo::plix::Prompts", "Save As"), suggested,
            text(kTiffFilter) + ";;" + text(kPdfFilter), &filter, QFileDialog::DontConfirmOverwrite);
        // The kind follows the selected filter, not the typed extension: "a.tif" under the PDF
        // filter sets `pdf` to true. The comparison needs the same translated text that was passed
        // to the dialog.
        pdf = filter == text(kPdfFilter);
        return name;
    };
    prompts.chooseOpenFiles = [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(
            parent, QCoreApplication::translate("pagimo::plix::Prompts", "Insert Pages"), QString(),
            text(kOpenFilter));
    };
    prompts.terminate = [] { QCoreApplication::quit(); };
    return prompts;
}

}  // namespace pagimo::plix
