// What the page tools window asks of the desktop: its message boxes and ending the
// program. Each entry is a replaceable function, so tests drive the window without real
// message boxes and without ending the test program.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace pagimo::plix {

struct Prompts {
    // A question with the buttons OK and Cancel; true for OK.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    // A plain message box.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // The error box for a failure that ended a command.
    std::function<void(QWidget* parent, const QString& text)> showError;
    // A file to write the pages to, TIFF or PDF, chosen in a save dialog that starts at
    // `suggested`; empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& suggested)> chooseSaveName;
    // Ends the program once control returns to the event loop.
    std::function<void()> terminate;

    // Real message boxes; terminate quits the application.
    static Prompts system();
};

}  // namespace pagimo::plix
