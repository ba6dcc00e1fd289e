// The main window's OCR run: the two OCR buttons, the clean-up of the page in the view,
// the engine run from the work folder and the recognised text appended to the pane.
#include "app/ui/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

#include <array>
#include <optional>

#include "app/core/document_io.h"
#include "app/ui/aux_windows.h"
#include "app/widgets/image_view.h"
#include "ocr/margins.h"
#include "ocr/ocr_run.h"
#include "ocr/skew.h"

namespace pagimo::app {
namespace {

constexpr int kProgressFontSize = 12;
// Settings value of "Straighten Pages Before OCR": "true" or "false", off when never set.
constexpr const char* kStraightenSetting = "straighten";

// Clears the run flag however the run ends.
class RunFlag {
public:
    explicit RunFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RunFlag() { m_flag = false; }
    RunFlag(const RunFlag&) = delete;
    RunFlag& operator=(const RunFlag&) = delete;

private:
    bool& m_flag;
};

}  // namespace

void TForm1::wireOcr() {
    connect(findChild<QToolButton*>("SpeedButton6"), &QToolButton::clicked, this,
            &TForm1::SpeedButton6Click);
    connect(findChild<QToolButton*>("SpeedButton27"), &QToolButton::clicked, this,
            &TForm1::SpeedButton27Click);
    connect(findChild<QToolButton*>("SpeedButton20"), &QToolButton::clicked, this,
            &TForm1::SpeedButton20Click);
    connect(m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    findChild<QAction*>("StraightenPages1")->setCheckable(true);
    showStoredStraightening();
    // Another copy of the program may have changed the setting since.
    connect(findChild<QMenu*>("OCR1"), &QMenu::aboutToShow, this, &TForm1::showStoredStraightening);
}

void TForm1::showStoredStraightening() {
    std::string stored;
    ReadReg(kStraightenSetting, stored);
    findChild<QAction*>("StraightenPages1")->setChecked(stored == "true");
}

void TForm1::StraightenPages1Click() {
    SaveReg(kStraightenSetting, straightenBeforeOcr() ? "true" : "false");
}

bool TForm1::straightenBeforeOcr() const { return findChild<QAction*>("StraightenPages1")->isChecked(); }

void TForm1::SpeedButton6Click() {
    if (m_ocrRunning) return;
    m_view->Deselect();
    ocr();
}

void TForm1::SpeedButton27Click() {
    if (m_ocrRunning) return;
    if (m_view->HasSelection()) {
        ocr();
        return;
    }
    std::string disableSel;
    ReadReg("disableSel", disableSel);
    if (disableSel == "yes")
        m_shell.showMessage(this, "     Please select an area to process     ");
    else if (m_windows.Form4 != nullptr)
        m_windows.Form4->exec();
}

void TForm1::Timer1Timer() {
    m_timer1->stop();
    findChild<QToolButton*>("SpeedButton27")->setEnabled(true);
    findChild<QToolButton*>("SpeedButton6")->setEnabled(true);
}

void TForm1::SpeedButton20Click() {
    ocr::cleanupStep(m_proc1, m_state.CleanupLevel);
    m_view->Update();
}

void TForm1::get_coverage() {
    ocr::paintMargins(m_view->Bitmap());
    m_view->Update();
}

void TForm1::letEventsThrough() {
    QCoreApplication::processEvents();
    if (m_onEventsLetThrough) m_onEventsLetThrough();
}

void TForm1::showLine(const QString& line) { m_memo->appendPlainText(line); }

// The run changes the font for its progress lines only; the tag of the font buttons stays.
void TForm1::setPaneFontSize(int size) {
    QFont font = m_memo->font();
    font.setPointSize(size);
    m_memo->setFont(font);
}

// The pane's text is its lines, each ended by a line break; an empty pane has no line.
std::vector<QString> TForm1::memoLines() const {
    std::vector<QString> lines;
    if (m_memo->document()->isEmpty()) return lines;
    for (QTextBlock block = m_memo->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text());
    return lines;
}

void TForm1::setMemoLines(const std::vector<QString>& lines) {
    QStringList text;
    for (const QString& line : lines) text << line;
    m_memo->setPlainText(text.join('\n'));
    showTextEnd();
}

void TForm1::ocr() {
    if (m_ocrRunning) return;
    const RunFlag running(m_ocrRunning);
    m_timer1->start();
    findChild<QToolButton*>("SpeedButton27")->setEnabled(false);
    findChild<QToolButton*>("SpeedButton6")->setEnabled(false);
    // The skew is measured on the whole page, which has more lines to go by than a selection.
    const std::optional<double> turn =
        straightenBeforeOcr() ? ocr::straighteningAngle(m_view->Bitmap()) : std::nullopt;
    const bool cropped = m_view->HasSelection() && m_view->CropSel();
    const std::vector<QString> keptLines = memoLines();
    const int keptSize = m_memo->font().pointSize();
    m_memo->clear();
    showLine("Please Wait...");
    setPaneFontSize(kProgressFontSize);
    showLine(" ");
    try {
        if (turn)
            prepareStraightenedInput(cropped, *turn);
        else
            prepareEngineInput(cropped);
    } catch (const std::exception& failure) {
        // The run stops here: the pane keeps its progress lines and the view the cleaned page.
        showFailure(failure);
        return;
    }
    if (cropped) m_view->Undo();
    letEventsThrough();
    showLine(" ");
    showLine("OCR processing...");
    letEventsThrough();
    runEngine();
    letEventsThrough();
    m_memo->clear();
    setPaneFontSize(keptSize);
    loadEngineText(keptLines, keptSize);
    letEventsThrough();
}

// A selection gets its margins added around it, so nothing selected is painted over.
void TForm1::prepareEngineInput(bool cropped) {
    if (m_state.CleanupLevel > 0) {
        showLine("Cleaning Image");
        letEventsThrough();
        if (cropped) {
            ocr::applyMargins(m_view->Bitmap(), true);
            m_view->Update();
        } else {
            get_coverage();
        }
        showLine("Adjusting Contrast");
        letEventsThrough();
        SpeedButton20Click();
    }
    ocr::writeEngineInput(m_workFolder, m_view->Bitmap(), m_io1.Params());
    m_state.WorkFolder = m_workFolder.path();
}

// The page turned level and cleaned on a copy: the view keeps showing the page as it is.
void TForm1::prepareStraightenedInput(bool cropped, double turn) {
    formats::TIEBitmap page = m_view->Bitmap();
    ocr::straightenForEngine(page, turn, cropped);
    if (m_state.CleanupLevel > 0) {
        showLine("Cleaning Image");
        letEventsThrough();
        ocr::applyMargins(page, cropped);
        showLine("Adjusting Contrast");
        letEventsThrough();
        ocr::cleanupCopy(page, m_state.CleanupLevel);
    }
    ocr::writeEngineInput(m_workFolder, page, m_io1.Params());
    m_state.WorkFolder = m_workFolder.path();
}

// The engine runs in the work folder, which stays the program's current folder.
void TForm1::runEngine() {
    if (m_workFolder.reverify()) m_workFolder.makeCurrent();
    m_state.WorkFolder = m_workFolder.path();
    letEventsThrough();
    const std::string engineFolder = m_state.ProgramFolder + "ocr";
    if (ocr::RunTesseract(m_workFolder, engineFolder, m_engineWait, {engineLanguages()}) ==
        ocr::EngineOutcome::CouldNotStart)
        m_shell.showWarning(this, "Error", "OCR Error");
}

// The chosen languages; one without data is named and English takes its place.
ocr::EngineLanguages TForm1::engineLanguages() {
    const ocr::LanguagePlan plan = ocr::planLanguages(chosenLanguages(), languageFolders(), ::geteuid());
    if (!plan.missing.empty())
        m_shell.showMessage(this, QString::fromStdString(ocr::missingLanguagesText(plan.missing)));
    try {
        return ocr::engineLanguages(plan, m_workFolder);
    } catch (const std::exception& failure) {
        showFailure(failure);
        return {};
    }
}

void TForm1::loadEngineText(const std::vector<QString>& keptLines, int keptSize) {
    try {
        std::vector<QString> lines = keptLines;
        const int level = m_state.RejectionLevel;
        for (const std::string& line : ocr::readEngineText(m_workFolder, level))
            lines.push_back(QString::fromStdString(line));
        setMemoLines(lines);
        setPaneFontSize(keptSize);
        reloadCurrentPage();
    } catch (const std::exception&) {
        m_shell.showMessage(this, "OCR Process Error");
        setMemoLines(keptLines);
    }
}

// Shows the stored page again. A current document that is not a TIFF file has no page
// to reread: its page count becomes 0 and the file chosen last in the open dialog, which
// such a document came from, is loaded instead.
void TForm1::reloadCurrentPage() {
    const std::string& path = m_state.CurrentDocumentPath;
    m_io1.Params().ImageIndex = m_state.CurrentPage - 1;
    if (IsTiffFile(path))
        m_state.PageCount = m_io1.LoadTiffPage(path);
    else
        m_state.PageCount = 0;
    const QString chosen = m_od1.fileName;
    if (!chosen.isEmpty() && !chosen.endsWith("tif")) m_io1.LoadImageFile(chosen.toStdString());
}

}  // namespace pagimo::app
