// The source manager's selection dialog: a list of the sources with OK and Cancel.
// Shown only inside a program that runs a Qt application.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

// Runs a modal dialog over the caller's UTF-8 names and reduces the outcome to one number: the
// chosen row, which equals the index into names, -1 when the user backs out, or -2 when no dialog
// can be built.
extern "C" __attribute__((visibility("default"))) int PagimoTwainSelect(const char* const* names, int count,
                                                                        int current, void* parent) {
    (void)parent;
    // The cast also turns down a plain QCoreApplication, under which creating a widget would abort
    // the host.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return -2;
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("SelectSource");
    dialog.setWindowTitle("Select Source");
    auto* list = new QListWidget(&dialog);
    list->setObjectName("Sources");
    for (int i = 0; i < count; ++i) list->addItem(QString::fromUtf8(names[i]));
    if (current >= 0 && current < count) list->setCurrentRow(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // OK can be pressed while no row is current, as with an empty list; that counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return -1;
    return list->currentRow();
}
