// Reduced copies of the document's pages for the strip and the blank-page review, kept
// by page Id, so that the pages themselves stay coded and only the page used is decoded.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <list>

#include "formats/bitmap.h"
#include "tools/core/page_document.h"

namespace pagimo::plix {

class PagePreviews {
public:
    // Size a preview is fitted into: twice the thumbnails of the window at its design size.
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 480;
    // Previews kept for pages no longer in the document (Undo may bring them back).
    static constexpr std::size_t kBudget = std::size_t{96} << 20;

    // Makes the preview of a page from its pixels, at hand when a page is read or edited.
    void Add(const tools::DocumentPage& page, const formats::TIEBitmap& pixels);
    // The preview of page i of the document, decoded when it has none yet. Throws
    // pagimo::Error when the page cannot be decoded.
    const formats::TIEBitmap& Of(tools::PageDocument& document, int i);
    // Drops the previews beyond the budget, those of pages not in the document first.
    void Trim(const tools::PageDocument& document);
    void Clear() { m_previews.clear(); }

private:
    struct Preview {
        std::uint64_t id;
        formats::TIEBitmap bitmap;
    };
    std::list<Preview> m_previews;  // most recently used first
};

// A page bitmap reduced to fit in width x height, as grey (bilevel and grey pages) or
// colour bytes.
formats::TIEBitmap reducedPage(const formats::TIEBitmap& page, int width, int height);

}  // namespace pagimo::plix
