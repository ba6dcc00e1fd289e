// The main window's commands: one action each, shown by its menu entry and by its tool
// button, so that both run one handler, share one key and are enabled together. An action
// is named like its menu entry; a command that only has a button gets a name of that form.
#include "app/ui/main_window.h"

#include <QAction>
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
    {"OpenImage1", "Open Image", "Open", "document-open", "Open document", &TForm1::SpeedButton4Click,
     QKeySequence::Open},
    {"ScanNewDocument1", "Scan New Document", "Scan", "scanner", "Scan new document", &TForm1::SpeedButton3Click},
    {"SaveScannedDocument1", "Save Scanned Document", "Save Scan", "document-save-as",
     "Save scanned document as Tif or PDF", &TForm1::SpeedButton5Click, {}, Qt::CTRL | Qt::Key_S},
    {"SaveSearchablePDF1", "Save Searchable PDF...", "Searchable", "edit-find",
     "Save Searchable PDF: every page recognised, its text searchable under the image",
     &TForm1::SpeedButton31Click},
    {"SaveText1", "Save Text", "Save Text", "document-save", "Save OCR text", &TForm1::SpeedButton10Click,
     {}, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    {"Exit1", "Exit", nullptr, nullptr, nullptr, &TForm1::Exit1Click, {}, Qt::CTRL | Qt::Key_Q},
    {"ImagingTools1", "Open Imaging Tools", "Plix. Tools", "applications-graphics", nullptr,
     &TForm1::SpeedButton11Click},
    {"ExportText1", "Export text to your default word processor", "Export Text", "x-office-document", nullptr,
     &TForm1::SpeedButton8Click},
    // OCR menu and the OCR buttons.
    {"StartOcrProcess1", "Start Ocr Process", "OCR Page", "insert-text", "OCR the whole page",
     &TForm1::SpeedButton6Click},
    {"OcrSelection1", "OCR the selected area", "OCR Sel.", "edit-select-all", nullptr, &TForm1::SpeedButton27Click},
    {"ClearTextWindow1", "Clear Text Window", nullptr, "edit-clear-all", "Clear text window",
     &TForm1::SpeedButton7Click},
    {"StraightenPages1", "Straighten Pages Before OCR", nullptr, nullptr, nullptr, &TForm1::StraightenPages1Click},
    {"StraightenedPdfPages1", "Keep Pages Straightened in Searchable PDF", nullptr, nullptr, nullptr,
     &TForm1::StraightenedPdfPages1Click},
    {"DetectOrientation1", "Detect Page Orientation", nullptr, nullptr, nullptr, &TForm1::DetectOrientation1Click},
    {"CleanupImage1", "Cleanup Image", nullptr, "edit-clear", nullptr, &TForm1::SpeedButton20Click},
    // Settings and Help menus.
    {"ScanSettings1", "Scan Settings", nullptr, nullptr, nullptr, &TForm1::ScanSettings1Click},
    {"OpenHelpPDF1", "Open Help (PDF)", "Help", "help-browser", "Open Help File (PDF Document)",
     &TForm1::SpeedButton9Click, {}, Qt::Key_F1},
    {"About2", "About Pagimo", nullptr, nullptr, nullptr, &TForm1::About2Click},
    // View menu, the page arrows and the view tools.
    {"PreviousPage1", "Previous Page", nullptr, "go-previous", nullptr, &TForm1::SpeedButton2Click,
     {}, Qt::Key_PageUp},
    {"NextPage1", "Next Page", nullptr, "go-next", nullptr, &TForm1::SpeedButton1Click, {}, Qt::Key_PageDown},
    {"FirstPage1", "First Page", nullptr, nullptr, nullptr, &TForm1::FirstPage1Click, {}, Qt::Key_Home},
    {"LastPage1", "Last Page", nullptr, nullptr, nullptr, &TForm1::LastPage1Click, {}, Qt::Key_End},
    {"ZoomIn1", "Zoom In", nullptr, "zoom-in", nullptr, &TForm1::SpeedButton17Click,
     QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Equal},
    {"ZoomOut1", "Zoom Out", nullptr, "zoom-out", nullptr, &TForm1::SpeedButton18Click, QKeySequence::ZoomOut},
    {"FitImage1", "Fit Image", nullptr, "zoom-fit-best", nullptr, &TForm1::SpeedButton13Click,
     {}, Qt::CTRL | Qt::Key_0},
    {"FitWidth1", "Fit Width", nullptr, "zoom-original", nullptr, &TForm1::SpeedButton14Click},
    {"RotateRight1", "Rotate Right", nullptr, "object-rotate-right", nullptr, &TForm1::SpeedButton16Click,
     {}, Qt::CTRL | Qt::Key_R},
    {"RotateLeft1", "Rotate Left", nullptr, "object-rotate-left", nullptr, &TForm1::SpeedButton15Click,
     {}, Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    // The text pane: its tool column and its own menu.
    {"FontLarger1", "Font size +", nullptr, "list-add", nullptr, &TForm1::SpeedButton28Click},
    {"FontSmaller1", "Font size -", nullptr, "list-remove", nullptr, &TForm1::SpeedButton29Click},
    {"CopyAllText1", "Copy all text to the clipboard", nullptr, "edit-copy-all", nullptr,
     &TForm1::SpeedButton23Click},
    {"Copy1", "Copy", nullptr, "edit-copy", "Copy selected text to the clipboard", &TForm1::SpeedButton25Click},
    {"Paste1", "Paste", nullptr, "edit-paste", "Paste text", &TForm1::SpeedButton24Click},
    {"ClearClipboard1", "Clear Clipboard", nullptr, "edit-delete", nullptr, &TForm1::SpeedButton30Click},
    {"ClearAllText1", "Clear All Text", nullptr, nullptr, nullptr, &TForm1::ClearAllText1Click},
};

}  // namespace

void TForm1::buildCommands() {
    for (const Command& command : kCommands) {
        auto* action = named(new QAction(command.text, this), command.name);
        QList<QKeySequence> keys;
        if (command.standardKey != QKeySequence::UnknownKey) keys << QKeySequence(command.standardKey);
        if (command.key.key() != Qt::Key_unknown) keys << QKeySequence(command.key);
        action->setShortcuts(keys);
        if (command.icon != nullptr) {
            action->setIcon(themedIcon(command.icon));
            // The menus show captions only, as they always have.
            action->setIconVisibleInMenu(false);
        }
        if (command.caption != nullptr) action->setIconText(command.caption);
        if (command.hint != nullptr) action->setToolTip(command.hint);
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
