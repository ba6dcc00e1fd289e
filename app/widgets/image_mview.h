// The thumbnail strip: a page list shown as one row of thumbnails, scrolled sideways,
// with one selected page framed. It owns the pages; TImageEnMIO reads and writes them.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <cstddef>
#include <list>
#include <string>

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

signals:
    // The user selected page `index` with the mouse or the keyboard.
    void ImageSelect(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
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
