// What the page tools window asks of the desktop: its message boxes, its file dialogs and
// ending the program. Each entry is a replaceable function, so tests drive the window
// without real dialogs and without ending the test program.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace pagimo::plix {

struct Prompts {
    // A question with the buttons OK and Cancel; true for OK.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    // A question with an answer per button, in the order given; the index of the answer
    // chosen, -1 when the box was closed without one.
    std::function<int(QWidget* parent, const QString& title, const QString& text, const QStringList& answers)>
        choose;
    // A plain message box.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // The error box for a failure that ended a command.
    std::function<void(QWidget* parent, const QString& text)> showError;
    // The name to save a copy of the document under, offering TIFF and PDF, starting at
    // `suggested`; `pdf` tells the kind chosen. Empty when cancelled.
    std::function<QString(QWidget* parent, const QString& suggested, bool& pdf)> chooseSaveFile;
    // Documents and images whose pages to insert; empty when cancelled.
    std::function<QStringList(QWidget* parent)> chooseOpenFiles;
    // Ends the program once control returns to the event loop.
    std::function<void()> terminate;

    // Real message boxes and file dialogs; terminate quits the application.
    static Prompts system();
};

}  // namespace pagimo::plix
