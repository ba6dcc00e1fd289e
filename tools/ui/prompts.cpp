#include "tools/ui/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace pagimo::plix {

namespace {

// A message box without an icon; returns the button pressed.
QMessageBox::StandardButton plainBox(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

Prompts Prompts::system() {
    Prompts prompts;
    prompts.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        return plainBox(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    prompts.showMessage = [](QWidget* parent, const QString& text) {
        plainBox(parent, QApplication::applicationName(), text, QMessageBox::Ok);
    };
    prompts.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    };
    prompts.chooseSaveName = [](QWidget* parent, const QString& suggested) {
        const QString tiff = "Tiff Image (*.tif)";
        QString chosen = tiff;
        QString name = QFileDialog::getSaveFileName(parent, "Save the Pages As", suggested,
                                                    tiff + ";;Adobe PDF (*.pdf)", &chosen);
        // A name typed without an extension takes the chosen kind's.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += chosen == tiff ? ".tif" : ".pdf";
        return name;
    };
    prompts.terminate = [] { QCoreApplication::quit(); };
    return prompts;
}

}  // namespace pagimo::plix
