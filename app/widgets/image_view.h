// The page view: shows one page bitmap at any zoom with scroll bars, fits it to the view,
// and lets the user draw, move and resize one selection rectangle with the mouse.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include "formats/bitmap.h"

namespace pagimo::app {

class TImageEnView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Resampling when the page is drawn larger or smaller than its pixels.
    enum class ZoomFilter { None, Triangle };

    explicit TImageEnView(QWidget* parent = nullptr);

    // The page in the view. After changing it in place call Update().
    formats::TIEBitmap& Bitmap() { return m_bitmap; }
    const formats::TIEBitmap& Bitmap() const { return m_bitmap; }
    // Replaces the page; a selection is kept, clipped to the new page.
    void SetBitmap(formats::TIEBitmap bitmap);
    // Redraws after the bitmap was changed in place; a selection is clipped to the page
    // as it is now (a rotation may have moved its edges).
    void Update();

    // Magnification in percent (100 = one page pixel per screen pixel).
    double Zoom() const { return m_zoom; }
    void SetZoom(double percent);
    // While on, the view refits the whole page whenever the page or its size changes.
    bool AutoFit() const { return m_autoFit; }
    void SetAutoFit(bool on);
    ZoomFilter Filter() const { return m_filter; }
    void SetZoomFilter(ZoomFilter filter);
    // The largest zoom at which the whole page is visible.
    void Fit();
    // The zoom at which the page width equals the view's inner width.
    void FitWidth();

    // The selection rectangle in page pixels; empty when there is none.
    bool HasSelection() const { return !m_selection.isEmpty(); }
    QRect SelectionRect() const { return m_selection; }
    // Selects a rectangle of the page (clipped to it); an empty one deselects.
    void Select(const QRect& rect);
    void Deselect();

    // Cuts the page down to the selection, keeping the uncut page as the one undo
    // snapshot; the selection then covers the whole cut page. Returns false (nothing
    // changed) without a selection.
    bool CropSel();
    // Gives back the page and its selection as they were before the last CropSel; false
    // when there is none.
    bool Undo();

    // The page as drawn at 100 %, for grabbing and tests (a bilevel page one bit a pixel;
    // for most formats an image over the bitmap's own rows, valid while the page is).
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Draw, Move, Resize };

    void pageChanged();
    void layoutScrollBars();
    QSizeF scaledSize() const;
    QPointF pageOrigin() const;
    QPointF toPage(const QPointF& viewPoint) const;
    QRectF toView(const QRect& pageRect) const;
    int handleAt(const QPointF& viewPoint) const;
    void dragTo(const QPointF& pagePoint);
    const QImage& scaledPicture();
    void followPage();

    formats::TIEBitmap m_bitmap;
    formats::TIEBitmap m_undo;
    QRect m_undoSelection;
    bool m_hasUndo = false;
    QImage m_picture;
    bool m_pictureWrapsPage = false;  // m_picture is drawn from m_bitmap's own rows
    QImage m_scaled;
    double m_zoom = 100.0;
    bool m_autoFit = true;
    ZoomFilter m_filter = ZoomFilter::Triangle;
    QRect m_selection;
    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_dragStart;
    QRect m_dragStartRect;
};

}  // namespace pagimo::app
