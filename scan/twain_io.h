// The multi-page I/O's scanning: the scanner parameters, the source list and choice,
// and AcquirePages, which hands every page the source delivers to a page sink through
// the two page events.
#pragma once

#include <functional>
#include <string>

#include "formats/bitmap.h"
#include "scan/acquire_result.h"
#include "scan/page_sink.h"
#include "scan/twain_params.h"

namespace pagimo::scan {

class TwainPageIO {
public:
    // sink: where the pages go; without one every page is dropped.
    explicit TwainPageIO(PageSink* sink);

    TIETWainParams& TWainParams() { return m_params; }
    // The parameters with the current source's capability settings, read from the
    // source first when they have not been read yet.
    TIETWainParams& Capabilities();

    // ProductName of source i (read from the manager the first time); empty when i is
    // not below the count.
    std::string SourceNames(int i);
    int SourceCount();
    bool ChooseSource();

    // Runs one acquisition; true when at least one page was transferred. A fault raised
    // by a page handler or the sink ends it and gives false. LastResult() says how it
    // ended.
    bool AcquirePages();
    const AcquireResult& LastResult() const { return m_result; }
    // What the source scanned with in the last acquisition whose first page was ready.
    const ScannerChoice& LastChoice() const { return m_choice; }

    // Ends a running acquisition as soon as the protocol allows: the page being
    // transferred is finished and kept, pending transfers are reset, the source is
    // disabled. Safe to call from a handler run by the acquisition's event loop.
    void Stop() { AbortRequest = true; }

    // Raised for every page before it is added, with the page's pixels as they will be
    // stored (a handler may change them in place); setting handled drops the page.
    std::function<void(formats::TIEBitmap& bitmap, bool& handled)> OnAcquireBitmap;
    // Raised after a page was added, with its index in the sink.
    std::function<void(int index)> OnAfterAcquireBitmap;
    // Keep 8 and 16-bit grey and 48-bit colour pages in their own formats.
    bool NativePixelFormat = false;
    // Set by the caller (or Stop): the batch ends as stopped at the loop's next pass or
    // before the next page, whichever comes first.
    bool AbortRequest = false;
    std::function<void(int percent)> OnProgress;

private:
    int addPage(formats::TIEBitmap& bitmap, const formats::TIOParamsVals& params);

    PageSink* m_sink;
    TIETWainParams m_params;
    AcquireResult m_result;
    int m_pagesAdded = 0;
    ScannerChoice m_choice;
};

}  // namespace pagimo::scan
