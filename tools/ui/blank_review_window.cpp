/*
 * Lets the user review the pages judged blank before they are removed. Moving the slider restarts
 * a short timer, whose timeout runs Measure; that searches the document, stores the result and
 * rebuilds the list with its ticks and summary. Events are processed during the search, so Measure
 * can be entered again while it runs, and two flags turn such a call into a restart. The window
 * does not remove pages itself: accepting only closes it, and PagesToRemove gives the choice.
 */
#include "tools/ui/blank_review_window.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/core_texts.h"
#include "app/widgets/image_display.h"
#include "app/widgets/ui_helpers.h"
#include "tools/core/coverage.h"

namespace pagimo::plix {

namespace {

constexpr QSize kIconSize(96, 128);
constexpr int kSettleMs = 250;

// The page with a thin frame, so that a white page shows on the white list.
QPixmap framed(QPixmap page) {
    QPainter painter(&page);
    painter.setPen(Qt::gray);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so both are reduced by 1 to keep the right and bottom edges inside the pixmap.
    painter.drawRect(page.rect().adjusted(0, 0, -1, -1));
    return page;
}

}  // namespace

BlankReviewWindow::BlankReviewWindow(tools::PageDocument& document, PagePreviews& previews, int threshold,
                                     QWidget* parent)
    : QDialog(parent), m_document(document), m_previews(previews) {
    setObjectName("FormReview");
    setWindowTitle(tr("Review Blank Pages"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(
        tr("These pages look blank. Untick the pages to keep; the ticked pages are removed "
           "together, and Undo brings them back."),
        this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* sensitivity = new QHBoxLayout;
    sensitivity->addWidget(new QLabel(tr("Sensitivity: fewer pages"), this));
    m_slider = app::named(new QSlider(Qt::Horizontal, this), "SliderSensitivity");
    m_slider->setAccessibleName(tr("Sensitivity"));
    // The range must be set before the value, since a slider limits its value to the current
    // range. A threshold above the maximum is therefore lowered to it.
    m_slider->setRange(0, kMaxThresholdFactor * tools::kBlankThreshold);
    m_slider->setSingleStep(kThresholdStep);
    m_slider->setPageStep(10 * kThresholdStep);
    m_slider->setValue(threshold);
    sensitivity->addWidget(m_slider, 1);
    sensitivity->addWidget(new QLabel(tr("more pages"), this));
    column->addLayout(sensitivity);
    m_thresholdText = app::named(new QLabel(this), "LabelThreshold");
    column->addWidget(m_thresholdText);
    m_list = app::named(new QListWidget(this), "ListPages");
    m_list->setAccessibleName(tr("Pages that look blank"));
    m_list->setIconSize(kIconSize);
    m_list->setSpacing(2);
    column->addWidget(m_list, 1);
    m_progress = app::named(new QProgressBar(this), "ProgressMeasure");
    m_progress->setAccessibleName(tr("Measuring progress"));
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_summary = app::named(new QLabel(this), "LabelSummary");
    column->addWidget(m_summary);
    auto* buttons = new QDialogButtonBox(this);
    m_remove = app::named(buttons->addButton(tr("Remove Ticked Pages"), QDialogButtonBox::AcceptRole),
                          "ButtonRemove");
    app::named(buttons->addButton(QDialogButtonBox::Cancel), "ButtonCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &BlankReviewWindow::Measure);
    connect(m_slider, &QSlider::valueChanged, this, &BlankReviewWindow::thresholdMoved);
    connect(m_list, &QListWidget::itemChanged, this, &BlankReviewWindow::ticked);
    resize(520, 600);
    // Called directly to fill in the threshold text, as the slider got its value before its signal
    // was connected. This also starts the timer, which is stopped again so that opening the window
    // does not measure by itself.
    thresholdMoved();
    m_settle->stop();
}

int BlankReviewWindow::Threshold() const { return m_slider->value(); }

void BlankReviewWindow::thresholdMoved() {
    m_thresholdText->setText(
        tr("Pages whose figure is below %1 (on the scale of an A4 page at 300 dpi; %2 by default) look blank.")
            .arg(Threshold())
            .arg(tools::kBlankThreshold));
    // Starting a running timer begins its wait anew, so a drag leads to one measure, 250 ms after
    // the last move.
    m_settle->start();
}

void BlankReviewWindow::Measure() {
    // Reached when the timer fires while the outer call is processing events. The flag makes the
    // outer search stop at its current page and start over with the new threshold.
    if (m_measuring) {
        m_again = true;
        return;
    }
    m_measuring = true;
    // The list still shows the result of the previous threshold, so it cannot be accepted until
    // the new one is in.
    m_remove->setEnabled(false);
    m_progress->show();
    // The bar receives page numbers, so the last one fills it. The maximum is at least 1 because a
    // range from 0 to 0 would show a busy indicator.
    m_progress->setRange(0, std::max(m_document.Count() - 1, 1));
    std::vector<tools::BlankPage> blank;
    bool failed = false;
    do {
        m_again = false;
        try {
            blank = tools::findBlankPages(m_document, Threshold(), [this](int page) {
                m_progress->setValue(page);
                QCoreApplication::processEvents();
                // A window that is not visible stops the search before the next page, so Measure
                // has to be called after the window is shown to find anything.
                return !m_again && isVisible();
            });
        } catch (const std::exception& failure) {
            m_summary->setText(app::translatedCoreText(QString::fromStdString(failure.what())));
            // Ends the loop even if a restart is pending. The return below then keeps the earlier
            // list, leaves the error in the summary and leaves the remove button disabled.
            failed = true;
        }
    } while (m_again && isVisible() && !failed);
    m_measuring = false;
    m_progress->hide();
    if (failed) return;
    m_blank = std::move(blank);
    fillList();
    m_remove->setEnabled(true);
}

void BlankReviewWindow::fillList() {
    // Items belong to the list from their construction, so setting their data would emit
    // itemChanged. At that point an item has no check state yet and reads as unticked, and the
    // handler would record its page as one to keep.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const tools::BlankPage& page : m_blank) {
        QPixmap thumbnail;
        try {
            // Scaled first and framed afterwards, so the frame stays one pixel wide at any page
            // size.
            thumbnail = framed(QPixmap::fromImage(app::toQImage(m_previews.Of(m_document, page.page)))
                                   .scaled(kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } catch (const std::exception&) {
            // Listed without a thumbnail.
        }
        auto* item = new QListWidgetItem(QIcon(thumbnail),
                                         tr("Page %1\nFigure %2, blank below %3")
                                             .arg(page.page + 1)
                                             .arg(page.reading.coverage)
                                             .arg(page.reading.threshold),
                                         m_list);
        item->setData(Qt::UserRole, page.page);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The pages to keep outlive the list: one that drops out at a lower threshold and returns
        // at a higher one is still unticked.
        item->setCheckState(m_kept.count(page.page) != 0 ? Qt::Unchecked : Qt::Checked);
    }
    showSummary();
}

void BlankReviewWindow::ticked(QListWidgetItem* item) {
    const int page = item->data(Qt::UserRole).toInt();
    if (item->checkState() == Qt::Checked) m_kept.erase(page);
    else m_kept.insert(page);
    showSummary();
}

// Follows the measured pages, which come in ascending order. Kept pages that are not listed at the
// current threshold have no effect.
std::vector<int> BlankReviewWindow::PagesToRemove() const {
    std::vector<int> pages;
    for (const tools::BlankPage& page : m_blank)
        if (m_kept.count(page.page) == 0) pages.push_back(page.page);
    return pages;
}

void BlankReviewWindow::showSummary() {
    const auto ticked = PagesToRemove().size();
    m_summary->setText((ticked == 1 ? tr("%1 of %2 page is ticked for removal.")
                                    : tr("%1 of %2 pages are ticked for removal."))
                           .arg(ticked)
                           .arg(m_document.Count()));
    // With nothing ticked the button stays enabled and only its text changes.
    m_remove->setText(ticked == 0 ? tr("Remove No Pages") : tr("Remove Ticked Pages"));
}

}  // namespace pagimo::plix
