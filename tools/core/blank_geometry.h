// Where the blank-page measure looks on a page, and at what scale. Today's measure works
// in cells of 8 x 1 pixels of an A4 page at 300 dpi, inside fixed margins; a page of
// another resolution is read on that same scale (as if scanned at 300 dpi), a page
// smaller than Letter as if enlarged to Letter's area and one larger than A2 as if
// reduced to A2's, so that margins, cells and sizes mean the same part of every page.
#pragma once

namespace pagimo::tools {

class BlankGeometry {
public:
    // Today's measure on the page's own pixels, whatever its size or resolution.
    static BlankGeometry unscaled(int width, int height);
    // The measure scaled to the page's size and resolution. A resolution outside 36 to
    // 9600 dpi counts as not given (the other axis's, else 300 dpi); one axis more than
    // 4 times the other is read as square.
    static BlankGeometry scaled(int width, int height, int dpiX, int dpiY);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The sampled window in cells (8 scaled pixels across, 1 down), inclusive bounds:
    // cells 15 to cells - 30 of rows 60 to rows - 120 of the scaled page. Empty when the
    // scaled page has fewer than 180 rows or 45 cells.
    bool windowEmpty() const { return m_lastCell < m_firstCell || m_lastRow < m_firstRow; }
    int firstCell() const { return m_firstCell; }
    int lastCell() const { return m_lastCell; }
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }
    // Reference area in cells, (rows - 40) x cells - 3; 0 or less for the tiniest pages.
    long long area() const { return m_area; }

    // Page pixels [begin, end) that make cell `c` across and row `r` down: a partition
    // of the pixels when a cell is a pixel or more, else the one pixel under the cell.
    int cellBegin(int c) const { return begin(c, m_cellWidth); }
    int cellEnd(int c) const { return end(c, m_cellWidth, m_width); }
    int rowBegin(int r) const { return begin(r, m_rowHeight); }
    int rowEnd(int r) const { return end(r, m_rowHeight, m_height); }

    // Whether a cell is a byte of an ie1g row: the page is read at its own scale.
    bool byteCells() const { return m_cellWidth == 8 && m_rowHeight == 1; }

    // A length on the scaled page (in millimetres at 300 dpi) in page pixels.
    double mmAcross(double mm) const;
    double mmDown(double mm) const;

private:
    BlankGeometry(int width, int height, double sx, double sy);
    static int begin(int i, double size);
    static int end(int i, double size, int limit);

    int m_width;
    int m_height;
    double m_cellWidth;  // page pixels per cell across
    double m_rowHeight;  // page pixels per row down
    int m_firstCell = 0;
    int m_lastCell = -1;
    int m_firstRow = 0;
    int m_lastRow = -1;
    long long m_area = 0;
};

}  // namespace pagimo::tools
