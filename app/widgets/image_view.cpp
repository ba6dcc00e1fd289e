#include "app/widgets/image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "app/core/bitmap_transform.h"
#include "app/core/page_preview.h"
#include "app/widgets/image_display.h"
#include "formats/pixel_convert.h"

namespace pagimo::app {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

constexpr double kHandleReach = 5.0;  // screen pixels around a handle that grab it
constexpr int kHandleSize = 6;
// Largest reduced picture kept between paints (pixels); larger zooms draw directly.
constexpr double kMaxCachedPixels = 64.0 * 1024 * 1024;

// The picture the view keeps of a page: where Qt draws the bitmap's rows as they are, an
// image over those rows, no copy of the page (wraps is then true); otherwise a converted
// copy. A bilevel page is drawn from its own bits (1 = white, first pixel in the high bit).
QImage pictureOf(TIEBitmap& bitmap, bool& wraps) {
    wraps = false;
    if (bitmap.Empty()) return {};
    QImage::Format format = QImage::Format_Invalid;
    switch (bitmap.PixelFormat()) {
    case TIEPixelFormat::ie1g: format = QImage::Format_Mono; break;
    case TIEPixelFormat::ie8g: format = QImage::Format_Grayscale8; break;
    case TIEPixelFormat::ie16g: format = QImage::Format_Grayscale16; break;
    case TIEPixelFormat::ie24RGB: format = QImage::Format_BGR888; break;
    case TIEPixelFormat::ie32RGB: format = QImage::Format_RGB32; break;
    case TIEPixelFormat::ie8p: format = QImage::Format_Indexed8; break;
    default: return toQImage(bitmap);
    }
    // A writable image over memory it does not own is never copied by Qt for a colour
    // table; the view only ever reads it.
    QImage image(bitmap.Row(0), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.RowLength()),
                 format);
    if (format == QImage::Format_Mono) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> colours;
        for (const auto& entry : bitmap.Palette()) colours << qRgb(entry.red, entry.green, entry.blue);
        image.setColorTable(colours);
    }
    wraps = true;
    return image;
}

// The pixels from corner a to corner b, both included, in whatever order.
QRect spanning(QPoint a, QPoint b) {
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))};
}

// The part of rect on the page; a rectangle that misses the page is no selection.
QRect clippedTo(const QRect& rect, const TIEBitmap& bitmap) {
    const QRect part = rect.intersected(QRect(0, 0, bitmap.Width(), bitmap.Height()));
    return part.isEmpty() ? QRect() : part;
}

// The page pixel under a point in page coordinates.
QPoint pixelAt(const QPointF& point) {
    return {static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y()))};
}

}  // namespace

TImageEnView::TImageEnView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::CrossCursor);
    viewport()->setAutoFillBackground(true);
}

void TImageEnView::SetBitmap(TIEBitmap bitmap) {
    m_bitmap = std::move(bitmap);
    pageChanged();
}

void TImageEnView::Update() { pageChanged(); }

// The page may have a new size (rotated, cropped, replaced): the selection keeps only
// what still lies on it, and one that misses the page is gone.
void TImageEnView::pageChanged() {
    m_selection = clippedTo(m_selection, m_bitmap);
    // The old page's pictures go before the new one is made, so two never coexist.
    m_picture = QImage();
    m_scaled = QImage();
    m_picture = pictureOf(m_bitmap, m_pictureWrapsPage);
    if (m_autoFit) Fit();
    layoutScrollBars();
    viewport()->update();
}

void TImageEnView::SetZoom(double percent) {
    if (!(percent > 0.0) || !std::isfinite(percent)) return;
    m_zoom = percent;
    layoutScrollBars();
    viewport()->update();
}

void TImageEnView::SetAutoFit(bool on) {
    m_autoFit = on;
    if (on) Fit();
}

void TImageEnView::SetZoomFilter(ZoomFilter filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    m_scaled = QImage();
    viewport()->update();
}

void TImageEnView::Fit() {
    if (m_bitmap.Empty()) return;
    const QSize area = maximumViewportSize();
    SetZoom(100.0 * std::min(static_cast<double>(area.width()) / m_bitmap.Width(),
                             static_cast<double>(area.height()) / m_bitmap.Height()));
}

void TImageEnView::FitWidth() {
    if (m_bitmap.Empty()) return;
    const QSize area = maximumViewportSize();
    double zoom = 100.0 * area.width() / m_bitmap.Width();
    if (m_bitmap.Height() * zoom / 100.0 > area.height()) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        zoom = 100.0 * std::max(1, area.width() - bar) / m_bitmap.Width();
    }
    SetZoom(zoom);
}

void TImageEnView::Select(const QRect& rect) {
    m_selection = clippedTo(rect, m_bitmap);
    viewport()->update();
}

void TImageEnView::Deselect() {
    m_selection = QRect();
    m_drag = Drag::None;
    viewport()->update();
}

