// The main window: one page of the current document in the view on the left, the
// recognised text in the text pane on the right, the tool bar above, and the commands
// to open, page through, zoom, rotate, save and start the page tools program.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/core/program_state.h"
#include "app/ui/image_io.h"
#include "app/ui/shell.h"
#include "ocr/image_proc.h"
#include "ocr/tesseract_ocr.h"
#include "platform/work_folders.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolButton;

namespace pagimo::app {

class TFormScan;
class TForm2;
class TForm4;
class TForm5;
class TForm6;
class TImageEnView;
struct RecognitionSummary;

// The windows the main window opens; all live as long as the main window.
struct AppWindows {
    TFormScan* FormScan = nullptr;  // the scan window
    TForm2* Form2 = nullptr;        // About
    TForm4* Form4 = nullptr;        // the tip shown by "OCR Sel." without a selection
    TForm5* Form5 = nullptr;        // the saves' progress
    TForm6* Form6 = nullptr;        // scan settings
};

// Form1, the main window (the other windows: TFormScan the scan window, TForm2 About,
// TForm3 the splash, TForm4 the selection tip, TForm5 progress, TForm6 scan settings).
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: work folders, engine copy, sample document.
    TForm1(ProgramState& state, Shell& shell, QWidget* parent = nullptr);
    ~TForm1() override;

    void setWindows(const AppWindows& windows) { m_windows = windows; }
    ProgramState& State() { return m_state; }
    TImageEnView* EnView1() const { return m_view; }
    TImageEnIO& IO1() { return m_io1; }
    // The processing component attached to the view's page.
    ocr::TImageEnProc& proc1() { return m_proc1; }
    QPlainTextEdit* Memo1() const { return m_memo; }
    // The current font size of the text pane in points, changed by the two font buttons.
    int MemoTag() const { return m_memoTag; }
    // The file name last chosen in the open dialog (empty before the first choice).
    QString od1FileName() const { return m_od1.fileName; }

    // The settings store: name and value are trimmed, then value is stored under name.
    void SaveReg(const std::string& name, const std::string& value);
    // Reads the text stored under name; value stays as it was when the read fails.
    void ReadReg(const std::string& name, std::string& value);

    // Writes "Page x of y" from the shared state.
    void writePageLabel();
    // Opens path as if the open dialog had chosen it (the file argument, a dropped file,
    // a recent document).
    void openFile(const QString& path);
    // Puts the window where it was closed, at its size and with its splitter (settings
    // store), on the screen it was on; centred on the primary screen when that screen is
    // gone or nothing was stored.
    void restoreWindowPlace();
    // The remembered documents, most recent first, without files that are gone.
    QStringList recentDocuments();
    // The status bar's one panel: the document path, "Scanned Document", what a save
    // wrote or why a file did not open; shown on one line (printableName).
    void setStatusText(const QString& text);
    QString statusText() const;

