// A page list as the sink of an acquisition: every page is appended (or inserted at the
// selected page) as it arrives, decoded, as the scripts and tests hold them.
#pragma once

#include "app/core/page_list.h"
#include "scan/page_sink.h"

namespace pagimo::app {

class PageListSink : public scan::PageSink {
public:
    explicit PageListSink(PageList& pages) : m_pages(pages) {}
    int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) override {
        return m_pages.InsertImage(std::move(bitmap), params);
    }
    int PageCount() const override { return m_pages.ImageCount(); }
    PageList& Pages() { return m_pages; }

private:
    PageList& m_pages;
};

}  // namespace pagimo::app
