// SavePdfDocument: the page list written as one PDF file, replacing the target atomically.
#include "app/core/document_io.h"

#include <chrono>
#include <string>

#include "formats/pdf_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

void SavePdfDocument(PageList& pages, const std::string& path,
                     const formats::ProgressRecord& progress) {
    platform::AtomicFile file(path);
    const int count = pages.ImageCount();
    if (count > 0) {
        auto document = formats::BeginPdfDocument();
        for (int i = 0; i < count; ++i) {
            const formats::Status status =
                formats::AddPdfPage(*document, pages.Bitmap(i), pages.Params(i));
            if (status != formats::Status::Ok) {
                throw Error(cannotCreateText(
                    path, "Page " + std::to_string(i + 1) + ": " +
                              std::string(formats::statusText(status)) + "."));
            }
            progress.report(i * 100 / count);
            if (progress.aborted()) break;
        }
        const auto creation = formats::PdfLocalDateTime(std::chrono::system_clock::now());
        if (formats::EndPdfDocument(std::move(document), file.stream(), pages.Params(0),
                                    creation) != formats::Status::Ok) {
            throw Error(cannotCreateText(path, "The file could not be written completely."));
        }
    }
    file.commit();
}

}  // namespace pagimo::app
