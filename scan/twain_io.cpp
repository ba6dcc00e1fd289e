/*
 * Gives the owner of a multi-page document its scanner functions and passes the acquired pages on
 * to the sink. AcquirePages hands the acquisition a callback into addPage, which raises one event
 * before the sink takes the page and one after. The same parameters object serves listing,
 * choosing, reading capabilities and acquiring, so what one operation stores there is seen by the
 * next.
 */
#include "scan/twain_io.h"

#include "scan/twain_acquire.h"
#include "scan/twain_caps.h"
#include "scan/twain_log.h"

namespace pagimo::scan {

TwainPageIO::TwainPageIO(PageSink* sink) : m_sink(sink), m_params(true) {}

std::string TwainPageIO::SourceNames(int i) { return SourceName(m_params, i); }
int TwainPageIO::SourceCount() { return scan::SourceCount(m_params); }
bool TwainPageIO::ChooseSource() { return scan::ChooseSource(m_params); }

TIETWainParams& TwainPageIO::Capabilities() {
    // The flag is set whatever FetchCapabilities achieved, so a source that cannot be read is not
    // asked again on every call.
    if (!m_params.CapabilitiesRead) {
        FetchCapabilities(m_params);
        m_params.CapabilitiesRead = true;
    }
    return m_params;
}

int TwainPageIO::addPage(formats::TIEBitmap& bitmap, const formats::TIOParamsVals& params) {
    bool handled = false;
    if (OnAcquireBitmap) OnAcquireBitmap(bitmap, handled);
    // The event comes before this test, so a handler sees pages even without a sink. A dropped
    // page gives -1 and is not counted.
    if (handled || m_sink == nullptr) return -1;
    const int index = m_sink->AddPage(std::move(bitmap), params);
    // Counted once the sink has returned: if AddPage throws, the page is left out; if the next
    // event throws, it stays counted.
    ++m_pagesAdded;
    if (OnAfterAcquireBitmap) OnAfterAcquireBitmap(index);
    return index;
}

bool TwainPageIO::AcquirePages() {
    // A Stop left over from an earlier run would otherwise end this one at once.
    AbortRequest = false;
    m_pagesAdded = 0;
    AcquireOptions options;
    options.keepNativeFormat = NativePixelFormat;
    options.pageCallback = [this](formats::TIEBitmap& bitmap, const formats::TIOParamsVals& params) {
        addPage(bitmap, params);
    };
    options.progress.abort = &AbortRequest;
    options.progress.onProgress = OnProgress;
    AcquireOutcome outcome;
    try {
        outcome = IETW_Acquire(m_params, options);
    } catch (const std::exception& e) {
        // Raised outside the batch (by the host's event handling); nothing is left open.
        TwainLog(std::string("AcquirePages : ") + e.what());
        outcome.result.end = BatchEnd::DeviceFailed;
        outcome.result.reason = e.what();
    } catch (...) {
        TwainLog("AcquirePages : the acquisition ended by a fault");
        outcome.result.end = BatchEnd::DeviceFailed;
        outcome.result.reason = "the scan ended by a fault";
    }
    m_result = outcome.result;
    // Counts pages added, not transferred: three transferred with one dropped by a handler gives
    // 2.
    m_result.pages = m_pagesAdded;
    if (outcome.choiceRead) m_choice = outcome.choice;
    return outcome.transferred;
}

}  // namespace pagimo::scan