bool TImageEnView::CropSel() {
    if (!HasSelection()) return false;
    TIEBitmap part = CropBitmap(m_bitmap, m_selection.x(), m_selection.y(), m_selection.width(),
                                m_selection.height());
    if (part.Empty()) return false;
    m_undo = std::exchange(m_bitmap, std::move(part));
    m_undoSelection = std::exchange(m_selection, QRect(0, 0, m_bitmap.Width(), m_bitmap.Height()));
    m_hasUndo = true;
    pageChanged();
    return true;
}

bool TImageEnView::Undo() {
    if (!m_hasUndo) return false;
    m_bitmap = std::move(m_undo);
    m_undo = TIEBitmap();
    m_selection = m_undoSelection;
    m_hasUndo = false;
    pageChanged();
    return true;
}

QSizeF TImageEnView::scaledSize() const {
    return QSizeF(m_bitmap.Width(), m_bitmap.Height()) * (m_zoom / 100.0);
}

QPointF TImageEnView::pageOrigin() const {
    const QSizeF size = scaledSize();
    const QSize area = viewport()->size();
    const double x = size.width() < area.width() ? (area.width() - size.width()) / 2.0
                                                 : -horizontalScrollBar()->value();
    const double y = size.height() < area.height() ? (area.height() - size.height()) / 2.0
                                                   : -verticalScrollBar()->value();
    return {std::floor(x), std::floor(y)};
}

QPointF TImageEnView::toPage(const QPointF& viewPoint) const {
    return (viewPoint - pageOrigin()) / (m_zoom / 100.0);
}

QRectF TImageEnView::toView(const QRect& pageRect) const {
    const double scale = m_zoom / 100.0;
    return {pageOrigin() + QPointF(pageRect.topLeft()) * scale, QSizeF(pageRect.size()) * scale};
}

