// The strip's mouse and keys: selecting one page or several, and dragging the selected
// pages to another place.
#include "app/widgets/image_mview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

namespace pagimo::app {

namespace {

constexpr int kScrollMargin = 24;  // pixels from an edge within which a drag scrolls
// Scroll bar units moved per timer tick: with the 40 ms interval below, a drag held at an edge
// scrolls about 500 units a second.
constexpr int kScrollStep = 20;
constexpr int kScrollInterval = 40;  // milliseconds

// Both ends are included and may come in either order: rangeOf(5, 2) gives 2, 3, 4, 5.
std::vector<int> rangeOf(int a, int b) {
    std::vector<int> pages(static_cast<std::size_t>(std::abs(b - a) + 1));
    std::iota(pages.begin(), pages.end(), std::min(a, b));
    return pages;
}

}  // namespace

// Cleans the list before storing it, so callers may pass duplicates, any order and stale indexes.
// With 5 pages, {7, 3, 1, 3} and current 2 become {1, 3} with current 1; without multi-select,
// just {1}.
void TImageEnMView::SetSelectedImages(std::vector<int> pages, int current) {
    std::erase_if(pages, [this](int i) { return i < 0 || i >= ImageCount(); });
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // The binary search needs the sort above. After this line current is -1 exactly when no page
    // is left, which keeps m_selected and the selected page of m_pages in step.
    if (!std::binary_search(pages.begin(), pages.end(), current)) current = pages.empty() ? -1 : pages.front();
    if (!m_multiSelect && current >= 0) pages = {current};
    m_selected = std::move(pages);
    if (current < 0) Deselect();
    else SelectImage(current);
    // Every selection restarts the Shift anchor here, so clickAt sets it again afterwards where it
    // must differ.
    m_anchor = current;
    viewport()->update();
}

void TImageEnMView::SelectAll() {
    if (!m_multiSelect || ImageCount() == 0) return;
    userSelect(rangeOf(0, ImageCount() - 1), std::max(SelectedIndex(), 0));
}

// An index out of range changes nothing and emits nothing, so a click between thumbnails (-1)
// keeps the selection.
void TImageEnMView::userSelect(int index) {
    if (index < 0 || index >= ImageCount()) return;
    userSelect({index}, index);
}

// Signals go out after the state is stored, so slots read the new selection. An emptied selection
// emits SelectionChanged alone.
void TImageEnMView::userSelect(std::vector<int> pages, int current) {
    SetSelectedImages(std::move(pages), current);
    if (SelectedIndex() >= 0) emit ImageSelect(SelectedIndex());
    emit SelectionChanged();
}

void TImageEnMView::clickAt(int index, Qt::KeyboardModifiers modifiers) {
    if (!m_multiSelect || index < 0) {
        userSelect(index);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        // Read before userSelect, which overwrites the anchor. With anchor 2, Shift-clicking 5
        // selects 2 to 5, and Shift-clicking 0 next selects 0 to 2.
        const int from = m_anchor >= 0 ? m_anchor : std::max(SelectedIndex(), 0);
        std::vector<int> pages = rangeOf(from, index);
        if (modifiers & Qt::ControlModifier) pages.insert(pages.end(), m_selected.begin(), m_selected.end());
        userSelect(std::move(pages), index);
        m_anchor = from;
    } else if (modifiers & Qt::ControlModifier) {
        // Ctrl toggles the page. From {1, 3, 5} with 3 current, Ctrl-clicking 3 leaves {1, 5}, and
        // SetSelectedImages makes 1 current because 3 is gone.
        const bool wasSelected = std::binary_search(m_selected.begin(), m_selected.end(), index);
        std::vector<int> pages = m_selected;
        if (wasSelected) std::erase(pages, index);
        else pages.push_back(index);
        // A page taken out of the selection gives the current place to one left in it.
        userSelect(std::move(pages), wasSelected ? SelectedIndex() : index);
        // The anchor goes to the clicked page even when it was just taken out.
        m_anchor = index;
    } else {
        userSelect(index);
    }
}

void TImageEnMView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int index = ImageAt(at);
    m_pressed = true;
    m_pressAt = at;
    m_pressedSelected = -1;
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0;
    // A plain press on one of several selected pages may start dragging them all.
    if (m_multiSelect && plain && index >= 0 && m_selected.size() > 1 &&
        std::binary_search(m_selected.begin(), m_selected.end(), index)) {
        // Selecting now would lose the other pages before a drag could start, so the release
        // decides.
        m_pressedSelected = index;
        return;
    }
    clickAt(index, event->modifiers());
}

