// The multi-page I/O's scanning: the scanner parameters, the source list and choice,
// and AcquirePages, which inserts every page the source delivers into a page list
// through the two page events.
#pragma once

#include <functional>
#include <string>

#include "app/core/page_list.h"
#include "formats/bitmap.h"
#include "scan/twain_params.h"

namespace pagimo::scan {

class TwainPageIO {
public:
    // pages: the attached page list; without one every page is dropped.
    explicit TwainPageIO(app::PageList* pages);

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
    // by a page handler ends it and gives false.
    bool AcquirePages();

    // Raised for every page before it is added; setting handled drops the page.
    std::function<void(formats::TIEBitmap& bitmap, bool& handled)> OnAcquireBitmap;
    // Raised after a page was added, with its index in the page list.
    std::function<void(int index)> OnAfterAcquireBitmap;
    // Keep 8 and 16-bit grey and 48-bit colour pages in their own formats.
    bool NativePixelFormat = false;
    // Set by the caller to end the batch before the next page.
    bool AbortRequest = false;
    std::function<void(int percent)> OnProgress;

private:
    formats::TIOParamsVals* addPage(formats::TIEBitmap& bitmap);

    app::PageList* m_pages;
    TIETWainParams m_params;
};

}  // namespace pagimo::scan
