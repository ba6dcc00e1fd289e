/*
 * Supplies the saves with pages from a list in memory or from an opened document. DocumentPages
 * settles its source when built, and its reads then go to the TIFF, the PDF or the single image.
 * ReadingFeed reads a page when it is taken, runs prepare on it and holds it until release. The
 * feed's functions point back to the ReadingFeed, which must outlive them.
 */
#include "app/core/page_feed.h"

#include <algorithm>
#include <cctype>

#include "app/core/document_io.h"
#include "app/core/file_kind.h"
#include "app/core/pdf_load.h"

namespace pagimo::app {

PageFeed ListFeed(PageList& pages) {
    return {pages.ImageCount(),
            [&pages](int i) {
                return PageRef{&pages.Bitmap(i), &pages.Params(i)};
            },
            [](int) {}};
}

DocumentPages::DocumentPages(const std::string& path) {
    // all_of is true for an empty range, so an empty path counts as blank too.
    const bool blank = std::all_of(path.begin(), path.end(),
                                   [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank) return;
    if (IsTiffFamily(path)) {
        m_tiff = std::make_unique<TiffDocument>(path);
        m_count = m_tiff->PageCount();
    } else if (IsPdfName(path)) {
        m_ownedPdf = std::make_unique<PdfDocument>(path);
        m_pdf = m_ownedPdf.get();
        m_count = m_pdf->PageCount();
        for (int i = 0; i < m_count; ++i) m_pdfPages.push_back(i);
    } else if (LoadImageFile(path, m_image.bitmap, m_image.params)) {
        m_count = 1;
    }
}

// m_count is taken from the member because the parameter has been moved from; this relies on
// m_pdfPages being declared before m_count.
DocumentPages::DocumentPages(PdfDocument& pdf, std::vector<int> pages)
    : m_pdf(&pdf), m_pdfPages(std::move(pages)), m_count(static_cast<int>(m_pdfPages.size())) {}

DocumentPages::~DocumentPages() = default;

Page DocumentPages::ReadForPdf(int index) {
    if (!m_tiff) return Read(index);
    Page page;
    m_tiff->ReadPageForPdf(index, page.bitmap, page.params);
    return page;
}

Page DocumentPages::Read(int index) {
    Page page;
    if (m_tiff) {
        m_tiff->ReadPage(index, page.bitmap, page.params);
    } else if (m_pdf) {
        // Maps the position in the save to the page in the file: with pages {4, 1}, Read(0) reads
        // PDF page 4.
        m_pdf->ReadPage(m_pdfPages.at(static_cast<std::size_t>(index)), page.bitmap, page.params);
    } else {
        // The single image is read once, at opening, and handed on.
        page = std::move(m_image);
    }
    return page;
}

ReadingFeed::ReadingFeed(DocumentPages& document, std::function<void(int, Page&)> prepare, FeedRead read)
    : m_document(document), m_prepare(std::move(prepare)), m_read(read) {}

PageFeed ReadingFeed::feed() {
    const auto prepared = [this](int i, Page page) {
        if (m_prepare) m_prepare(i, page);
        return page;
    };
    return {m_document.PageCount(),
            [this, prepared](int i) {
                const bool strip = m_read == FeedRead::StoredFaxForPdf;
                Page& held =
                    m_held.emplace_back(prepared(i, strip ? m_document.ReadForPdf(i) : m_document.Read(i)));
                return PageRef{&held.bitmap, &held.params};
            },
            [this](int) {
                m_held.pop_front();
                ++m_released;
            },
            [this, prepared](int i) {
                // The front of m_held is page m_released: after pages 0 and 1 are released, page 4
                // is at position 2. Assigning in place keeps the addresses handed out by take.
                Page& held = m_held.at(static_cast<std::size_t>(i - m_released));
                held = prepared(i, m_document.Read(i));
                return PageRef{&held.bitmap, &held.params};
            }};
}

}  // namespace pagimo::app
