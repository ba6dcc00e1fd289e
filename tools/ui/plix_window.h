// The page tools window: every page of one TIFF document in a thumbnail strip, commands
// to turn, straighten, clean and delete pages and to remove blank pages, and the two ways out: write
// the document back, or discard the changes.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/widgets/image_mview.h"
#include "tools/ui/prompts.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pagimo::plix {

// The window's object name is "Form1".
class PlixWindow : public QWidget {
    Q_OBJECT
public:
    // `firstArgument` is the program's first command-line argument (empty when none); the
    // document is loaded on Timer1's first tick.
    PlixWindow(std::string firstArgument, Prompts prompts, QWidget* parent = nullptr);
    ~PlixWindow() override;

    // The area below the window's menus that holds the page tools' controls.
    QWidget* ClientArea() const { return m_client; }
    app::TImageEnMView* Mview() const { return m_mview; }
    app::TImageEnMIO& MIO() { return m_mio; }
    const std::string& DocumentPath() const { return m_documentPath; }
    int Threshold() const { return m_threshold; }
    // Whether a page loop (turning or straightening all pages, removing blank pages) is running.
    bool Busy() const { return m_busy; }

    // Ink coverage of the selected page (page 0 when none is selected); the strip must
    // hold a page.
    int get_coverage();
    // Shows the coverage of the selected page beside the threshold.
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
    void Button10Click();
    void Button11Click();
    void Button8Click();
    void Button5Click();
    void Button2Click();
    void Button9Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label1DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Blocks every command but "Exit and Discard Changes" while a page loop runs.
    class LoopScope;

    // A command button of a fixed size.
    QPushButton* button(const char* name, const QString& caption, QSize size, void (PlixWindow::*slot)());
    QLabel* label(const char* name, const QString& caption);
    // The tool bar: two rows of commands on a coloured background.
    QWidget* toolBar();
    // "Straighten" with its drop-down of "Straighten Page" and "Straighten all Pages".
    QWidget* straightenMenu();
    // The two ways out, and the straightening commands in the corner beside them.
    QLayout* bottomRow();
    void setCommandsEnabled(bool enabled);
    void loadDocument();
    void showPageCount();
    void startProgress();
    // The loops' step before page `page`: `status` in Label1, progress, pending events.
    // False when the loop must stop because the window is closing.
    bool letEventsThrough(int page, const QString& status);
    void rotateSelected(double angle);

    std::string m_firstArgument;
    Prompts m_prompts;
    std::string m_documentPath;
    int m_threshold = 0;
    QWidget* m_client = nullptr;
    app::TImageEnMView* m_mview = nullptr;
    app::TImageEnMIO m_mio;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QProgressBar* m_bar1 = nullptr;
    QTimer* m_timer1 = nullptr;
    std::vector<QWidget*> m_commands;
    bool m_busy = false;
    bool m_closing = false;
    // The document on disk was not read completely: writing the strip back would lose pages.
    bool m_loadIncomplete = false;
    std::function<void()> m_onEventsLetThrough;
};

}  // namespace pagimo::plix
