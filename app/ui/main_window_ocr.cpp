// The main window's OCR run: the two OCR buttons, the clean-up of the page in the view,
// the engine run from the work folder and the recognised text appended to the pane.
#include "app/ui/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <unistd.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "app/core/bitmap_transform.h"
#include "app/core/document_io.h"
#include "app/ui/aux_windows.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"
#include "ocr/margins.h"
#include "ocr/ocr_run.h"
#include "ocr/orientation.h"
#include "ocr/page_ink.h"
#include "ocr/rotation.h"
#include "ocr/skew.h"
#include "ocr/upright_check.h"
#include "platform/error.h"

namespace pagimo::app {
namespace {

constexpr int kProgressFontSize = 12;

// The OCR menu's check items kept in the settings as "true" or "false", each with the
// state it has before the user first sets it.
struct OcrChoice {
    const char* item;
    const char* setting;
    bool byDefault;
};
constexpr OcrChoice kOcrChoices[] = {
    {"StraightenPages1", "straighten", true},
    {"StraightenedPdfPages1", "straightenedPdf", false},
    {"DetectOrientation1", "orientation", true},
};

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
    connect(m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    for (const OcrChoice& choice : kOcrChoices) findChild<QAction*>(choice.item)->setCheckable(true);
    showStoredOcrChoices();
    // Another copy of the program may have changed the settings since.
    connect(findChild<QMenu*>("OCR1"), &QMenu::aboutToShow, this, &TForm1::showStoredOcrChoices);
}

// A choice never stored has its first-start state; a stored one is on only as "true".
void TForm1::showStoredOcrChoices() {
    for (const OcrChoice& choice : kOcrChoices) {
        std::string stored;
        ReadReg(choice.setting, stored);
        findChild<QAction*>(choice.item)->setChecked(stored.empty() ? choice.byDefault : stored == "true");
    }
    requireChild<QAction>(this, "StraightenedPdfPages1")->setEnabled(straightenBeforeOcr());
}

void TForm1::storeOcrChoice(const char* item) {
    for (const OcrChoice& choice : kOcrChoices)
        if (std::string_view(choice.item) == item)
            SaveReg(choice.setting, requireChild<QAction>(this, item)->isChecked() ? "true" : "false");
    requireChild<QAction>(this, "StraightenedPdfPages1")->setEnabled(straightenBeforeOcr());
}

void TForm1::StraightenPages1Click() { storeOcrChoice("StraightenPages1"); }

void TForm1::StraightenedPdfPages1Click() { storeOcrChoice("StraightenedPdfPages1"); }

void TForm1::DetectOrientation1Click() { storeOcrChoice("DetectOrientation1"); }

bool TForm1::straightenBeforeOcr() const {
    return requireChild<QAction>(this, "StraightenPages1")->isChecked();
}

bool TForm1::keepStraightenedInPdf() const {
    return straightenBeforeOcr() && requireChild<QAction>(this, "StraightenedPdfPages1")->isChecked();
}

bool TForm1::detectOrientationBeforeOcr() const {
    return requireChild<QAction>(this, "DetectOrientation1")->isChecked();
}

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
    if (disableSel == "yes") m_shell.showMessage(this, tr("     Please select an area to process     "));
    else if (m_windows.Form4 != nullptr) m_windows.Form4->exec();
}

void TForm1::Timer1Timer() {
    m_timer1->stop();
    command("OcrSelection1")->setEnabled(true);
    command("StartOcrProcess1")->setEnabled(true);
}

void TForm1::SpeedButton20Click() {
    ocr::cleanupStep(m_proc1, m_state.CleanupLevel, ocr::cleanupResolution(m_io1.Params()));
    m_view->Update();
}

void TForm1::get_coverage() {
    ocr::paintMarginsWhereDark(m_view->Bitmap());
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
    command("OcrSelection1")->setEnabled(false);
    command("StartOcrProcess1")->setEnabled(false);
    // A grey or colour page is made bilevel whole, so that a selection is judged against
    // the paper around it. Empty when the page is bilevel already.
    formats::TIEBitmap bilevel;
    if (m_view->Bitmap().PixelFormat() != formats::TIEPixelFormat::ie1g) {
        bilevel = m_view->Bitmap();
        ocr::thresholdForEngine(bilevel, m_io1.Params());
    }
    // The skew is measured on the whole page, which has more lines to go by than a selection.
    const std::optional<double> turn =
        straightenBeforeOcr() ? ocr::straighteningAngle(bilevel.Empty() ? m_view->Bitmap() : bilevel)
                              : std::nullopt;
    const QRect selection = m_view->SelectionRect();
    if (!turn && !bilevel.Empty()) {
        // Cleaned in the view like a bilevel page; the stored page is shown again after the run.
        m_view->Bitmap() = std::exchange(bilevel, formats::TIEBitmap());
        m_view->Update();
    }
    const bool cropped = m_view->HasSelection() && m_view->CropSel();
    // The copy that is turned level, thresholded when the page is grey or colour.
    formats::TIEBitmap engineCopy = turn ? straighteningCopy(std::move(bilevel), cropped, selection)
                                         : formats::TIEBitmap();
    const formats::TIEBitmap& engineSees = turn ? engineCopy : m_view->Bitmap();
    // The page (or the selection) as the engine sees it, for its input made again upright.
    const formats::TIEBitmap asShown = detectOrientationBeforeOcr() ? engineSees : formats::TIEBitmap();
    const bool inked = ocr::pageHasInk(engineSees);
    const std::vector<QString> keptLines = memoLines();
    const int keptSize = m_memo->font().pointSize();
    m_memo->clear();
    showLine(tr("Please Wait..."));
    setPaneFontSize(kProgressFontSize);
    showLine(" ");
    try {
        if (turn) prepareStraightenedInput(std::move(engineCopy), cropped, turn);
        else prepareEngineInput(cropped);
        turnUprightWhenNeeded(asShown, cropped, turn);
    } catch (const std::exception& failure) {
        // The run stops here: the pane keeps its progress lines and the view the cleaned page.
        showFailure(failure);
        return;
    }
    if (cropped) m_view->Undo();
    letEventsThrough();
    showLine(" ");
    showLine(tr("OCR processing..."));
    letEventsThrough();
    const ocr::EngineRun engine = runEngine();
    letEventsThrough();
    m_memo->clear();
    setPaneFontSize(keptSize);
    if (const std::optional<bool> hadText = loadEngineText(engine, keptLines, keptSize))
        showRunOutcome(inked, *hadText);
    letEventsThrough();
}

// A page with ink that gave no text is said so in the status line, until a run gives text.
void TForm1::showRunOutcome(bool inked, bool hadText) {
    const QString notice = ocr::kNoTextNotice;
    if (inked && !hadText) setStatusText(notice);
    else if (statusText() == notice) setStatusText(QString::fromStdString(m_state.CurrentDocumentPath));
}

// A selection gets its margins added around it, so nothing selected is painted over.
void TForm1::prepareEngineInput(bool cropped) {
    if (m_state.CleanupLevel > 0) {
        showLine(tr("Cleaning Image"));
        letEventsThrough();
        if (cropped) {
            ocr::applyMargins(m_view->Bitmap(), true);
            m_view->Update();
        } else {
            get_coverage();
        }
        showLine(tr("Adjusting Contrast"));
        letEventsThrough();
        SpeedButton20Click();
    }
    ocr::writeEngineInput(m_workFolder, m_view->Bitmap(), m_io1.Params());
    m_state.WorkFolder = m_workFolder.path();
}

// The copy of the page that is turned level: the view's page (cut already when cropped),
// or its bilevel copy cut as the view was.
formats::TIEBitmap TForm1::straighteningCopy(formats::TIEBitmap bilevel, bool cropped,
                                             const QRect& selection) const {
    if (bilevel.Empty()) return m_view->Bitmap();
    if (!cropped) return bilevel;
    return CropBitmap(bilevel, selection.x(), selection.y(), selection.width(), selection.height());
}

// The page turned level (when a turn is given) and cleaned on a copy: the view keeps
// showing the page as it is.
void TForm1::prepareStraightenedInput(formats::TIEBitmap page, bool cropped, std::optional<double> turn) {
    if (turn) ocr::straightenForEngine(page, *turn, cropped);
    if (m_state.CleanupLevel > 0) {
        showLine(tr("Cleaning Image"));
        letEventsThrough();
        ocr::applyMargins(page, cropped);
        showLine(tr("Adjusting Contrast"));
        letEventsThrough();
        ocr::cleanupCopy(page, m_state.CleanupLevel, ocr::cleanupResolution(m_io1.Params()));
    }
    ocr::writeEngineInput(m_workFolder, page, m_io1.Params());
    m_state.WorkFolder = m_workFolder.path();
}

// Unless the page plainly stands upright, the engine's orientation detection on the input
// just written; a page found lying on its side or upside down gets its input made again
// from the page as shown turned upright, its skew measured again after a quarter turn.
void TForm1::turnUprightWhenNeeded(const formats::TIEBitmap& asShown, bool cropped,
                                   std::optional<double> turn) {
    if (asShown.Empty()) return;
    // A page plainly standing upright is not put to the engine's orientation detection.
    formats::TIEBitmap level = asShown;
    if (turn) ocr::straightenForEngine(level, *turn, cropped);
    if (ocr::looksUpright(level)) return;
    const int turns = ocr::uprightTurns(ocr::detectOrientation(
        m_workFolder, m_state.ProgramFolder + "ocr", m_engineWait, false, [this] { return stopRequested(); }));
    if (turns == 0) return;
    formats::TIEBitmap upright = ocr::rotateQuarterTurns(asShown, turns);
    if (upright.Empty()) return;
    if (turns % 2 == 1) turn = straightenBeforeOcr() ? ocr::straighteningAngle(upright) : std::nullopt;
    prepareStraightenedInput(std::move(upright), cropped, turn);
}

// The engine runs in the work folder, which stays the program's current folder.
ocr::EngineRun TForm1::runEngine() {
    if (m_workFolder.reverify()) m_workFolder.makeCurrent();
    m_state.WorkFolder = m_workFolder.path();
    letEventsThrough();
    const std::string engineFolder = m_state.ProgramFolder + "ocr";
    ocr::EngineOptions options;
    options.languages = engineLanguages();
    options.stop = [this] { return stopRequested(); };
    const ocr::EngineRun run = ocr::RunTesseract(m_workFolder, engineFolder, m_engineWait, options);
    if (run.outcome == ocr::EngineOutcome::CouldNotStart)
        m_shell.showWarning(this, tr("Error"), tr("OCR Error"));
    return run;
}

// The chosen languages; one without data is named and English takes its place.
ocr::EngineLanguages TForm1::engineLanguages() {
    const ocr::LanguagePlan plan = ocr::planLanguages(chosenLanguages(), languageFolders(), ::geteuid());
    if (!plan.missing.empty())
        m_shell.showMessage(
            this, translatedCoreText(QString::fromStdString(ocr::missingLanguagesText(plan.missing))));
    try {
        return ocr::engineLanguages(plan, m_workFolder);
    } catch (const std::exception& failure) {
        showFailure(failure);
        return {};
    }
}

std::optional<bool> TForm1::loadEngineText(const ocr::EngineRun& engine, const std::vector<QString>& keptLines,
                                           int keptSize) {
    // Stopped: the program is ending, and says nothing more.
    if (engine.outcome == ocr::EngineOutcome::Stopped) {
        setMemoLines(keptLines);
        return std::nullopt;
    }
    try {
        // What an engine that failed, crashed or ran too long left behind is not its text.
        if (engine.outcome != ocr::EngineOutcome::Done)
            throw Error(ocr::engineFailureText(engine, m_engineWait));
        std::vector<QString> lines = keptLines;
        const int level = m_state.RejectionLevel;
        const std::vector<std::string> text = ocr::readEngineText(m_workFolder, level);
        for (const std::string& line : text) lines.push_back(QString::fromStdString(line));
        setMemoLines(lines);
        setPaneFontSize(keptSize);
        reloadCurrentPage();
        return ocr::hasText(text);
    } catch (const std::exception&) {
        m_shell.showMessage(this, tr("OCR Process Error"));
        setMemoLines(keptLines);
        return std::nullopt;
    }
}

// Shows the stored page again. A current document that is not a TIFF file has no page
// to reread: its page count becomes 0 and the file chosen last in the open dialog, which
// such a document came from, is loaded instead.
void TForm1::reloadCurrentPage() {
    const std::string& path = m_state.CurrentDocumentPath;
    m_io1.Params().ImageIndex = m_state.CurrentPage - 1;
    if (IsTiffFile(path)) m_state.PageCount = m_io1.LoadTiffPage(path);
    else m_state.PageCount = 0;
    const QString chosen = m_od1.fileName;
    if (!chosen.isEmpty() && !chosen.endsWith("tif")) m_io1.LoadImageFile(chosen.toStdString());
}

}  // namespace pagimo::app
