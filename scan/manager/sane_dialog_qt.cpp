// A SANE source's own dialog: mode, resolution, document source and scan area, with
// Scan and Cancel. Shown only inside a program that runs a Qt application.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

#include "scan/manager/sane_dialog.h"

namespace {

// Fills the box in the order of texts, so its current index is also the caller's index into that
// array. An out-of-range current, say 5 of 3 entries, falls back to 0; with no entries the index
// stays -1.
QComboBox* choices(QDialog* parent, const char* name, const char* const* texts, int count, int current) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int i = 0; i < count; ++i) box->addItem(QString::fromUtf8(texts[i]));
    box->setCurrentIndex(current >= 0 && current < count ? current : 0);
    return box;
}

QDoubleSpinBox* millimetres(QDialog* parent, const char* name, double value, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The range goes in before the value, because a spin box clamps a value to its range and
    // starts with a maximum of 99.99: 210 would be cut. One decimal also means that values come
    // back in steps of 0.1 mm.
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSuffix(" mm");
    box->setValue(value);
    return box;
}

}  // namespace

// Builds the form from d, runs it modally and writes the choices back into d just before returning
// 1; on Cancel or without a dialog d is untouched. The widgets are children of the dialog on the
// stack and go with it on return.
extern "C" __attribute__((visibility("default"))) int PagimoSaneDialog(PagimoSaneDialogData* d) {
    // Widgets need a QApplication; a plain QCoreApplication or none at all fails the cast.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return -2;
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("SaneSource");
    dialog.setWindowTitle(QString::fromUtf8(d->device));
    auto* form = new QFormLayout(&dialog);
    auto* mode = choices(&dialog, "Mode", d->modes, d->modeCount, d->mode);
    form->addRow("Mode", mode);
    auto* resolution = new QComboBox(&dialog);
    resolution->setObjectName("Resolution");
    for (int i = 0; i < d->resolutionCount; ++i) {
        resolution->addItem(QString::number(d->resolutions[i]) + " dpi", d->resolutions[i]);
        if (d->resolutions[i] == d->resolution) resolution->setCurrentIndex(i);
    }
    form->addRow("Resolution", resolution);
    QComboBox* source = nullptr;
    if (d->sourceCount > 0) {
        source = choices(&dialog, "Source", d->sources, d->sourceCount, d->source);
        form->addRow("Source", source);
    }
    // These stay null without a scan area; left stands for all four when the values are read back.
    QDoubleSpinBox *left = nullptr, *top = nullptr, *right = nullptr, *bottom = nullptr;
    if (d->maxWidth > 0 && d->maxHeight > 0) {
        left = millimetres(&dialog, "Left", d->left, d->maxWidth);
        top = millimetres(&dialog, "Top", d->top, d->maxHeight);
        right = millimetres(&dialog, "Right", d->right, d->maxWidth);
        bottom = millimetres(&dialog, "Bottom", d->bottom, d->maxHeight);
        form->addRow("Left", left);
        form->addRow("Top", top);
        form->addRow("Right", right);
        form->addRow("Bottom", bottom);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* scan = buttons->addButton("Scan", QDialogButtonBox::AcceptRole);
    scan->setObjectName("Scan");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("Cancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Wide enough for the device's name in the title bar beside the frame's buttons.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
    if (dialog.exec() != QDialog::Accepted) return 0;
    d->mode = mode->currentIndex();
    // With no resolutions offered the index is -1 and the value passed in stays.
    if (resolution->currentIndex() >= 0) d->resolution = resolution->currentData().toInt();
    if (source != nullptr) d->source = source->currentIndex();
    if (left != nullptr) {
        d->left = left->value();
        d->top = top->value();
        d->right = right->value();
        d->bottom = bottom->value();
    }
    return 1;
}
