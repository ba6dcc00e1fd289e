/*
 * Keeps small copies of page bitmaps, so that the strip can be drawn again without decoding the
 * pages again. A page is scaled when its pixels are at hand or when Of first asks for it, then
 * found by its Id, wherever it now stands in the document. Add and Of put their entry in front,
 * and Trim relies on that order.
 */
#include "tools/ui/page_previews.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "app/widgets/image_display.h"

namespace pagimo::plix {

formats::TIEBitmap reducedPage(const formats::TIEBitmap& page, int width, int height) {
    QImage image = app::thumbnailOf(page, width, height);
    formats::TIEBitmap reduced;
    if (image.isNull()) return reduced;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (!grey) image = image.convertToFormat(QImage::Format_BGR888);
    if (!reduced.Allocate(image.width(), image.height(),
                          grey ? formats::TIEPixelFormat::ie8g : formats::TIEPixelFormat::ie24RGB))
        return reduced;
    // A QImage row is padded to a multiple of four bytes, so each row is copied with its real
    // length: 359 colour pixels take 1077 bytes in a row of 1080.
    const auto bytes = static_cast<std::size_t>(image.width()) * (grey ? 1 : 3);
    for (int y = 0; y < image.height(); ++y) std::memcpy(reduced.Row(y), image.constScanLine(y), bytes);
    return reduced;
}

void PagePreviews::Add(const tools::DocumentPage& page, const formats::TIEBitmap& pixels) {
    m_previews.remove_if([&](const Preview& p) { return p.id == page.Id(); });
    m_previews.push_front({page.Id(), reducedPage(pixels, kWidth, kHeight)});
}

const formats::TIEBitmap& PagePreviews::Of(tools::PageDocument& document, int i) {
    const std::uint64_t id = document.Page(i).Id();
    const auto found = std::find_if(m_previews.begin(), m_previews.end(),
                                    [id](const Preview& p) { return p.id == id; });
    if (found != m_previews.end()) {
        // Moves the entry without copying its bitmap; both branches leave it in front.
        m_previews.splice(m_previews.begin(), m_previews, found);
    } else {
        Add(document.Page(i), *document.Pixels(i));
    }
    return m_previews.front().bitmap;
}

void PagePreviews::Trim(const tools::PageDocument& document) {
    std::unordered_set<std::uint64_t> inDocument;
    for (const tools::DocumentPage& page : document.Pages()) inDocument.insert(page.Id());
    std::size_t bytes = 0;
    for (const Preview& p : m_previews)
        if (inDocument.count(p.id) != 0) bytes += p.bitmap.Pixels().size();
    // The document's own previews always stay; the others while there is room, the most
    // recently used first.
    for (auto it = m_previews.begin(); it != m_previews.end();) {
        if (inDocument.count(it->id) != 0) {
            ++it;
            continue;
        }
        // A dropped preview stays in the sum, so once the budget is passed the later ones outside
        // the document go too.
        bytes += it->bitmap.Pixels().size();
        it = bytes > kBudget ? m_previews.erase(it) : std::next(it);
    }
}

}  // namespace pagimo::plix
