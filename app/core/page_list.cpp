/*
 * Keeps the pages and one selection index, -1 for none, and adjusts that index as pages come and
 * go. Inserting, deleting and clearing call the callback last, so it sees the list in its new
 * state.
 */
#include "app/core/page_list.h"

#include <cassert>

namespace pagimo::app {

void PageList::SelectImage(int i) {
    if (i < 0 || i >= ImageCount()) return;
    m_selected = i;
    changed();
}

void PageList::Deselect() {
    if (m_selected < 0) return;
    m_selected = -1;
    changed();
}

formats::TIEBitmap& PageList::SelectedBitmap() {
    assert(!m_pages.empty());
    if (m_selected < 0) m_selected = 0;
    return m_pages[static_cast<std::size_t>(m_selected)].bitmap;
}

formats::TIOParamsVals& PageList::Params(int i) { return m_pages.at(static_cast<std::size_t>(i)).params; }
const formats::TIOParamsVals& PageList::Params(int i) const {
    return m_pages.at(static_cast<std::size_t>(i)).params;
}
formats::TIEBitmap& PageList::Bitmap(int i) { return m_pages.at(static_cast<std::size_t>(i)).bitmap; }
const formats::TIEBitmap& PageList::Bitmap(int i) const {
    return m_pages.at(static_cast<std::size_t>(i)).bitmap;
}

int PageList::ImageWidth(int i) const { return i >= 0 && i < ImageCount() ? Bitmap(i).Width() : 0; }
int PageList::ImageHeight(int i) const { return i >= 0 && i < ImageCount() ? Bitmap(i).Height() : 0; }

int PageList::InsertImage(formats::TIEBitmap bitmap, formats::TIOParamsVals params) {
    // Pages inserted one after another keep their order, since the selection moves on each time:
    // with page 1 selected, two inserts land at 1 and 2.
    const int at = m_selected >= 0 ? m_selected : ImageCount();
    m_pages.insert(m_pages.begin() + at, Page{std::move(bitmap), std::move(params)});
    // The selected page keeps its selection; it has moved one place on.
    if (m_selected >= 0) ++m_selected;
    changed();
    return at;
}

void PageList::DeleteImage(int i) {
    if (i < 0 || i >= ImageCount()) return;
    m_pages.erase(m_pages.begin() + i);
    // With page 2 of three selected, deleting page 0 or page 2 gives selection 1; deleting the
    // only page, when selected, gives -1.
    if (m_selected > i || m_selected >= ImageCount()) --m_selected;
    changed();
}

void PageList::ClearImages() {
    m_pages.clear();
    m_selected = -1;
    changed();
}

void PageList::changed() const {
    if (m_onChanged) m_onChanged();
}

}  // namespace pagimo::app
