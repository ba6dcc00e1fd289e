// Saving a document as one multi-page TIFF file, page by page.
#include <cmath>
#include <string>

#include "app/core/document_io.h"
#include "app/core/page_feed.h"
#include "formats/tiff_stored_page.h"
#include "formats/tiff_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

void SaveTiffPages(const PageFeed& pages, const std::string& path, const formats::ProgressRecord& progress) {
    // A temporary file beside the target replaces it only once every page is written, so
    // a failure leaves the old file whole and no partial file behind.
    platform::AtomicFile file(path);
    // The writer links each page after the one before without reading the file back.
    formats::TiffDocumentWriter writer(file.stream());
    const int count = pages.count;
    for (int i = 0; i < count; ++i) {
        const PageRef page = pages.take(i);
        page.params->ImageIndex = i;
        bool failed = false;
        formats::ProgressRecord pageProgress;
        pageProgress.abort = &failed;
        // A page that keeps the coded image it was read from, in the coding asked for,
        // is written as that data.
        const auto stored = formats::StoredTiffPage(*page.bitmap, *page.params);
        const bool written = stored ? writer.AddWrittenPage(*stored)
                                    : writer.AddPage(*page.bitmap, *page.params, pageProgress);
        pages.release(i);
        if (failed || !written) {
            // A page the writer cannot code (a JPEG page wider than JPEG allows) is no
            // failure of the file system: it has no system reason to give.
            const std::string number = "Page " + std::to_string(i + 1);
            const std::string why = file.streamFailed() ? file.failureReason()
                                                        : number + " cannot be stored with its coding.";
            throw Error(cannotCreateText(path, why));
        }
        progress.report(static_cast<int>(std::trunc(i * (100.0 / count))));
        if (progress.aborted()) break;
    }
    file.commit();
}

void SaveTiffDocument(PageList& pages, const std::string& path, const formats::ProgressRecord& progress) {
    SaveTiffPages(ListFeed(pages), path, progress);
}

}  // namespace pagimo::app
