/*
 * Keeps a store of full pages and a list of reduced previews in step: a page goes to the store
 * first and to the list second, so both count pages alike. The store is made by the first AddPage
 * or handed in by Adopt. When a Flush fails, the previews are cut back to the pages the store
 * still counts.
 */
#include "app/core/scan_strip.h"

#include "app/core/page_preview.h"

namespace pagimo::app {

ScanStrip::ScanStrip(PageList& previews, int previewWidth, int previewHeight)
    : m_previews(previews), m_previewWidth(previewWidth), m_previewHeight(previewHeight) {}

int ScanStrip::AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) {
    if (!m_store) m_store = ScanStore::Create(ScanStoreRoot(), m_grey);
    // Reduced before the move below gives the bitmap away; added only after the store accepts the
    // page, so a throw there leaves the list unchanged.
    const formats::TIEBitmap page = PreviewCopy(bitmap, m_previewWidth, m_previewHeight);
    const int index = m_store->AddPage(std::move(bitmap), params);
    addPreview(page, params);
    return index;
}

int ScanStrip::PageCount() const { return m_store ? m_store->PageCount() : 0; }

void ScanStrip::Adopt(std::unique_ptr<ScanStore> store) {
    m_previews.ClearImages();
    m_store = std::move(store);
    m_store->SetGreyPages(m_grey);
    for (int i = 0; i < m_store->PageCount(); ++i) {
        const Page page = m_store->Read(i);
        addPreview(PreviewCopy(page.bitmap, m_previewWidth, m_previewHeight), page.params);
    }
}

void ScanStrip::addPreview(const formats::TIEBitmap& preview, const formats::TIOParamsVals& params) {
    m_previews.Deselect();
    m_previews.InsertImage(preview, params);
}

// Needs a store, so call it only after AddPage or Adopt.
Page ScanStrip::Read(int i) { return m_store->Read(i); }

void ScanStrip::Flush() {
    if (!m_store) return;
    try {
        m_store->Flush();
    } catch (...) {
        matchStore();
        throw;
    }
}

void ScanStrip::SaveTiff(const std::string& path, const std::function<void(int index)>& onPage) {
    Flush();
    if (m_store) m_store->SaveTiff(path, onPage);
}

// Trims from the end: with 5 previews and 3 stored pages, indexes 4 and 3 go.
void ScanStrip::matchStore() {
    while (m_previews.ImageCount() > PageCount()) m_previews.DeleteImage(m_previews.ImageCount() - 1);
}

void ScanStrip::SetGreyPages(GreyPages grey) {
    // Remembered for a store not made yet.
    m_grey = grey;
    if (m_store) m_store->SetGreyPages(grey);
}

void ScanStrip::Clear() {
    if (m_store) m_store->Clear();
    m_previews.ClearImages();
}

}  // namespace pagimo::app
