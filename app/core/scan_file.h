// A scan saved as its pages arrive, for a batch whose page count is not known before it
// ends: each page is coded as the scan window's Save codes it (PageCoder) on a worker
// thread while the scanner makes the next, and the file replaces the target atomically
// only once the batch is over (platform::AtomicFile: the target's mode kept, links
// written through). Until then the old target stays as it was.
#pragma once

#include <memory>
#include <string>

#include "app/core/save_scan.h"
#include "scan/page_sink.h"

namespace pagimo::app {

class ScanFile : public scan::PageSink {
public:
    // The file for path by its ending: ".pdf" a PDF, anything else a TIFF. A TIFF is
    // written page by page into the new file; a PDF needs its page count first, so its
    // pages wait coded in a private ScanStore below storeRoot and the PDF is written from
    // them at the end. grey: how pages of grey only are stored. Throws "Cannot create
    // file ..." when the target cannot be written.
    static std::unique_ptr<ScanFile> Open(const std::string& path, const std::string& storeRoot,
                                          GreyPages grey = GreyPages::Bilevel);

    // Waits for the pages and replaces the target with the file of every page kept.
    // Throws "Cannot create file ..." when a page or the file could not be written.
    virtual void Finish() = 0;
};

}  // namespace pagimo::app
