// The multi-page document in memory: an ordered list of pages, each a bitmap with its
// own I/O parameters, with at most one selected page. Views observe it; they do not own
// the pages.
#pragma once

#include <functional>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"

namespace pagimo::app {

struct Page {
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
};

class PageList {
public:
    int ImageCount() const { return static_cast<int>(m_pages.size()); }

    // Makes page i the selected one; an index outside 0..ImageCount()-1 is ignored.
    void SelectImage(int i);
    // Afterwards no page is selected, so an inserted page is appended.
    void Deselect();
    // Index of the selected page, -1 when none is selected.
    int SelectedIndex() const { return m_selected; }
    // The selected page's bitmap, selecting page 0 first when none is selected. The list
    // must not be empty.
    formats::TIEBitmap& SelectedBitmap();

    // Parameters of page i (0-based); i must be in range.
    formats::TIOParamsVals& Params(int i);
    const formats::TIOParamsVals& Params(int i) const;
    formats::TIEBitmap& Bitmap(int i);
    const formats::TIEBitmap& Bitmap(int i) const;

    // Size of page i in pixels; 0 for an index out of range.
    int ImageWidth(int i) const;
    int ImageHeight(int i) const;

    // Inserts a page at the selected position (before the selected page), or appends it
    // when none is selected. Returns the new page's index.
    int InsertImage(formats::TIEBitmap bitmap, formats::TIOParamsVals params);
    void DeleteImage(int i);
    void ClearImages();

    // Called after every change of the list's content or selection.
    void setOnChanged(std::function<void()> callback) { m_onChanged = std::move(callback); }

private:
    void changed() const;

    std::vector<Page> m_pages;
    int m_selected = -1;
    std::function<void()> m_onChanged;
};

}  // namespace pagimo::app
