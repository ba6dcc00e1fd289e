// The main window's commands: one action each, shown by its menu entry and by its tool
// button, so that both run one handler, share one key and are enabled together. An action
// is named like its menu entry; a command that only has a button gets a name of that form.
#include "app/ui/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>

#include "app/ui/icons.h"
#include "app/widgets/ui_helpers.h"

namespace pagimo::app {
namespace {

struct Command {
    const char* name;
    const char* text;     // the menu entry's caption (a button-only command: its hint)
    const char* caption;  // the big button's caption under its picture; nullptr: none
    const char* icon;     // the button's picture; nullptr: a menu entry without a button
    const char* hint;     // the button's tooltip; nullptr: the text
    void (TForm1::*slot)();
    // Its keys: a key of the platform's standard set, a key of its own, or both. (Plain
    // values: a QKeySequence cannot be made before the application is.)
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    QKeyCombination key = Qt::Key_unknown;
};

const Command kCommands[] = {
    // File menu and the upper row of the tool bar.
    {"OpenImage1", QT_TR_NOOP("&Open Image"), QT_TR_NOOP("Open"), "document-open", QT_TR_NOOP("Open document"),
     &TForm1::SpeedButton4Click, QKeySequence::Open},
    {"ScanNewDocument1", QT_TR_NOOP("&Scan New Document"), QT_TR_NOOP("Scan"), "scanner",
     QT_TR_NOOP("Scan new document"), &TForm1::SpeedButton3Click},
    {"SaveScannedDocument1",
     QT_TR_NOOP("Save Scanned &Document"),
     QT_TR_NOOP("Save Scan"),
     "document-save-as",
     QT_TR_NOOP("Save scanned document as Tif or PDF"),
     &TForm1::SpeedButton5Click,
     {},
     Qt::CTRL | Qt::Key_S},
    {"SaveSearchablePDF1", QT_TR_NOOP("Save Searchable &PDF..."), QT_TR_NOOP("Searchable"), "edit-find",
     QT_TR_NOOP("Save Searchable PDF: every page recognised, its text searchable under the image"),
     &TForm1::SpeedButton31Click},
    {"SaveText1",
     QT_TR_NOOP("Save &Text"),
     QT_TR_NOOP("Save Text"),
     "document-save",
     QT_TR_NOOP("Save OCR text"),
     &TForm1::SpeedButton10Click,
     {},
     Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    {"Exit1", QT_TR_NOOP("E&xit"), nullptr, nullptr, nullptr, &TForm1::Exit1Click, {}, Qt::CTRL | Qt::Key_Q},
    {"ImagingTools1", QT_TR_NOOP("Open Imaging Tools"), QT_TR_NOOP("Plix. Tools"), "applications-graphics",
     nullptr, &TForm1::SpeedButton11Click},
    {"ExportText1", QT_TR_NOOP("Export text to your default word processor"), QT_TR_NOOP("Export Text"),
     "x-office-document", nullptr, &TForm1::SpeedButton8Click},
    // OCR menu and the OCR buttons.
    {"StartOcrProcess1", QT_TR_NOOP("Start &Ocr Process"), QT_TR_NOOP("OCR Page"), "insert-text",
     QT_TR_NOOP("OCR the whole page"), &TForm1::SpeedButton6Click},
    {"OcrSelection1", QT_TR_NOOP("OCR the selected area"), QT_TR_NOOP("OCR Sel."), "edit-select-all", nullptr,
     &TForm1::SpeedButton27Click},
    {"ClearTextWindow1", QT_TR_NOOP("&Clear Text Window"), nullptr, "edit-clear-all",
     QT_TR_NOOP("Clear text window"), &TForm1::SpeedButton7Click},
    {"StraightenPages1", QT_TR_NOOP("&Straighten Pages Before OCR"), nullptr, nullptr, nullptr,
     &TForm1::StraightenPages1Click},
    {"StraightenedPdfPages1", QT_TR_NOOP("&Keep Pages Straightened in Searchable PDF"), nullptr, nullptr,
     nullptr, &TForm1::StraightenedPdfPages1Click},
    {"DetectOrientation1", QT_TR_NOOP("&Detect Page Orientation"), nullptr, nullptr, nullptr,
     &TForm1::DetectOrientation1Click},
    {"CleanupImage1", QT_TR_NOOP("Cleanup Image"), nullptr, "edit-clear", nullptr, &TForm1::SpeedButton20Click},
    // Settings and Help menus.
    {"ScanSettings1", QT_TR_NOOP("&Scan Settings"), nullptr, nullptr, nullptr, &TForm1::ScanSettings1Click},
    {"OpenHelpPDF1",
     QT_TR_NOOP("Open &Help (PDF)"),
     QT_TR_NOOP("Help"),
     "help-browser",
     QT_TR_NOOP("Open Help File (PDF Document)"),
     &TForm1::SpeedButton9Click,
     {},
     Qt::Key_F1},
    {"About2", QT_TR_NOOP("&About Pagimo"), nullptr, nullptr, nullptr, &TForm1::About2Click},
    // View menu, the page arrows and the view tools.
    {"PreviousPage1",
     QT_TR_NOOP("&Previous Page"),
     nullptr,
     "go-previous",
     nullptr,
     &TForm1::SpeedButton2Click,
     {},
     Qt::Key_PageUp},
    {"NextPage1",
     QT_TR_NOOP("&Next Page"),
     nullptr,
     "go-next",
     nullptr,
     &TForm1::SpeedButton1Click,
     {},
     Qt::Key_PageDown},
    {"FirstPage1",
     QT_TR_NOOP("&First Page"),
     nullptr,
     nullptr,
     nullptr,
     &TForm1::FirstPage1Click,
     {},
     Qt::Key_Home},
    {"LastPage1", QT_TR_NOOP("&Last Page"), nullptr, nullptr, nullptr, &TForm1::LastPage1Click, {}, Qt::Key_End},
    {"ZoomIn1", QT_TR_NOOP("Zoom &In"), nullptr, "zoom-in", nullptr, &TForm1::SpeedButton17Click,
     QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Equal},
    {"ZoomOut1", QT_TR_NOOP("Zoom &Out"), nullptr, "zoom-out", nullptr, &TForm1::SpeedButton18Click,
     QKeySequence::ZoomOut},
    {"FitImage1",
     QT_TR_NOOP("Fit Ima&ge"),
     nullptr,
     "zoom-fit-best",
     nullptr,
     &TForm1::SpeedButton13Click,
     {},
     Qt::CTRL | Qt::Key_0},
    {"FitWidth1", QT_TR_NOOP("Fit &Width"), nullptr, "zoom-original", nullptr, &TForm1::SpeedButton14Click},
    {"RotateRight1",
     QT_TR_NOOP("Rotate &Right"),
     nullptr,
     "object-rotate-right",
     nullptr,
     &TForm1::SpeedButton16Click,
     {},
     Qt::CTRL | Qt::Key_R},
    {"RotateLeft1",
     QT_TR_NOOP("Rotate Lef&t"),
     nullptr,
     "object-rotate-left",
     nullptr,
     &TForm1::SpeedButton15Click,
     {},
     Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    // The text pane: its tool column and its own menu.
    {"FontLarger1", QT_TR_NOOP("Font size +"), nullptr, "list-add", nullptr, &TForm1::SpeedButton28Click},
    {"FontSmaller1", QT_TR_NOOP("Font size -"), nullptr, "list-remove", nullptr, &TForm1::SpeedButton29Click},
    {"CopyAllText1", QT_TR_NOOP("Copy all text to the clipboard"), nullptr, "edit-copy-all", nullptr,
     &TForm1::SpeedButton23Click},
    {"Copy1", QT_TR_NOOP("&Copy"), nullptr, "edit-copy", QT_TR_NOOP("Copy selected text to the clipboard"),
     &TForm1::SpeedButton25Click},
    {"Paste1", QT_TR_NOOP("&Paste"), nullptr, "edit-paste", QT_TR_NOOP("Paste text"),
     &TForm1::SpeedButton24Click},
    {"ClearClipboard1", QT_TR_NOOP("Clear Clipboard"), nullptr, "edit-delete", nullptr,
     &TForm1::SpeedButton30Click},
    {"ClearAllText1", QT_TR_NOOP("Clear &All Text"), nullptr, nullptr, nullptr, &TForm1::ClearAllText1Click},
};

// The table's texts in the user's language (QT_TR_NOOP above gives them this context).
QString translated(const char* text) { return QCoreApplication::translate("pagimo::app", text); }

}  // namespace

void TForm1::buildCommands() {
    for (const Command& command : kCommands) {
        auto* action = named(new QAction(translated(command.text), this), command.name);
        QList<QKeySequence> keys;
        if (command.standardKey != QKeySequence::UnknownKey) keys << QKeySequence(command.standardKey);
        if (command.key.key() != Qt::Key_unknown) keys << QKeySequence(command.key);
        action->setShortcuts(keys);
        if (command.icon != nullptr) {
            action->setIcon(themedIcon(command.icon));
            // The menus show captions only, as they always have.
            action->setIconVisibleInMenu(false);
        }
        if (command.caption != nullptr) action->setIconText(translated(command.caption));
        if (command.hint != nullptr) action->setToolTip(translated(command.hint));
        connect(action, &QAction::triggered, this, command.slot);
    }
}

QAction* TForm1::command(const char* name) const { return requireChild<QAction>(this, name); }

// The button shows its command: picture, caption, hint and enabled state come from the
// action, and a click triggers it.
QToolButton* TForm1::toolButton(QWidget* parent, const char* name, const char* commandName) {
    auto* button = named(new QToolButton(parent), name);
    button->setDefaultAction(command(commandName));
    button->setAutoRaise(true);
    return button;
}

}  // namespace pagimo::app
