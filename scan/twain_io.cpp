/*
 * Connects the scanner operations to a page list: AcquirePages hands addPage to the acquisition as
 * its page callback, and the rest works on the one parameter set kept in m_params.
 */
#include "scan/twain_io.h"

#include "scan/twain_acquire.h"
#include "scan/twain_caps.h"
#include "scan/twain_log.h"

namespace pagimo::scan {

TwainPageIO::TwainPageIO(app::PageList* pages) : m_pages(pages), m_params(true) {}

std::string TwainPageIO::SourceNames(int i) { return SourceName(m_params, i); }
int TwainPageIO::SourceCount() { return scan::SourceCount(m_params); }
bool TwainPageIO::ChooseSource() { return scan::ChooseSource(m_params); }

TIETWainParams& TwainPageIO::Capabilities() {
    if (!m_params.CapabilitiesRead) {
        FetchCapabilities(m_params);
        // Set even if the read failed, so an unreachable source is not tried again on each call.
        m_params.CapabilitiesRead = true;
    }
    return m_params;
}

formats::TIOParamsVals* TwainPageIO::addPage(formats::TIEBitmap& bitmap) {
    bool handled = false;
    if (OnAcquireBitmap) OnAcquireBitmap(bitmap, handled);
    if (handled || m_pages == nullptr) return nullptr;
    // The bitmap is moved into the list, so it must not be used after this.
    const int index = m_pages->InsertImage(std::move(bitmap), formats::TIOParamsVals{});
    if (OnAfterAcquireBitmap) OnAfterAcquireBitmap(index);
    // The handler may have removed pages, so the index is checked again before its parameters are
    // handed out.
    return index < m_pages->ImageCount() ? &m_pages->Params(index) : nullptr;
}

bool TwainPageIO::AcquirePages() {
    // An abort requested before the call is discarded.
    AbortRequest = false;
    AcquireOptions options;
    options.keepNativeFormat = NativePixelFormat;
    options.pageCallback = [this](formats::TIEBitmap& bitmap) { return addPage(bitmap); };
    options.progress.abort = &AbortRequest;
    options.progress.onProgress = OnProgress;
    try {
        return IETW_Acquire(m_params, options);
    } catch (const std::exception& e) {
        TwainLog(std::string("AcquirePages : ") + e.what());
        return false;
    } catch (...) {
        TwainLog("AcquirePages : the acquisition ended by a fault");
        return false;
    }
}

}  // namespace pagimo::scan
