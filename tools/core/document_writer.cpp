#include "tools/core/document_writer.h"

#include <deque>

#include "app/core/page_feed.h"
#include "app/core/save_scan.h"
#include "formats/tiff_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::tools {

namespace {

// Adds page i as coded anew from its pixels; false when the write failed.
bool addCoded(PageDocument& document, int i, formats::TiffDocumentWriter& writer) {
    formats::TIOParamsVals params = document.Page(i).Params();
    params.ImageIndex = i;
    bool failed = false;
    formats::ProgressRecord progress;
    progress.abort = &failed;
    const bool written = writer.AddPage(*document.Pixels(i), params, progress);
    return written && !failed;
}

}  // namespace

void writeTiffDocument(PageDocument& document, const std::string& path, const PageStep& step) {
    platform::AtomicFile file(path);
    formats::TiffDocumentWriter writer(file.stream());
    for (int i = 0; i < document.Count(); ++i) {
        if (step && !step(i)) return;
        const DocumentPage& page = document.Page(i);
        const auto& stored = page.Origin().storedFile;
        // A stored page the writer cannot place (its structure is not one it follows) is
        // coded anew, as is every changed page.
        const bool placed = page.Untouched() && stored && writer.AddWrittenPage(*stored->Bytes());
        if (!placed && !addCoded(document, i, writer))
            throw Error(cannotCreateText(path, file.failureReason()));
    }
    file.commit();
}

void writePdfDocument(PageDocument& document, const std::string& path, app::GreyPages grey) {
    std::deque<app::Page> held;  // taken and not yet released, in page order
    app::PageFeed feed;
    feed.count = document.Count();
    feed.take = [&](int i) {
        held.push_back({*document.Pixels(i), document.Page(i).Params()});
        app::PreparePdfPage(held.back(), grey);
        return app::PageRef{&held.back().bitmap, &held.back().params};
    };
    feed.release = [&](int) { held.pop_front(); };
    app::SavePdfPages(feed, path);
}

}  // namespace pagimo::tools
