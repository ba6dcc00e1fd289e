// What the windows ask of the desktop: file dialogs, message boxes, opening documents and
// starting programs. Every entry is a replaceable function, so tests drive the windows
// without real dialogs or launched programs.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pagimo::app {

// One file dialog's settings and, after it was accepted, the user's choice.
struct FileRequest {
    bool save = false;              // a save dialog (else an open dialog)
    QString title;                  // empty: the system's default title
    QString filter;                 // "Name|*.a;*.b|Other|*.c" lines
    int filterIndex = 1;            // 1-based selected filter line, updated on accept
    QString fileName;               // initial and chosen name, kept between uses
    QString folder;                 // initial folder
    QString defaultSuffix;          // added by the dialog when the name has none
    bool confirmOverwrite = false;  // the dialog itself asks before replacing a file
};

struct Shell {
    // Shows the dialog; false on cancel. On accept request.fileName and filterIndex hold
    // the choice.
    std::function<bool(QWidget* parent, FileRequest& request)> fileDialog;
    // Question with buttons Yes and No and no icon; true for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askYesNo;
    // Question with buttons OK and Cancel and no icon; true for OK.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askOkCancel;
    // Question with two buttons of the given captions; true for accept.
    std::function<bool(QWidget* parent, const QString& title, const QString& text, const QString& accept,
                       const QString& reject)>
        askChoice;
    // The error box for a failure that ended a command.
    std::function<void(QWidget* parent, const QString& text)> showError;
    // A message box with an OK button, the warning icon and the given caption.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> showWarning;
    // A plain message box.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // The desktop's default action on a document or web address; false when refused.
    std::function<bool(const QUrl& url)> openUrl;
    // Starts program (a full path) with args (no shell) without waiting; false when it
    // cannot start. Both are the system's bytes, handed over unchanged.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> startDetached;

    // The real desktop: QFileDialog, QMessageBox, QDesktopServices, and a detached
    // child process.
    static Shell system();
};

// Converts a "Name|*.a;*.b|Other|*.c" filter into QFileDialog's filter lines.
QStringList qtFilterLines(const QString& filter);

}  // namespace pagimo::app
