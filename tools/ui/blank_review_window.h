// "Review Blank Pages...": the pages the blank-page measure would remove, each with its
// thumbnail and figure, ticked; the user unticks the pages to keep, or moves the
// sensitivity slider to judge every page again, and removes the ticked pages in one step.
#pragma once

#include <QDialog>
#include <set>
#include <vector>

#include "tools/core/page_document.h"
#include "tools/core/page_operations.h"
#include "tools/ui/page_previews.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace pagimo::plix {

class BlankReviewWindow : public QDialog {
    Q_OBJECT
public:
    // Highest threshold the slider reaches, as a multiple of the default.
    static constexpr int kMaxThresholdFactor = 3;
    static constexpr int kThresholdStep = 100;

    // Reviews the document's pages, starting at `threshold` (on the A4 300 dpi scale).
    BlankReviewWindow(tools::PageDocument& document, PagePreviews& previews, int threshold, QWidget* parent);

    // Measures every page at the slider's threshold and lists those judged blank; the
    // pages the user unticked stay unticked. Pending events are let through between
    // pages, and a slider moved meanwhile starts the measure again.
    void Measure();
    int Threshold() const;
    // The pages listed and ticked, ascending.
    std::vector<int> PagesToRemove() const;
    // The pages listed, ticked or not.
    const std::vector<tools::BlankPage>& Listed() const { return m_blank; }
    // For tests: measuring is under way.
    bool Measuring() const { return m_measuring; }

private:
    void thresholdMoved();
    void fillList();
    void ticked(QListWidgetItem* item);
    void showSummary();

    tools::PageDocument& m_document;
    PagePreviews& m_previews;
    QSlider* m_slider = nullptr;
    QLabel* m_thresholdText = nullptr;
    QLabel* m_summary = nullptr;
    QListWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_remove = nullptr;
    QTimer* m_settle = nullptr;  // a slider that stops moving measures again
    std::vector<tools::BlankPage> m_blank;
    std::set<int> m_kept;  // pages the user unticked
    bool m_measuring = false;
    bool m_again = false;
};

}  // namespace pagimo::plix
