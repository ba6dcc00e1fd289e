/*
 * Fills a Shell with the real desktop's behaviour: Qt file dialogs and message boxes, opening
 * URLs, and starting detached programs. Shell::system assigns each function object, so callers
 * such as the scan window ask through the Shell they are given and never build a dialog here
 * themselves. The file dialog works on a FileRequest that carries the settings in and the user's
 * choice back out. The dialogs run modally, so a call returns only once the user has answered.
 */
#include "app/ui/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "platform/process_runner.h"

namespace pagimo::app {
namespace {

// Room for a long name beside its size, type and date, within the screen; the size,
// type and date columns take the width of what they show once the folder is read, the
// name the rest. (A desktop's own dialog, where the platform offers one, keeps its own
// size.)
void makeRoomForColumns(QFileDialog& dialog, QWidget* parent) {
    // The size follows the dialog's font: with characters averaging 8 pixels the wish is 1200
    // pixels wide, and a 1000 pixel wide screen cuts that to 900.
    const QFontMetrics metrics(dialog.font());
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room(metrics.averageCharWidth() * 150, metrics.height() * 34);
    dialog.resize(room.boundedTo(screen->availableSize() * 0.9));
    auto* view = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) return;
    // Runs again for each folder the model finishes loading. With the view as context object the
    // connection ends with it, so the captured pointer is not used after the view is gone.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
        int others = 0;
        for (int column = 1; column < view->header()->count(); ++column) {
            view->resizeColumnToContents(column);
            others += view->columnWidth(column);
        }
        // The name has the rest.
        view->setColumnWidth(0, std::max(view->columnWidth(0), view->viewport()->width() - others));
    });
}

// Returns false on cancel and leaves the request untouched; fileName and filterIndex are written
// only after an accepted choice.
bool runFileDialog(QWidget* parent, FileRequest& request) {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Neither dialog insists on an existing file: a typed name is handed on as it is.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const QStringList lines = qtFilterLines(request.filter);
    dialog.setNameFilters(lines);
    // filterIndex counts from 1; a value outside the list, such as 0, leaves the dialog's own
    // initial filter.
    if (request.filterIndex >= 1 && request.filterIndex <= lines.size())
        dialog.selectNameFilter(lines.at(request.filterIndex - 1));
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    makeRoomForColumns(dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.fileName = dialog.selectedFiles().constFirst();
    // Back to counting from 1: the second line gives 2, and a filter not found gives -1 + 1 = 0.
    request.filterIndex = static_cast<int>(lines.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool askQuestion(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

bool askOkOrCancel(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

bool askBetween(QWidget* parent, const QString& title, const QString& text, const QString& accept,
                const QString& reject) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QAbstractButton* accepted = box.addButton(accept, QMessageBox::AcceptRole);
    // Escape and the close box count as the reject button, so they return false.
    box.setEscapeButton(box.addButton(reject, QMessageBox::RejectRole));
    box.setDefaultButton(static_cast<QPushButton*>(accepted));
    box.exec();
    // With custom buttons the result of exec() is not a standard button code, so the clicked
    // button itself is compared.
    return box.clickedButton() == accepted;
}

}  // namespace

// Turns label and pattern pairs into Qt's form: "TIFF|*.tif;*.tiff" becomes "TIFF (*.tif *.tiff)".
// A label without a pattern after it is dropped, so an empty filter gives no lines.
QStringList qtFilterLines(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList lines;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(';', ' ');
        lines << parts.at(i) + " (" + patterns + ")";
    }
    return lines;
}

Shell Shell::system() {
    Shell shell;
    shell.fileDialog = runFileDialog;
    shell.askYesNo = askQuestion;
    shell.askOkCancel = askOkOrCancel;
    shell.askChoice = askBetween;
    shell.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QString(), text);
    };
    shell.showWarning = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    };
    // A plain message: no icon, the application's title as caption, one OK button.
    shell.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
        box.exec();
    };
    shell.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    shell.startDetached = [](const std::string& program, const std::vector<std::string>& args) {
        // The program is also the first entry of argv, followed by the arguments.
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        return platform::startDetached(program, argv) == 0;
    };
    return shell;
}

}  // namespace pagimo::app
