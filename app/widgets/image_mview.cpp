/*
 * Shows the pages as one horizontal row of thumbnails with a selection, page numbers and a marker
 * for dragged pages. Positions follow from a fixed pitch, thumbnail width plus spacing, and the
 * scroll bar's value, so hit testing and painting share the same arithmetic. A change in the page
 * list arrives at pagesChanged, which brings the selection, the cache and the scroll range up to
 * date before it repaints. Painting asks for the thumbnails in view, which are made on demand and
 * kept in a list with the most recently used first.
 */
#include "app/widgets/image_mview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "app/core/document_io.h"
#include "app/widgets/image_display.h"

namespace pagimo::app {

namespace {

constexpr int kSpacing = 6;      // between thumbnails and around the row
constexpr int kPageInset = 4;    // between a thumbnail's box and the page drawn in it
constexpr int kMarkerWidth = 4;  // of the line that shows where dragged pages would go
// Thumbnails kept for pages out of sight, so scrolling back does not draw them again.
constexpr std::size_t kThumbnailBudget = std::size_t{16} << 20;

}  // namespace

TImageEnMView::TImageEnMView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // There is a single row, so only the horizontal bar is used.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    // From here on changes to the page list reach the view through this callback, which holds the
    // view's own pointer.
    m_pages.setOnChanged([this] { pagesChanged(); });
}

void TImageEnMView::SetThumbWidth(int width) {
    if (width == m_thumbWidth) return;
    m_thumbWidth = width;
    // The width sets the pitch and so the length of the row. The height does not, which is why
    // SetThumbHeight leaves the scroll bar alone. Neither clears the cache: thumbnail() compares
    // sizes and replaces an entry that no longer fits.
    layoutScrollBar();
    viewport()->update();
}

void TImageEnMView::SetThumbHeight(int height) {
    if (height == m_thumbHeight) return;
    m_thumbHeight = height;
    viewport()->update();
}

void TImageEnMView::SetSelectionColor(const QColor& colour) {
    m_selectionColour = colour;
    viewport()->update();
}

void TImageEnMView::SetSelectionWidth(int width) {
    m_selectionWidth = width;
    viewport()->update();
}

void TImageEnMView::SetThumbnailsBorderColor(const QColor& colour) {
    m_borderColour = colour;
    viewport()->update();
}

void TImageEnMView::UpdateImage(int i) {
    // The cache knows a page by the address of its pixels and cannot notice that they were changed
    // in place, so the entry is removed here. If the page has received a new buffer instead, the
    // sweep below removes the entry of the old one.
    if (i >= 0 && i < ImageCount()) dropThumbnail(m_pages.Bitmap(i).Pixels().data());
    dropUnusedThumbnails();
    viewport()->update();
}

// In viewport coordinates. With thumbnails 100 wide and no scrolling, page index 2 starts at 6 + 2
// * 106 = 218.
QRect TImageEnMView::ThumbRect(int i) const {
    const int x = kSpacing + i * (m_thumbWidth + kSpacing) - horizontalScrollBar()->value();
    return {x, kSpacing, m_thumbWidth, m_thumbHeight};
}

int TImageEnMView::ImageAt(const QPoint& point) const {
    const int x = point.x() + horizontalScrollBar()->value() - kSpacing;
    if (x < 0) return -1;
    // The division only finds the cell. The test below turns away a point in the spacing to the
    // right of a thumbnail, or above or below the row.
    const int i = x / (m_thumbWidth + kSpacing);
    if (i >= ImageCount() || !ThumbRect(i).contains(point)) return -1;
    return i;
}

int TImageEnMView::GapAt(const QPoint& point) const {
    const int pitch = m_thumbWidth + kSpacing;
    // Gap i lies before page i, and gap ImageCount() after the last page. Half a pitch is added so
    // that the division rounds to the nearest gap: at width 100, a point 30 pixels into page 2
    // gives 295 / 106 = 2, and one 80 pixels in gives 345 / 106 = 3.
    const int x = point.x() + horizontalScrollBar()->value() - kSpacing + pitch / 2;
    return std::clamp(x < 0 ? 0 : x / pitch, 0, ImageCount());
}

