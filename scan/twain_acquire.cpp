/*
 * Lists the scan sources, lets the user pick one and runs an acquisition, each in a TwainSession
 * of its own. A step runs only if the one before it succeeded, and finish then closes what is open
 * and records the final state. The source list and the capabilities are read on first need and
 * kept in params, where flags tell later calls not to read them again.
 */
#include "scan/twain_acquire.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "scan/twain_caps.h"
#include "scan/twain_log.h"

namespace pagimo::scan {

namespace {

// An empty prefix matches every text. The length test must come first, as std::equal reads
// prefix.size() characters from text.
bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

void finish(TIETWainParams& params, TwainSession& s) {
    s.CloseAll();
    params.LastSessionState = s.state;
    if (params.Host.RestoreActiveWindow) params.Host.RestoreActiveWindow();
}

void selectByName(TIETWainParams& params, const std::string& name) {
    const int i = SourceIndexStartingWith(params, name);
    if (i < 0 || i == params.CurrentSourceIndex) return;
    params.CurrentSourceIndex = i;
    // The flag stays false if FetchCapabilities throws, so the next acquisition reads them again.
    params.CapabilitiesRead = false;
    FetchCapabilities(params);
    params.CapabilitiesRead = true;
}

}  // namespace

int SourceIndexStartingWith(TIETWainParams& params, const std::string& prefix) {
    const int count = SourceCount(params);
    for (int i = 0; i < count; ++i)
        if (startsWithIgnoringCase(SourceName(params, i), prefix)) return i;
    return -1;
}

void ListSources(TIETWainParams& params) {
    TwainLog("ListSources");
    params.SourceNames.clear();
    TwainSession s(params, false);
    s.CreateProxyWindow();
    if (s.IETW_LoadSourceManager() && s.IETW_OpenSourceManager()) {
        TW_IDENTITY id{};
        s.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
        while (s.lastReturnCode == TWRC_SUCCESS) {
            if (id.ProductName[0] != '\0') params.SourceNames.push_back(id);
            // Cleared so that no field of the previous source can pass into the next entry.
            id = TW_IDENTITY{};
            s.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
        }
    }
    finish(params, s);
    // Set even when the manager did not open, so an empty list is kept as the answer and
    // SourceCount does not try again.
    params.SourceNamesRead = true;
}

int SourceCount(TIETWainParams& params) {
    if (!params.SourceNamesRead) ListSources(params);
    return static_cast<int>(params.SourceNames.size());
}

std::string SourceName(TIETWainParams& params, int i) {
    if (i < 0 || i >= SourceCount(params)) return {};
    return TwainProductName(params.SourceNames[static_cast<std::size_t>(i)]);
}

bool ChooseSource(TIETWainParams& params) {
    TwainLog("ChooseSource");
    TwainSession s(params, false);
    s.CreateProxyWindow();
    bool chosen = false;
    std::string name;
    if (s.IETW_LoadSourceManager() && s.IETW_OpenSourceManager()) {
        TW_IDENTITY id{};
        chosen = s.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
        if (chosen) name = TwainProductName(id);
    }
    // Read before finish closes the session. State 3 is the protocol's state with the source
    // manager open.
    const bool managerOpened = s.state >= 3;
    finish(params, s);
    if (managerOpened) selectByName(params, name);
    return chosen;
}

bool IETW_Acquire(TIETWainParams& params, const AcquireOptions& options) {
    TwainLog("IETW_Acquire");
    if (!params.CapabilitiesRead) {
        FetchCapabilities(params);
        params.CapabilitiesRead = true;
    }
    // Looked up before the session below exists, since SourceName may run ListSources, which opens
    // and closes a session of its own.
    const std::string name = SourceName(params, params.CurrentSourceIndex);
    TwainSession s(params, true);
    // File transfer wins when both flags are set.
    s.transferMode = params.UseFileXfer     ? TransferMode::File
                     : params.UseMemoryXfer ? TransferMode::Memory
                                            : TransferMode::Native;
    s.keepNativeFormat = options.keepNativeFormat;
    s.pageCallback = options.pageCallback;
    s.progress = options.progress;
    s.CreateProxyWindow();
    bool ready = s.IETW_LoadSourceManager() && s.IETW_OpenSourceManager() && s.IETW_OpenSource(name);
    if (ready) {
        // Capabilities are negotiated while the source is open but not yet enabled, so this must
        // stay between the two calls.
        IETW_SetCapabilities(s);
        ready = s.IETW_EnableSource();
    }
    if (ready) {
        try {
            s.IETW_ModalEventLoop();
        } catch (...) {
            // A page handler's fault ends the acquisition; what is open is closed below.
            TwainLog("IETW_Acquire : the acquisition ended by a fault");
            finish(params, s);
            throw;
        }
    }
    const bool transferred = s.pagesTransferred;
    finish(params, s);
    // A source that was enabled but transferred no page also gives false.
    return ready && transferred;
}

}  // namespace pagimo::scan