void TImageEnMView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !m_dragReorder || (event->buttons() & Qt::LeftButton) == 0) return;
    const QPoint at = event->position().toPoint();
    if (m_dropGap < 0) {
        // Judged by where the press landed, not where the pointer is now. A press on an unselected
        // page has already selected it, so it can be dragged at once; one that Ctrl took out
        // cannot.
        const bool onSelected = std::binary_search(m_selected.begin(), m_selected.end(), ImageAt(m_pressAt));
        if (!onSelected || (at - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
        m_pressedSelected = -1;
        if (!m_dragScroll.isActive()) {
            // Each drag passes here again; without the unique connection, every tick would call
            // the slot once per earlier drag.
            connect(&m_dragScroll, &QTimer::timeout, this, &TImageEnMView::scrollWhileDragging,
                    Qt::UniqueConnection);
            m_dragScroll.start(kScrollInterval);
        }
    }
    dragTo(at);
}

void TImageEnMView::dragTo(const QPoint& point) {
    m_dragAt = point;
    m_dropGap = GapAt(point);
    viewport()->update();
}

// Runs on the timer so that scrolling goes on while the pointer rests near an edge.
void TImageEnMView::scrollWhileDragging() {
    if (m_dropGap < 0) return;
    QScrollBar* bar = horizontalScrollBar();
    if (m_dragAt.x() < kScrollMargin) bar->setValue(bar->value() - kScrollStep);
    else if (m_dragAt.x() > viewport()->width() - kScrollMargin) bar->setValue(bar->value() + kScrollStep);
    // The pages have moved under a still pointer, so the gap is worked out again.
    dragTo(m_dragAt);
}

void TImageEnMView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = false;
    m_dragScroll.stop();
    if (m_dropGap >= 0) {
        const int gap = m_dropGap;
        // Cleared before the signal, so a slot already sees DropGap() as -1.
        m_dropGap = -1;
        viewport()->update();
        emit ImagesMoved(QList<int>(m_selected.begin(), m_selected.end()), gap);
        return;
    }
    // No drag came of the press, so it counts as a plain click and leaves only this page selected.
    if (m_pressedSelected >= 0) userSelect(m_pressedSelected);
    m_pressedSelected = -1;
}

// Does not pass the event to mousePressEvent, so the second press neither changes the selection
// nor arms a drag.
void TImageEnMView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = ImageAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) emit ImageDoubleClick(index);
}

void TImageEnMView::keyPressEvent(QKeyEvent* event) {
    if (m_dropGap >= 0 && event->key() == Qt::Key_Escape) {
        // The drag is given up; nothing moves.
        m_dropGap = -1;
        // Otherwise the next move with the button still down would start the drag again.
        m_pressed = false;
        m_dragScroll.stop();
        viewport()->update();
        return;
    }
    // With nothing selected, Right goes to page 0 and Left gives -1, which the range check below
    // ignores, as it does End on an empty strip.
    const int from = std::max(SelectedIndex(), 0);
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Left: to = from - 1; break;
    case Qt::Key_Right: to = SelectedIndex() < 0 ? 0 : from + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = ImageCount() - 1; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (to < 0 || to >= ImageCount()) return;
    // Shift with an arrow key widens the selection from where it started.
    clickAt(to, event->modifiers() & Qt::ShiftModifier);
}

}  // namespace pagimo::app
