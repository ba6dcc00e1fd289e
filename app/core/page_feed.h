// Saving a document page by page: the saves ask a feed for one page after the other and
// hand each back when they are done with it, so a document read from a file is never held
// whole, only the pages being written.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/page_list.h"
#include "formats/progress.h"

namespace pagimo::app {

class TiffDocument;
class PdfDocument;

// A page being saved: the bitmap to write and its record, which the writers update.
struct PageRef {
    const formats::TIEBitmap* bitmap = nullptr;
    formats::TIOParamsVals* params = nullptr;
};

// The pages of a save, asked for in order (0, 1, 2...). A page stays valid until it is
// released; pages are released in order too. retake, when given, reads a page taken and
// not yet released again with its pixels, in place of the one taken (for a page taken as
// its stored strip only, which proved unfit to be passed on as it stands).
struct PageFeed {
    int count = 0;
    std::function<PageRef(int index)> take;
    std::function<void(int index)> release;
    std::function<PageRef(int index)> retake = {};
};

// The pages of a list, as they are in it.
PageFeed ListFeed(PageList& pages);

// A document file opened for saving page by page: every page of a TIFF family file or of a
// PDF file, or the single image of another file. Opening throws "Cannot open file ..." as LoadDocument does;
// a path that is empty after trimming, or a file no reader claims, has no page.
class DocumentPages {
public:
    explicit DocumentPages(const std::string& path);
    // Pages of an open PDF document, by their indices in it, in the order given; the
    // document must outlive this.
    DocumentPages(PdfDocument& pdf, std::vector<int> pages);
    ~DocumentPages();
    DocumentPages(const DocumentPages&) = delete;
    DocumentPages& operator=(const DocumentPages&) = delete;

    int PageCount() const { return m_count; }
    // Reads page index (below PageCount()); throws "Cannot open file ..." when it cannot be read.
    Page Read(int index);
    // Read for a PDF save whose preparation needs no pixels: a TIFF page whose stored fax
    // strip the PDF takes as it stands is not decoded (TiffDocument::ReadPageForPdf); its
    // bitmap is empty and carries the strip as Source(), which has the page's size.
    Page ReadForPdf(int index);

private:
    std::unique_ptr<TiffDocument> m_tiff;
    std::unique_ptr<PdfDocument> m_ownedPdf;
    PdfDocument* m_pdf = nullptr;
    std::vector<int> m_pdfPages;  // the PDF pages read, by index in the file
    Page m_image;                 // the single image of a file that is not a TIFF
    int m_count = 0;
};

// How a ReadingFeed reads its pages: decoded, or with DocumentPages::ReadForPdf for a PDF
// save whose preparation needs no pixels of a bilevel page.
enum class FeedRead { Pixels, StoredFaxForPdf };

// A feed that reads each page of the document when it is taken and passes it through
// prepare (for example PreparePdfPage) before the save sees it; a released page is freed.
class ReadingFeed {
public:
    ReadingFeed(DocumentPages& document, std::function<void(int index, Page& page)> prepare,
                FeedRead read = FeedRead::Pixels);
    PageFeed feed();

private:
    DocumentPages& m_document;
    std::function<void(int, Page&)> m_prepare;
    FeedRead m_read;
    std::deque<Page> m_held;  // taken, not yet released, in page order
    int m_released = 0;       // pages released so far: the first held one's index
};

// Writes the feed's pages as one multi-page TIFF, each with its record (ImageIndex set to
// its position), replacing the file atomically; no pages give an empty file. Progress
// receives i x 100 / count after page i; an abort stops after that page, leaving a
// complete file of the pages so far. Throws when the file cannot be created or written.
void SaveTiffPages(const PageFeed& pages, const std::string& path,
                   const formats::ProgressRecord& progress = {});

// Writes the feed's pages as one PDF, each page's objects as soon as it is encoded; pages
// are encoded on worker threads a few ahead of the one being written. Replaces the file
// atomically; no pages give an empty file. Throws when a page cannot be encoded or the
// file cannot be created or written.
void SavePdfPages(const PageFeed& pages, const std::string& path);

}  // namespace pagimo::app
