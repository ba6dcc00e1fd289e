// The page tools window's commands on the pages: each runs one command of
// tools/core/page_operations.h on the document and shows the document again.
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "app/widgets/core_texts.h"
#include "app/widgets/image_mview.h"
#include "tools/core/coverage.h"
#include "tools/core/page_operations.h"
#include "tools/core/page_words.h"
#include "tools/ui/blank_review_window.h"
#include "tools/ui/plix_window.h"

namespace pagimo::plix {

namespace {

QString text(const std::string& words) { return QString::fromStdString(words); }

// "page 3" as it starts a sentence.
QString sentence(const std::vector<int>& pages) {
    QString words = text(tools::pagesText(pages, PlixWindow::pageWords()));
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

}  // namespace

// Marks the window busy for as long as a loop over the pages runs. The loop lets events through,
// so without this a click or a shortcut could start a second command on the document in the middle
// of the first.
class PlixWindow::LoopScope {
public:
    // The strip is drawn again when the loop ends: following the loop page by page would
    // draw a new thumbnail for every page, several times the work of the loop itself.
    explicit LoopScope(PlixWindow& form) : m_form(form) {
        m_form.m_busy = true;
        m_form.setCommandsEnabled(false);
        m_form.m_mview->setUpdatesEnabled(false);
    }
    // Runs also when the loop ends by an exception. The busy flag is cleared first because
    // setCommandsEnabled ends in updateCommands, which returns early while it is set and would
    // leave Undo and Redo enabled whether or not there is a step.
    ~LoopScope() {
        m_form.m_busy = false;
        m_form.setCommandsEnabled(true);
        m_form.m_mview->setUpdatesEnabled(true);
    }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    PlixWindow& m_form;
};

// Runs one short edit, without progress and without letting events through. The document is shown
// again after a failure as well, since part of the edit may have been done. While a loop is
// running nothing happens, so callers must give their results a starting value that stands for
// "not run".
void PlixWindow::command(const std::function<void()>& run) {
    if (m_busy) return;
    try {
        run();
    } catch (const std::exception& failure) {
        // What was done before the failure stays done, as one step Undo takes back.
        m_prompts.showError(this, app::translatedCoreText(QString::fromStdString(failure.what())));
    }
    showDocument();
}

void PlixWindow::startProgress(int count) {
    // Pages are numbered from 0, so five pages give the range 0 to 4. The upper end is at least 1,
    // because Qt shows a range of 0 to 0 as a bar that is busy without end.
    m_bar1->setRange(0, std::max(count - 1, 1));
    m_bar1->setValue(0);
}

// Called by the loops for each page they report. Handling events here keeps the window painted and
// lets the user close it; the result is then false, which tells the loop to stop.
bool PlixWindow::letEventsThrough(int page, const QString& status) {
    m_label1->setText(status);
    m_bar1->setValue(page);
    QCoreApplication::processEvents();
    if (m_onEventsLetThrough) m_onEventsLetThrough();
    return !m_closing;
}

// Turns are counted anticlockwise: 1 is a quarter to the left, 2 is upside down, and 3 quarters to
// the left make the one quarter to the right of RotateRightClick.
void PlixWindow::turnSelected(int quarterTurns) {
    command([&] { tools::turnPages(m_document, m_document.Selection().pages, quarterTurns); });
}

void PlixWindow::Button3Click() { turnSelected(2); }

void PlixWindow::Button6Click() { turnSelected(1); }

void PlixWindow::RotateRightClick() { turnSelected(3); }

void PlixWindow::Button1Click() {
    if (m_busy) return;
    {
        // The inner block ends the scope before showDocument, which needs the busy flag cleared to
        // set Undo and Redo, and the strip's updates switched on again.
        LoopScope loop(*this);
        startProgress(m_document.Count());
        try {
            tools::turnPages(m_document, tools::allPages(m_document), 2, [this](int page) {
                return letEventsThrough(page, tr("Processing page %1").arg(page));
            });
        } catch (const std::exception& failure) {
            m_prompts.showError(this, app::translatedCoreText(QString::fromStdString(failure.what())));
        }
    }
    showDocument();
}

void PlixWindow::Button10Click() {
    // A copy, since the page numbers are still needed for the text after the command has run.
    const std::vector<int> pages = m_document.Selection().pages;
    if (m_busy || pages.empty()) return;
    std::vector<std::optional<double>> angles;
    command([&] { angles = tools::straightenPages(m_document, pages); });
    // When the command failed, angles is still empty and the label keeps the selection text.
    // Otherwise there is one entry for each page, without a value where the page was not turned.
    if (angles.size() != pages.size()) return;
    if (pages.size() == 1) {
        const QString page = sentence(pages);
        // Written after the command, because showDocument puts the selection text into the same
        // label.
        m_label1->setText(angles.front()
                              ? tr("%1 turned by %2 deg").arg(page, QString::number(*angles.front(), 'f', 2))
                              : tr("%1 is already straight").arg(page));
        return;
    }
    const auto turned = std::count_if(angles.begin(), angles.end(),
                                      [](const auto& a) { return a.has_value(); });
    m_label1->setText(tr("Straightened %1 Page(s)").arg(turned));
}

void PlixWindow::Button11Click() {
    if (m_busy) return;
    std::vector<std::optional<double>> angles;
    {
        LoopScope loop(*this);
        const int count = m_document.Count();
        startProgress(m_document.Count());
        try {
            // The callback gets the page number from 0, so the text adds 1: page 0 of 8 reads
            // "page 1 of 8".
            angles = tools::straightenPages(m_document, tools::allPages(m_document), [this, count](int page) {
                return letEventsThrough(page, tr("Straightening page %1 of %2").arg(page + 1).arg(count));
            });
        } catch (const std::exception& failure) {
            m_prompts.showError(this, app::translatedCoreText(QString::fromStdString(failure.what())));
        }
    }
    showDocument();
    // Only entries with an angle count as straightened. The text has to follow showDocument, which
    // writes to the same label.
    const auto turned = std::count_if(angles.begin(), angles.end(),
                                      [](const auto& a) { return a.has_value(); });
    m_label1->setText(tr("Straightened %1 Page(s)").arg(turned));
}

void PlixWindow::Button8Click() {
    if (m_busy) return;
    int removed = 0;
    bool failed = false;
    {
        LoopScope loop(*this);
        startProgress(m_document.Count());
        try {
            removed = tools::removeBlankPages(m_document, m_threshold, [this](int page) {
                return letEventsThrough(page, tr("Processing page %1").arg(page));
            });
        } catch (const std::exception& failure) {
            // No page is removed when one cannot be measured.
            m_prompts.showError(this, app::translatedCoreText(QString::fromStdString(failure.what())));
            failed = true;
        }
    }
    showDocument();
    // No box is opened over a window that is closing, and after a failure the error has already
    // been shown.
    if (!m_closing && !failed) m_prompts.showMessage(this, tr("Removed %1 Page(s)").arg(removed));
}

void PlixWindow::ReviewBlankClick() {
    // The pointer is set while a review is open, so there is one review window at a time.
    if (m_busy || m_review != nullptr) return;
    m_review = new BlankReviewWindow(m_document, m_previews, m_threshold, this);
    // removeReviewed reads the page list from m_review, so it has to run before the handler of
    // finished sets the pointer to null.
    connect(m_review, &QDialog::accepted, this, &PlixWindow::removeReviewed);
    connect(m_review, &QDialog::finished, this, [this] {
        m_review->deleteLater();
        m_review = nullptr;
    });
    // Unlike exec, open returns at once, so the measuring starts with the review window already on
    // its way to the screen.
    m_review->open();
    m_review->Measure();
}

void PlixWindow::removeReviewed() {
    const std::vector<int> pages = m_review->PagesToRemove();
    command([&] { tools::removePages(m_document, pages, "Remove Blank Pages"); });
    m_prompts.showMessage(this, tr("Removed %1 Page(s)").arg(pages.size()));
}

// Pages that are not bilevel are passed over and reported afterwards in one message. When the
// command did not run or failed before giving a result, the list is empty and nothing is said.
void PlixWindow::Button5Click() {
    tools::CleanOutcome outcome;
    command([&] { outcome = tools::cleanPages(m_document, m_document.Selection().pages); });
    if (outcome.notBilevel.empty()) return;
    const bool one = outcome.notBilevel.size() == 1;
    m_prompts.showMessage(this,
                          (one ? tr("%1 is not a black-and-white page, so it is left as it is: Clean Image "
                                    "removes specks from black-and-white pages.")
                               : tr("%1 are not black-and-white pages, so they are left as they are: Clean "
                                    "Image removes specks from black-and-white pages."))
                              .arg(sentence(outcome.notBilevel)));
}

void PlixWindow::Button2Click() {
    const std::vector<int> pages = m_document.Selection().pages;
    // Nothing to ask about with one page or none: the last page stays.
    if (m_busy || m_document.Count() <= 1 || pages.empty()) return;
    // Refused before the question is asked: with five pages, four can be deleted but not five.
    if (static_cast<int>(pages.size()) >= m_document.Count()) {
        m_prompts.showMessage(this, tr("Every page is selected, and a document keeps at least one page: "
                                       "select only the pages to delete."));
        return;
    }
    if (!m_prompts.confirm(this, tr("Confirm"), text(tools::deleteQuestion(pages, pageWords())))) return;
    command([&] { tools::removePages(m_document, pages); });
}

void PlixWindow::Button9Click() {
    command([this] { m_document.UndoAll(); });
}

void PlixWindow::UndoClick() {
    command([this] { m_document.Undo(); });
}

void PlixWindow::RedoClick() {
    command([this] { m_document.Redo(); });
}

void PlixWindow::SelectAllClick() {
    // The strip reports the new selection through SelectionChanged, and MviewImageSelect passes it
    // on to the document.
    if (!m_busy) m_mview->SelectAll();
}

void PlixWindow::DuplicateClick() {
    command([this] { tools::duplicatePages(m_document, m_document.Selection().pages); });
}

void PlixWindow::InterleaveClick() {
    // Starts as true so that the message about an even number appears only when interleavePages
    // itself refused, not after a failure, which command has already shown.
    bool woven = true;
    command([&] { woven = tools::interleavePages(m_document); });
    if (!woven)
        m_prompts.showMessage(
            this, tr("Interleave needs an even number of pages: all the fronts in order, then all the "
                     "backs in reverse order, as a stack turned over comes out of the feeder."));
}

void PlixWindow::Label1DblClick() {
    if (!m_busy) ReadCoverage();
}

int PlixWindow::get_coverage() {
    // Without a current page the number is -1, and the first page is measured instead.
    // ReadCoverage tells the user in that case.
    const int page = std::max(m_document.Selection().current, 0);
    return tools::readBlank(*m_document.Pixels(page), m_document.Page(page).Params(), m_threshold).coverage;
}

void PlixWindow::ReadCoverage() {
    const int page = m_document.Selection().current;
    if (page < 0) {
        m_prompts.showMessage(this, tr("No page selected"));
        return;
    }
    try {
        const tools::BlankReading reading = tools::readBlank(*m_document.Pixels(page),
                                                             m_document.Page(page).Params(), m_threshold);
        m_prompts.showMessage(
            this, tr("Coverage is %1, Threshold is set to %2 ").arg(reading.coverage).arg(reading.threshold));
    } catch (const std::exception& failure) {
        m_prompts.showError(this, app::translatedCoreText(QString::fromStdString(failure.what())));
    }
}

}  // namespace pagimo::plix
