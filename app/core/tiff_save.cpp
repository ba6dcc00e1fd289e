// Saving a page list as one multi-page TIFF file.
#include "app/core/document_io.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "formats/tiff_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

void SaveTiffDocument(PageList& pages, const std::string& path,
                      const formats::ProgressRecord& progress) {
    // A temporary file beside the target replaces it only once every page is written, so
    // a failure leaves the old file whole and no partial file behind.
    platform::AtomicFile file(path);
    formats::Stream& stream = file.stream();
    const int count = pages.ImageCount();
    for (int i = 0; i < count; ++i) {
        formats::TIOParamsVals& params = pages.Params(i);
        params.ImageIndex = i;
        bool failed = false;
        formats::ProgressRecord pageProgress;
        pageProgress.abort = &failed;
        const bool rewound = stream.seek(0);
        const int written = rewound ? formats::WriteTiffPage(stream, i > 0, pages.Bitmap(i),
                                                             params, pageProgress)
                                    : 0;
        if (failed || written == 0) {
            throw Error(cannotCreateText(path, file.failureReason()));
        }
        progress.report(static_cast<int>(std::trunc(i * (100.0 / count))));
        if (progress.aborted()) break;
    }
    file.commit();
}

}  // namespace pagimo::app
