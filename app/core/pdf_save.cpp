// SavePdfDocument: the page list written as one PDF file, replacing the target atomically.
#include "app/core/document_io.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <string>
#include <thread>

#include "formats/pdf_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

namespace {

struct EncodedPage {
    formats::Status status = formats::Status::Internal;
    formats::PdfPageImage image;
};

// Encodes page i on a worker thread. Each page has its own bitmap and record, and the
// encoders keep no shared state, so pages encode independently.
std::future<EncodedPage> StartEncoding(PageList& pages, int i) {
    const formats::TIEBitmap* bitmap = &pages.Bitmap(i);
    formats::TIOParamsVals* params = &pages.Params(i);
    return std::async(std::launch::async, [bitmap, params] {
        EncodedPage page;
        page.status = formats::EncodePdfPage(*bitmap, *params, page.image);
        return page;
    });
}

}  // namespace

void SavePdfDocument(PageList& pages, const std::string& path,
                     const formats::ProgressRecord& progress) {
    platform::AtomicFile file(path);
    const int count = pages.ImageCount();
    if (count > 0) {
        auto document = formats::BeginPdfDocument();
        // A few pages are encoded ahead of the one being added; pages are still added,
        // reported and checked for an abort one at a time, in page order.
        const int ahead = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        std::deque<std::future<EncodedPage>> pending;
        int next = 0;
        for (int i = 0; i < count; ++i) {
            while (next < count && next < i + ahead) pending.push_back(StartEncoding(pages, next++));
            EncodedPage page = pending.front().get();
            pending.pop_front();
            if (page.status != formats::Status::Ok) {
                throw Error(cannotCreateText(
                    path, "Page " + std::to_string(i + 1) + ": " +
                              std::string(formats::statusText(page.status)) + "."));
            }
            formats::AddEncodedPdfPage(*document, std::move(page.image), pages.Params(i));
            progress.report(i * 100 / count);
            if (progress.aborted()) break;
        }
        const auto creation = formats::PdfLocalDateTime(std::chrono::system_clock::now());
        if (formats::EndPdfDocument(std::move(document), file.stream(), pages.Params(0),
                                    creation) != formats::Status::Ok) {
            throw Error(cannotCreateText(path, file.failureReason()));
        }
    }
    file.commit();
}

}  // namespace pagimo::app
