/*
 * Saves a page list through a feed that copies and prepares each page when the save takes it, and
 * frees the copy on release.
 */
#include "app/core/list_pdf_save.h"

#include <deque>

#include "app/core/page_feed.h"
#include "app/core/save_scan.h"
#include "app/core/searchable_pdf.h"

namespace pagimo::app {

void SavePagesAsPdf(const PageList& pages, const std::string& path) {
    std::deque<Page> held;  // the copies taken and not yet released, in page order
    const PageFeed feed{pages.ImageCount(),
                        [&](int i) {
                            // In a deque, emplace_back and pop_front leave references to the other
                            // elements valid, so earlier PageRefs survive.
                            Page& page = held.emplace_back(Page{pages.Bitmap(i), pages.Params(i)});
                            PreparePdfPage(page);
                            SetPageBoxFromResolution(page.params, page.bitmap.Width(), page.bitmap.Height());
                            return PageRef{&page.bitmap, &page.params};
                        },
                        [&](int) { held.pop_front(); }};
    SavePdfPages(feed, path);
}

}  // namespace pagimo::app
