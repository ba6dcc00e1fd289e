// Where an acquisition puts the pages it receives. The scanning code knows nothing of
// the application's documents: the application hands it a sink (a page list in memory,
// the scan window's store of coded pages, a file written as the pages arrive).
#pragma once

#include "formats/bitmap.h"
#include "formats/io_params.h"

namespace pagimo::scan {

class PageSink {
public:
    virtual ~PageSink() = default;
    // A whole page: its pixels and the record the transfer filled from the source's
    // image description (samples, resolution, size). Returns the page's index in the
    // document. A failure to keep the page (a full disk) throws; the acquisition then
    // ends and the pages already added stay.
    virtual int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) = 0;
    virtual int PageCount() const = 0;
};

}  // namespace pagimo::scan