void TImageEnView::layoutScrollBars() {
    const QSizeF size = scaledSize();
    const QSize area = viewport()->size();
    // Rounded, so a fitted page whose size is a hair above the view shows no scroll bar.
    const auto range = [](double content, int visible) {
        return std::max(0, static_cast<int>(std::lround(content)) - visible);
    };
    horizontalScrollBar()->setRange(0, range(size.width(), area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, range(size.height(), area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void TImageEnView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_autoFit) Fit();
    layoutScrollBars();
}

void TImageEnView::scrollContentsBy(int, int) { viewport()->update(); }

// The reduced page at the screen's own pixels (twice as many each way at a device pixel
// ratio of 2), so the painter draws it one to one instead of magnifying it.
// A picture over the page's rows follows the page: the bitmap changed in place keeps its
// buffer, but one replaced by an operation that has not called Update() yet has another,
// and the picture is made again rather than read from memory the page no longer owns.
void TImageEnView::followPage() {
    if (!m_pictureWrapsPage) return;
    const bool same = !m_bitmap.Empty() && m_picture.constBits() == m_bitmap.Row(0) &&
                      m_picture.width() == m_bitmap.Width() && m_picture.height() == m_bitmap.Height() &&
                      static_cast<std::size_t>(m_picture.bytesPerLine()) == m_bitmap.RowLength() &&
                      m_picture.depth() == m_bitmap.BitsPerPixel();
    if (same) return;
    m_scaled = QImage();
    m_picture = pictureOf(m_bitmap, m_pictureWrapsPage);
}

const QImage& TImageEnView::scaledPicture() {
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize target = (scaledSize() * ratio).toSize();
    if (m_scaled.size() != target || m_scaled.devicePixelRatio() != ratio) {
        const auto mode = m_filter == ZoomFilter::Triangle ? Qt::SmoothTransformation : Qt::FastTransformation;
        // Qt scales from a 32-bit copy of what it is given. A page more than twice the
        // target each way is first reduced by a box filter to at most twice it, so that
        // copy is of the small picture, not of the page.
        if (target.width() > 0 && target.height() > 0 &&
            (m_bitmap.Width() > 2 * target.width() || m_bitmap.Height() > 2 * target.height())) {
            const TIEBitmap reduced = PreviewCopy(m_bitmap, 2 * target.width(), 2 * target.height());
            m_scaled = toQImage(reduced).scaled(target, Qt::IgnoreAspectRatio, mode);
        } else {
            m_scaled = m_picture.scaled(target, Qt::IgnoreAspectRatio, mode);
        }
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

void TImageEnView::paintEvent(QPaintEvent* event) {
    followPage();
    QPainter painter(viewport());
    if (m_picture.isNull()) return;
    const QSizeF size = scaledSize();
    const QPointF origin = pageOrigin();
    const qreal ratio = viewport()->devicePixelRatioF();
    if (m_zoom * ratio <= 100.0 && size.width() * size.height() * ratio * ratio <= kMaxCachedPixels) {
        const QImage& scaled = scaledPicture();
        if (!scaled.isNull()) painter.drawImage(origin, scaled);
    } else {
        // Draw only the part of the page that is exposed, magnified by the painter (which
        // works in the screen's own pixels).
        const QRectF exposed(toPage(event->rect().topLeft()),
                             toPage(event->rect().bottomRight() + QPoint(1, 1)));
        const QRect source = exposed.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(m_picture.rect());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_filter == ZoomFilter::Triangle);
        if (m_picture.format() == QImage::Format_Mono) {
            // Only the exposed part of a bilevel page is made grey for the painter.
            painter.drawImage(toView(source),
                              m_picture.copy(source).convertToFormat(QImage::Format_Grayscale8));
        } else {
            painter.drawImage(toView(source), m_picture, source);
        }
    }
    if (!HasSelection()) return;
    const QRectF box = toView(m_selection);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    const std::array<QPointF, 8> handles{box.topLeft(),
                                         box.topRight(),
                                         box.bottomRight(),
                                         box.bottomLeft(),
                                         QPointF(box.center().x(), box.top()),
                                         QPointF(box.right(), box.center().y()),
                                         QPointF(box.center().x(), box.bottom()),
                                         QPointF(box.left(), box.center().y())};
    for (const QPointF& point : handles)
        painter.drawRect(
            QRectF(point - QPointF(kHandleSize / 2.0, kHandleSize / 2.0), QSizeF(kHandleSize, kHandleSize)));
}

// Handles: 0..3 the corners clockwise from the top left, 4..7 the edges top, right,
// bottom, left. -1 when the point grabs none.
int TImageEnView::handleAt(const QPointF& viewPoint) const {
    if (!HasSelection()) return -1;
    const QRectF box = toView(m_selection);
    const bool nearLeft = std::abs(viewPoint.x() - box.left()) <= kHandleReach;
    const bool nearRight = std::abs(viewPoint.x() - box.right()) <= kHandleReach;
    const bool nearTop = std::abs(viewPoint.y() - box.top()) <= kHandleReach;
    const bool nearBottom = std::abs(viewPoint.y() - box.bottom()) <= kHandleReach;
    const bool withinX = viewPoint.x() >= box.left() - kHandleReach &&
                         viewPoint.x() <= box.right() + kHandleReach;
    const bool withinY = viewPoint.y() >= box.top() - kHandleReach &&
                         viewPoint.y() <= box.bottom() + kHandleReach;
    if (nearTop && nearLeft) return 0;
    if (nearTop && nearRight) return 1;
    if (nearBottom && nearRight) return 2;
    if (nearBottom && nearLeft) return 3;
    if (nearTop && withinX) return 4;
    if (nearRight && withinY) return 5;
    if (nearBottom && withinX) return 6;
    if (nearLeft && withinY) return 7;
    return -1;
}

void TImageEnView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_bitmap.Empty()) return;
    const QPointF page = toPage(event->position());
    m_dragStart = page;
    m_dragStartRect = m_selection;
    m_handle = handleAt(event->position());
    if (m_handle >= 0) {
        m_drag = Drag::Resize;
    } else if (HasSelection() && QRectF(m_selection).contains(page)) {
        m_drag = Drag::Move;
    } else {
        m_drag = Drag::Draw;
        m_selection = QRect();
        viewport()->update();
    }
}

void TImageEnView::dragTo(const QPointF& pagePoint) {
    const QPoint start = pixelAt(m_dragStart);
    const QPoint now = pixelAt(pagePoint);
    QRect rect = m_dragStartRect;
    switch (m_drag) {
    case Drag::Draw: rect = spanning(start, now); break;
    case Drag::Move: {
        const QPoint shift = now - start;
        const int dx = std::clamp(shift.x(), -rect.left(), m_bitmap.Width() - 1 - rect.right());
        const int dy = std::clamp(shift.y(), -rect.top(), m_bitmap.Height() - 1 - rect.bottom());
        rect.translate(dx, dy);
        break;
    }
    case Drag::Resize:
        if (m_handle == 0 || m_handle == 3 || m_handle == 7) rect.setLeft(now.x());
        if (m_handle == 1 || m_handle == 2 || m_handle == 5) rect.setRight(now.x());
        if (m_handle == 0 || m_handle == 1 || m_handle == 4) rect.setTop(now.y());
        if (m_handle == 2 || m_handle == 3 || m_handle == 6) rect.setBottom(now.y());
        rect = spanning(rect.topLeft(), rect.bottomRight());
        break;
    case Drag::None: return;
    }
    m_selection = clippedTo(rect, m_bitmap);
    viewport()->update();
}

void TImageEnView::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag != Drag::None) dragTo(toPage(event->position()));
}

void TImageEnView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) return;
    dragTo(toPage(event->position()));
    m_drag = Drag::None;
    if (m_selection.width() < 2 || m_selection.height() < 2) Deselect();
}

}  // namespace pagimo::app
