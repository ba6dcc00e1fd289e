// The scan window's pages: each arriving page is stored coded on disk (ScanStore, also
// the recovery store), and a reduced copy goes to the strip's page list for its
// thumbnail, so a long batch holds little memory.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/page_list.h"
#include "app/core/scan_store.h"
#include "scan/page_sink.h"

namespace pagimo::app {

class ScanStrip : public scan::PageSink {
public:
    // previews: the strip's list, which gets a copy of each page reduced to fit in
    // previewWidth x previewHeight.
    ScanStrip(PageList& previews, int previewWidth, int previewHeight);

    // Stores the page (the store is made in ScanStoreRoot() with the first page) and
    // adds its preview. Throws pagimo::Error when the store cannot be made or the page
    // kept; then neither has it.
    int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) override;
    int PageCount() const override;

    // Takes over a store found after a crash: its pages, read back, fill the previews.
    void Adopt(std::unique_ptr<ScanStore> store);
    // Page i as stored.
    Page Read(int i);
    // Waits until every page added is on disk. Throws pagimo::Error when a page could
    // not be stored; that page and the ones after it leave the previews too.
    void Flush();
    // Writes every page as one multi-page TIFF (ScanStore::SaveTiff), after Flush.
    void SaveTiff(const std::string& path, const std::function<void(int index)>& onPage);
    // Drops every page and preview.
    void Clear();
    // How the pages added from now on are stored when they are of grey only.
    void SetGreyPages(GreyPages grey);

private:
    void addPreview(const formats::TIEBitmap& preview, const formats::TIOParamsVals& params);
    // The previews of pages the store does not have go.
    void matchStore();

    PageList& m_previews;
    int m_previewWidth, m_previewHeight;
    std::unique_ptr<ScanStore> m_store;
    GreyPages m_grey = GreyPages::Bilevel;
};

}  // namespace pagimo::app