void TImageEnMView::pagesChanged() {
    // Pages may have been removed, and a selected index past the end would no longer name one.
    // Erasing keeps the remaining indexes in order, which the binary search in paintThumbnail
    // relies on.
    std::erase_if(m_selected, [this](int i) { return i >= ImageCount(); });
    if (!m_multiSelect) m_selected.clear();
    const bool countChanged = ImageCount() != m_lastCount;
    const bool selectionChanged = SelectedIndex() != m_lastSelected;
    m_lastCount = ImageCount();
    m_lastSelected = SelectedIndex();
    if (countChanged) {
        dropUnusedThumbnails();
        // Must come before scrolling to the selection. The bar limits its value to its range, so a
        // page just added at the end could not be reached with the old range.
        layoutScrollBar();
    }
    // Scrolls only when the current page changed, so other changes leave the user's scroll
    // position alone.
    if (selectionChanged) scrollToSelected();
    viewport()->update();
}

void TImageEnMView::layoutScrollBar() {
    const int content = kSpacing + ImageCount() * (m_thumbWidth + kSpacing);
    QScrollBar* bar = horizontalScrollBar();
    // Ten pages 100 wide need 6 + 10 * 106 = 1066 pixels; in a viewport of 400 the range is 0 to
    // 666. A row that fits gets the range 0 to 0.
    bar->setRange(0, std::max(0, content - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(m_thumbWidth + kSpacing);
}

void TImageEnMView::scrollToSelected() {
    const int i = SelectedIndex();
    if (i < 0) return;
    const QRect box = ThumbRect(i);
    QScrollBar* bar = horizontalScrollBar();
    // Moves by the least amount that shows the whole box with its spacing, and not at all when it
    // is already in view. In the branch for the right edge the extra 1 is there because
    // QRect::right() is the last pixel inside the box.
    if (box.left() < kSpacing) bar->setValue(bar->value() + box.left() - kSpacing);
    else if (box.right() + kSpacing >= viewport()->width())
        bar->setValue(bar->value() + box.right() + kSpacing + 1 - viewport()->width());
}

void TImageEnMView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport's width, so it is worked out again after each resize.
    layoutScrollBar();
}

void TImageEnMView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int first = std::max(0, (horizontalScrollBar()->value() - kSpacing) / (m_thumbWidth + kSpacing));
    for (int i = first; i < ImageCount(); ++i) {
        // Ends at the first box beyond the right edge, so thumbnails are not made for the pages
        // after it.
        if (ThumbRect(i).left() > viewport()->width()) break;
        paintThumbnail(painter, i);
    }
    // Drawn last, so that it lies on top of the thumbnails.
    paintDropMarker(painter);
}