    // The OCR run on the page in the view, or on its selection when there is one: clean-up,
    // engine input, engine, text appended to the pane, page reloaded. A call while a run is
    // in progress does nothing.
    void ocr();
    // Paints the margins of the page in the view black.
    void get_coverage();
    // The engine's work folder, held open and locked from start-up on.
    platform::WorkFolder& workFolder() { return m_workFolder; }
    // For tests: how long a run waits for the engine (100 s unless changed).
    void setEngineWait(std::chrono::milliseconds wait) { m_engineWait = wait; }
    // Asked while an engine runs and between the pages of a save: true (a stop signal came,
    // the program is ending) kills the engines and ends the run without a message.
    void setStopRequest(std::function<bool()> stop) { m_stop = std::move(stop); }
    // For tests: called each time a run lets pending events through.
    void setOnEventsLetThrough(std::function<void()> hook) { m_onEventsLetThrough = std::move(hook); }

public slots:
    // The numbered names are the controls' (docs/architecture.md has their legend).
    // Start-up and the splitter kept at its share of the window.
    void FormCreate();
    void FormResize();
    // Open, Scan, Save Scan, Searchable, Save Text, Export Text, Plix. Tools, Help.
    void SpeedButton4Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton31Click();
    void SpeedButton10Click();
    void SpeedButton8Click();
    void SpeedButton11Click();
    void SpeedButton9Click();
    // The page arrows (next, previous) and the view tools: fit image, fit width, zoom in,
    // zoom out, rotate right, rotate left.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void SpeedButton17Click();
    void SpeedButton18Click();
    void SpeedButton16Click();
    void SpeedButton15Click();
    // The text pane's tools: clear, font size up and down, copy all, copy selection, paste,
    // clear the clipboard; and its own menu's Clear All Text, Copy and Paste.
    void SpeedButton7Click();
    void SpeedButton28Click();
    void SpeedButton29Click();
    void SpeedButton23Click();
    void SpeedButton25Click();
    void SpeedButton24Click();
    void SpeedButton30Click();
    void ClearAllText1Click();
    void Copy1Click();
    void Paste1Click();
    // The OCR run: OCR Page, OCR Sel., the hidden clean-up step, the timer that gives the
    // two OCR buttons back, and the level boxes (clean-up, character rejection).
    void SpeedButton6Click();
    void SpeedButton27Click();
    void SpeedButton20Click();
    void Timer1Timer();
    void ComboBox3Change(int index);
    void ComboBox2Change(int index);
    // Menu entries named for commands their buttons show: each triggers the shared action.
    void OpenImage1Click();
    void ScanNewDocument1Click();
    void SaveScannedDocument1Click();
    void SaveSearchablePDF1Click();
    void SaveText1Click();
    void StartOcrProcess1Click();
    void ClearTextWindow1Click();
    void OpenHelpPDF1Click();
    // Menu entries of their own: the OCR menu's check items, About, Scan Settings, Exit,
    // first and last page, and the recent list's "Clear List".
    // "Straighten Pages Before OCR", "Keep Pages Straightened in Searchable PDF" and
    // "Detect Page Orientation": each stores its check item's new state in the settings.
    void StraightenPages1Click();
    void StraightenedPdfPages1Click();
    void DetectOrientation1Click();
    void About2Click();
    void ScanSettings1Click();
    void Exit1Click();
    void FirstPage1Click();
    void LastPage1Click();
    void ClearRecent1Click();
    // A language of the "Language" menu ticked or unticked; false (nothing stored) when
    // that would leave no language.
    bool LanguageToggled(const std::string& code, bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A dropped image or TIFF file opens as Open would.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Closing the main window ends the program, whatever other window is open.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildToolBar(QWidget* parent);
    QWidget* buildUpperRow(QWidget* parent);
    QWidget* buildLowerRow(QWidget* parent);
    // One small tool button of a tool column.
    struct SmallTool {
        const char* name;
        const char* command;
    };
    QWidget* buildToolColumn(QWidget* parent, const char* name, int width, std::span<const SmallTool> tools);
    QWidget* buildViewTools(QWidget* parent);
    QWidget* buildTextTools(QWidget* parent);
    void buildTextPane();
    void buildMenus();
    void buildDesktopHabits();
    void buildViewMenu();
    void buildRecentMenu();
    void fillRecentMenu();
    void addRecentDocument(const QString& path);
    void saveWindowPlace();
    bool applyStoredSplitter();
    bool textPaneKeepsKey(QObject* watched, QEvent* event) const;
    bool textPaneTakesDrop(QObject* watched, QEvent* event);
    // The local file of a drag or drop that Open could open; empty when there is none.
    QString openableDrop(const QMimeData* mime) const;
    bool openDroppedFile(QDropEvent* event);
    void openChosenFile();
    // Makes path, read and shown at its first page, the current document.
    void showOpenedDocument(const std::string& path, int pageCount);
    void buildLanguageMenu(QMenu* ocrMenu);
    void fillLanguageMenu();
    std::vector<std::string> languageFolders() const;
    // The languages ticked in the "Language" menu, as stored; empty: English.
    std::vector<std::string> chosenLanguages();
    std::vector<std::string> tickedLanguages(const std::vector<std::string>& installed);
    // Every command's action, made before the buttons and menus that show it.
    void buildCommands();
    // The command's action, by its name.
    QAction* command(const char* name) const;
    // A tool button named name that shows the command's action.
    QToolButton* toolButton(QWidget* parent, const char* name, const char* commandName);
    void showPage(int page);
    void runSaveScan();
    // True when the program may end now: no batch runs and the user agreed to drop the
    // scan window's unsaved pages. A running batch is stopped and retry runs once it
    // has ended.
    bool readyToQuit(const std::function<void()>& retry);
    bool chooseSaveTarget(std::string& target, bool& pdf);
    // Shows the save dialog until the user cancels, names a new file or agrees to replace
    // one; target is the name chosen with the ending of its type (".pdf" when the filter
    // chosen is pdfFilter, else ".tif").
    bool chooseTarget(FileRequest& request, int pdfFilter, std::string& target);
    // A document in a folder of the user's: not the sample, nor a scan not saved yet.
    bool isUsersDocument(const std::string& path) const;
    // The first time a dialog shows for the current document (aimedAt remembers which),
    // it starts in that document's folder with its name: whole (ending nullptr) or
    // without its extension and with ending. Later it keeps the user's last choice.
    void aimAtDocument(FileRequest& request, std::string& aimedAt, const char* ending);
    // "Saved 3 pages to report.pdf" in the status bar.
    void showSaved(const QString& what, const std::string& target);
    static QString pagesText(int count);
    void runSearchableSave();
    bool chooseSearchableTarget(std::string& target);
    void setFontTag(int size);
    void showTextEnd();
    void showFailure(const std::exception& failure);
    void wireOcr();
    void letEventsThrough();
    void showLine(const QString& line);
    void setPaneFontSize(int size);
    std::vector<QString> memoLines() const;
    void setMemoLines(const std::vector<QString>& lines);
    void prepareEngineInput(bool cropped);
    formats::TIEBitmap straighteningCopy(formats::TIEBitmap bilevel, bool cropped,
                                         const QRect& selection) const;
    void prepareStraightenedInput(formats::TIEBitmap page, bool cropped, std::optional<double> turn);
    void turnUprightWhenNeeded(const formats::TIEBitmap& asShown, bool cropped, std::optional<double> turn);
    bool straightenBeforeOcr() const;
    bool keepStraightenedInPdf() const;
    bool detectOrientationBeforeOcr() const;
    void showStoredOcrChoices();
    void storeOcrChoice(const char* item);
    void showRunOutcome(bool inked, bool hadText);
    ocr::EngineRun runEngine();
    ocr::EngineLanguages engineLanguages();
    // The engine's text after the kept lines; whether it held any text, nullopt when it
    // could not be read or the run was stopped.
    std::optional<bool> loadEngineText(const ocr::EngineRun& engine, const std::vector<QString>& kept,
                                       int keptSize);
    bool stopRequested() const { return m_stop && m_stop(); }
    void reportSearchableFailures(const std::string& target, const RecognitionSummary& summary);
    void reloadCurrentPage();

    ProgramState& m_state;
    Shell& m_shell;
    AppWindows m_windows;
    TImageEnView* m_view = nullptr;
    TImageEnIO m_io1;
    ocr::TImageEnProc m_proc1;
    QPlainTextEdit* m_memo = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_statusText = nullptr;
    QMenu* m_popup = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    // The splitter's page width and whole width as closed, applied once the splitter is
    // that wide again (-1: none).
    int m_storedViewWidth = -1;
    int m_storedSplitterWidth = -1;
    QTimer* m_timer1 = nullptr;
    FileRequest m_od1;
    // The open dialog's name of the document shown, which a failed open gives back.
    QString m_openedName;
    FileRequest m_save1;
    FileRequest m_save2;
    FileRequest m_save3;  // "Save Searchable PDF..."
    // The documents the save dialogs were last aimed at (aimAtDocument).
    std::string m_save1AimedAt;
    std::string m_save2AimedAt;
    std::string m_save3AimedAt;
    int m_memoTag = 10;
    bool m_saving = false;
    bool m_ocrRunning = false;
    std::chrono::milliseconds m_engineWait = ocr::kEngineWait;
    platform::WorkFolder m_workFolder;
    std::function<void()> m_onEventsLetThrough;
    std::function<bool()> m_stop;
};

}  // namespace pagimo::app
