// The thumbnail strip: a page list shown as one row of thumbnails, scrolled sideways,
// with the selected page framed. It owns the pages; TImageEnMIO reads and writes them.
// On request several pages can be selected (Ctrl and Shift with the mouse or the arrow
// keys), the selected pages dragged to another place, with a marker where they would
// go, and each page's number shown under its thumbnail.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QList>
#include <QTimer>
#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "app/core/page_list.h"

namespace pagimo::app {

class TImageEnMView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageEnMView(QWidget* parent = nullptr);

    PageList& Pages() { return m_pages; }
    const PageList& Pages() const { return m_pages; }

    int ImageCount() const { return m_pages.ImageCount(); }
    void SelectImage(int i) { m_pages.SelectImage(i); }
    void Deselect() { m_pages.Deselect(); }
    int SelectedIndex() const { return m_pages.SelectedIndex(); }
    formats::TIEBitmap& SelectedBitmap() { return m_pages.SelectedBitmap(); }
    int ImageWidth(int i) const { return m_pages.ImageWidth(i); }
    int ImageHeight(int i) const { return m_pages.ImageHeight(i); }
    void RemoveImage(int i) { m_pages.DeleteImage(i); }
    void ClearImages() { m_pages.ClearImages(); }

    // Size of the box each thumbnail is fitted into, in pixels.
    int ThumbWidth() const { return m_thumbWidth; }
    int ThumbHeight() const { return m_thumbHeight; }
    void SetThumbWidth(int width);
    void SetThumbHeight(int height);

    void SetSelectionColor(const QColor& colour);
    void SetSelectionWidth(int width);
    void SetThumbnailsBorderColor(const QColor& colour);

    // Redraws page i after its bitmap was changed in place.
    void UpdateImage(int i);

    // Index of the thumbnail at a point of the viewport, -1 when none is there.
    int ImageAt(const QPoint& point) const;
    // The thumbnail box of page i in viewport coordinates.
    QRect ThumbRect(int i) const;
    // The gap a drop at a point of the viewport goes to: 0 before the first page, up to
    // ImageCount() after the last.
    int GapAt(const QPoint& point) const;

    // Several pages may be selected (off: one page, as SelectImage makes it).
    void SetMultiSelect(bool on) { m_multiSelect = on; }
    // The selected pages in ascending order; the selected page of Pages() is among them
    // (the current one), or they are empty.
    const std::vector<int>& SelectedImages() const { return m_selected; }
    // Selects the pages (those out of range are dropped) with `current` among them, or
    // none; tells no one.
    void SetSelectedImages(std::vector<int> pages, int current);
    // Every page, the current one kept (page 0 when none was); tells SelectionChanged.
    void SelectAll();
    // The selected pages can be dragged to another place (ImagesMoved).
    void SetDragReorder(bool on) { m_dragReorder = on; }
    // Each page's number (from 1) under its thumbnail.
    void SetShowPageNumbers(bool on);
    // The gap the pages being dragged would go to, -1 when no drag is under way.
    int DropGap() const { return m_dropGap; }

signals:
    // The user selected page `index` with the mouse or the keyboard.
    void ImageSelect(int index);
    // The user changed the selection in any way (SelectedImages()).
    void SelectionChanged();
    // The user dragged `pages` (ascending) to the gap before page `before`; the strip has
    // not moved them, the owner of the document does.
    void ImagesMoved(const QList<int>& pages, int before);
    // The user double-clicked the thumbnail of page `index`.
    void ImageDoubleClick(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A thumbnail drawn for the page whose pixels are at `key`; a page changed in place is
    // dropped by UpdateImage, a turned or replaced page has new pixels and a new key.
    struct Thumbnail {
        const void* key;
        int width;
        int height;
        QImage image;
    };

    void pagesChanged();
    void layoutScrollBar();
    void scrollToSelected();
    void userSelect(int index);
    // The user's selection of `pages` with `current`; tells ImageSelect and SelectionChanged.
    void userSelect(std::vector<int> pages, int current);
    void clickAt(int index, Qt::KeyboardModifiers modifiers);
    void dragTo(const QPoint& point);
    void scrollWhileDragging();
    // Height under each thumbnail taken by its page number (0 when not shown).
    int numberHeight() const;
    void paintThumbnail(QPainter& painter, int i);
    void paintDropMarker(QPainter& painter);
    const QImage& thumbnail(int i);
    void dropThumbnail(const void* key);
    void dropUnusedThumbnails();
    std::size_t cachedBytes() const;

    PageList m_pages;
    int m_thumbWidth = 400;
    int m_thumbHeight = 500;
    QColor m_selectionColour = Qt::red;
    int m_selectionWidth = 3;
    QColor m_borderColour = Qt::black;
    int m_lastCount = 0;
    int m_lastSelected = -1;
    bool m_multiSelect = false;
    bool m_dragReorder = false;
    bool m_showNumbers = false;
    std::vector<int> m_selected;
    int m_anchor = -1;  // where a Shift selection starts
    // A press on a page that is already selected among others collapses the selection
    // to it only when released without a drag.
    int m_pressedSelected = -1;
    QPoint m_pressAt;
    bool m_pressed = false;
    int m_dropGap = -1;  // during a drag
    QPoint m_dragAt;
    QTimer m_dragScroll;
    // Most recently used first; bounded by kThumbnailBudget bytes beyond the visible ones.
    std::list<Thumbnail> m_thumbnails;
};

// The strip's multi-page I/O: reads documents into the strip's pages and writes them.
class TImageEnMIO {
public:
    explicit TImageEnMIO(TImageEnMView& view) : m_view(view) {}

    formats::TIOParamsVals& Params(int i) { return m_view.Pages().Params(i); }
    // See app/core/document_io.h; failures throw pagimo::Error.
    void LoadDocument(const std::string& path);
    void SaveTiffDocument(const std::string& path);

private:
    TImageEnMView& m_view;
};

}  // namespace pagimo::app