void TImageEnMView::paintThumbnail(QPainter& painter, int i) {
    const QRect box = ThumbRect(i);
    // Refers to an entry of the cache and is used before the next call, which may evict that
    // entry.
    const QImage& image = thumbnail(i);
    // The page's area, less a strip at the bottom for the number. thumbnail() subtracts the same
    // insets and number height; the two must change together or the image no longer fits its
    // place.
    const QRect inner = box.adjusted(kPageInset, kPageInset, -kPageInset, -kPageInset - numberHeight());
    // The size in logical units: 184 pixels at a ratio of 2 take up 92.
    QRect place(QPoint(), image.deviceIndependentSize().toSize());
    place.moveCenter(inner.center());
    painter.drawImage(place.topLeft(), image);
    painter.setPen(m_borderColour);
    painter.setBrush(Qt::NoBrush);
    // drawRect paints one pixel beyond the rectangle's right and bottom, so extending only the
    // left and top puts the border just outside the image on all four sides.
    painter.drawRect(place.adjusted(-1, -1, 0, 0));
    const bool selected = i == SelectedIndex() || std::binary_search(m_selected.begin(), m_selected.end(), i);
    if (m_showNumbers) {
        // The current page's number is bold, so it can be told among several selected.
        QFont font = painter.font();
        font.setBold(i == SelectedIndex());
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect number(box.left(), inner.bottom() + 1, box.width(), numberHeight());
        painter.drawText(number, Qt::AlignCenter, QString::number(i + 1));
    }
    if (selected) {
        // A pen is centred on its line; moving the line in by half the width keeps the thick frame
        // inside the box.
        const int half = m_selectionWidth / 2;
        painter.setPen(QPen(m_selectionColour, m_selectionWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(box.adjusted(half, half, -half - 1, -half - 1));
    }
}

void TImageEnMView::paintDropMarker(QPainter& painter) {
    // A negative gap means that there is no marker to show.
    if (m_dropGap < 0) return;
    // The middle of the spacing before page m_dropGap, counted as GapAt counts.
    const int x = kSpacing + m_dropGap * (m_thumbWidth + kSpacing) - horizontalScrollBar()->value() -
                  kSpacing / 2;
    const QColor colour = palette().color(QPalette::Highlight);
    painter.fillRect(QRect(x - kMarkerWidth / 2, kSpacing / 2, kMarkerWidth, m_thumbHeight + kSpacing), colour);
}

// Zero without numbers, which gives the strip back to the page image. Switching the numbers
// therefore changes the wanted thumbnail height, and the next paint makes new thumbnails.
int TImageEnMView::numberHeight() const { return m_showNumbers ? fontMetrics().height() + 2 : 0; }

void TImageEnMView::SetShowPageNumbers(bool on) {
    m_showNumbers = on;
    viewport()->update();
}

// Drawn at the screen's own pixels: on a screen of device pixel ratio 2 a thumbnail has
// twice the pixels each way, so it is not magnified when painted.
const QImage& TImageEnMView::thumbnail(int i) {
    // The address of the pixels rather than the page's index, which can shift when pages are added
    // or removed.
    const void* key = m_pages.Bitmap(i).Pixels().data();
    const qreal ratio = devicePixelRatioF();
    // With thumbnails 100 wide at a ratio of 2 this is (100 - 8) * 2 = 184.
    const int width = static_cast<int>(std::lround((m_thumbWidth - 2 * kPageInset) * ratio));
    const int height = static_cast<int>(std::lround((m_thumbHeight - 2 * kPageInset - numberHeight()) * ratio));
    auto found = std::find_if(m_thumbnails.begin(), m_thumbnails.end(), [&](const Thumbnail& t) {
        return t.key == key && t.width == width && t.height == height;
    });
    if (found == m_thumbnails.end()) {
        // Removes this page's thumbnails of other sizes, so a page keeps one entry at most.
        dropThumbnail(key);
        QImage image = thumbnailOf(m_pages.Bitmap(i), width, height);
        image.setDevicePixelRatio(ratio);
        m_thumbnails.push_front({key, width, height, std::move(image)});
        // The new thumbnail stays even when it alone is over the budget.
        while (m_thumbnails.size() > 1 && cachedBytes() > kThumbnailBudget) m_thumbnails.pop_back();
    } else if (found != m_thumbnails.begin()) {
        // Moves the entry to the front without copying its image. Eviction takes from the back, so
        // the thumbnails unused for longest go first.
        m_thumbnails.splice(m_thumbnails.begin(), m_thumbnails, found);
    }
    // In each case the wanted entry is now at the front.
    return m_thumbnails.front().image;
}

void TImageEnMView::dropThumbnail(const void* key) {
    m_thumbnails.remove_if([key](const Thumbnail& t) { return t.key == key; });
}

void TImageEnMView::dropUnusedThumbnails() {
    std::unordered_set<const void*> keys;
    for (int i = 0; i < ImageCount(); ++i) keys.insert(m_pages.Bitmap(i).Pixels().data());
    // An entry whose pixels belong to no page any more has to go, since a later page's buffer
    // could be given the same address.
    m_thumbnails.remove_if([&keys](const Thumbnail& t) { return keys.count(t.key) == 0; });
}

// Counts the bytes of the image pixels only; the budget it is compared with is 16 MiB.
std::size_t TImageEnMView::cachedBytes() const {
    std::size_t bytes = 0;
    for (const Thumbnail& t : m_thumbnails) bytes += static_cast<std::size_t>(t.image.sizeInBytes());
    return bytes;
}

// The app:: is needed: inside the class the plain name would find this method and not the function
// of the same name.
void TImageEnMIO::LoadDocument(const std::string& path) { app::LoadDocument(m_view.Pages(), path); }

void TImageEnMIO::SaveTiffDocument(const std::string& path) { app::SaveTiffDocument(m_view.Pages(), path); }

}  // namespace pagimo::app
