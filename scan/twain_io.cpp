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
    if (!m_params.CapabilitiesRead) {
        FetchCapabilities(m_params);
        m_params.CapabilitiesRead = true;
    }
    return m_params;
}

int TwainPageIO::addPage(formats::TIEBitmap& bitmap, const formats::TIOParamsVals& params) {
    bool handled = false;
    if (OnAcquireBitmap) OnAcquireBitmap(bitmap, handled);
    if (handled || m_sink == nullptr) return -1;
    const int index = m_sink->AddPage(std::move(bitmap), params);
    ++m_result.pages;
    if (OnAfterAcquireBitmap) OnAfterAcquireBitmap(index);
    return index;
}

bool TwainPageIO::AcquirePages() {
    AbortRequest = false;
    m_result = AcquireResult{};
    AcquireOptions options;
    options.keepNativeFormat = NativePixelFormat;
    options.pageCallback = [this](formats::TIEBitmap& bitmap, const formats::TIOParamsVals& params) {
        addPage(bitmap, params);
    };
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
