// The page tools window: every page of one TIFF document in a thumbnail strip, commands
// to turn, straighten, clean, delete, move, insert, copy and interleave pages and to
// remove blank pages, each one step that Undo takes back, a large preview of the page
// selected, and the ways out: write the document back, save a copy under a new name, or
// discard the changes. The document itself lives in tools::PageDocument; the window
// shows it and passes the user's commands to it.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/image_mview.h"
#include "tools/core/document_reader.h"
#include "tools/core/file_identity.h"
#include "tools/core/page_document.h"
#include "tools/core/page_words.h"
#include "tools/ui/page_previews.h"
#include "tools/ui/prompts.h"

class QAction;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;

namespace pagimo::app {
class TImageEnView;
}

namespace pagimo::plix {

class BlankReviewWindow;

// The window's object name is "Form1".
class PlixWindow : public QWidget {
    Q_OBJECT
public:
    // `firstArgument` is the program's first command-line argument (empty when none); the
    // document is loaded on Timer1's first tick.
    PlixWindow(std::string firstArgument, Prompts prompts, QWidget* parent = nullptr);
    ~PlixWindow() override;

    // The phrases pages are named in, in the user's language.
    static tools::PageWords pageWords();

    // The area below the window's menus that holds the page tools' controls.
    QWidget* ClientArea() const { return m_client; }
    app::TImageEnMView* Mview() const { return m_mview; }
    app::TImageEnView* Preview() const { return m_preview; }
    tools::PageDocument& Document() { return m_document; }
    const std::string& DocumentPath() const { return m_documentPath; }
    int Threshold() const { return m_threshold; }
    // Whether a page loop (turning or straightening all pages, removing blank pages) is running.
    bool Busy() const { return m_busy; }
    // The blank-page review while it is open, else null.
    BlankReviewWindow* Review() const { return m_review; }

    // Ink coverage of the current page (page 0 when none is selected); the document must
    // hold a page.
    int get_coverage();
    // Shows the coverage of the current page beside the threshold it is judged at.
    void ReadCoverage();

    // For tests: called each time a page loop has let pending events through.
    void setOnEventsLetThrough(std::function<void()> hook) { m_onEventsLetThrough = std::move(hook); }

public slots:
    void FormCreate();
    void FormResize();
    void Timer1Timer();
    void MviewImageSelect(int index);
    void Button3Click();
    void Button1Click();
    void Button6Click();
    void RotateRightClick();
    void Button10Click();
    void Button11Click();
    void Button8Click();
    void ReviewBlankClick();
    void Button5Click();
    void Button2Click();
    void Button9Click();
    void UndoClick();
    void RedoClick();
    void SelectAllClick();
    void InsertBeforeClick();
    void InsertAfterClick();
    void DuplicateClick();
    void InterleaveClick();
    void SaveAsClick();
    void ShowPreviewClick(bool shown);
    void BitBtn1Click();
    void BitBtn2Click();
    void Label1DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Blocks every command but "Exit and Discard Changes" while a page loop runs.
    class LoopScope;

    // Building the window (plix_window.cpp).
    QPushButton* button(const char* name, const QString& caption, QSize size, void (PlixWindow::*slot)());
    QLabel* label(const char* name, const QString& caption);
    QWidget* toolBar();
    QWidget* straightenMenu();
    QLayout* bottomRow();
    QWidget* stripAndPreview();
    QMenuBar* menus();
    void setCommandsEnabled(bool enabled);

    // Showing the document (plix_window.cpp).
    // The strip, the labels, the preview and the commands after the document changed.
    void showDocument();
    void showSelection();
    void showPreview();
    void updateCommands();
    void imagesMoved(const QList<int>& pages, int before);

    // The page commands (plix_commands.cpp).
    // Runs a command on the document; a failure is shown, and the document shown again.
    void command(const std::function<void()>& run);
    void turnSelected(int quarterTurns);
    void startProgress(int count);
    // The loops' step before page `page`: `status` in Label1, progress, pending events.
    // False when the loop must stop because the window is closing.
    bool letEventsThrough(int page, const QString& status);
    void insertFromFiles(bool after);
    void removeReviewed();

    // The document and its file (plix_document.cpp).
    void loadDocument();
    void tellWhatWasRead(const tools::DocumentRead& read);
    // Whether the document may be written back over its file; otherwise says why and
    // offers Save As (true once a copy was saved, which ends the program).
    bool mayWriteBack(bool& savedCopy);
    // Asks what to do when another program changed the file; false to leave it.
    bool mayReplaceChangedFile();
    // Saves a copy under a name the user chooses; true when one was written.
    bool saveCopy();
    // Asks before changes are thrown away; true to go on.
    bool mayDiscard();

    std::string m_firstArgument;
    Prompts m_prompts;
    std::string m_documentPath;
    int m_threshold = 0;
    tools::PageDocument m_document;
    PagePreviews m_previews;
    tools::DocumentKind m_kind = tools::DocumentKind::Other;
    // The document on disk was not read completely: writing the pages back would lose
    // the ones not read.
    bool m_loadIncomplete = false;
    std::optional<tools::FileIdentity> m_identity;  // of the file as read
    QWidget* m_client = nullptr;
    QMenuBar* m_menus = nullptr;
    app::TImageEnMView* m_mview = nullptr;
    app::TImageEnView* m_preview = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QProgressBar* m_bar1 = nullptr;
    QTimer* m_timer1 = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_showPreview = nullptr;
    BlankReviewWindow* m_review = nullptr;
    std::vector<QWidget*> m_commands;
    std::vector<QAction*> m_actions;
    bool m_busy = false;
    bool m_closing = false;
    // A document was read, so the page count is shown.
    bool m_documentRead = false;
    std::function<void()> m_onEventsLetThrough;
};

}  // namespace pagimo::plix
