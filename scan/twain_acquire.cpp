/*
 * Runs the user-level scanner operations on top of TwainSession: listing sources, choosing one and
 * acquiring pages. TIETWainParams is the state they share; the source list and the capabilities
 * are read into it on first need and remembered through two flags. An acquisition makes sure the
 * capabilities are read, resolves the current index to a name, then opens, negotiates and enables
 * the source before the modal loop runs. Sessions are made one after another, so an operation that
 * needs another one's data gets it before opening its own session or after closing it.
 */
#include "scan/twain_acquire.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "scan/twain_caps.h"
#include "scan/twain_log.h"

namespace pagimo::scan {

namespace {

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // std::equal reads as many characters of text as prefix has, so a longer prefix must be turned
    // away first.
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be; the
        // casts prevent that.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

void finish(TIETWainParams& params, TwainSession& s) {
    s.CloseAll();
    // Taken after CloseAll, so it records the state that closing reached.
    params.LastSessionState = s.state;
    if (params.Host.RestoreActiveWindow) params.Host.RestoreActiveWindow();
}

void selectByName(TIETWainParams& params, const std::string& name) {
    const int i = SourceIndexStartingWith(params, name);
    if (i < 0 || i == params.CurrentSourceIndex) return;
    params.CurrentSourceIndex = i;
    // The flag stays false until the read returns, so an exception on the way leaves the next
    // acquisition to read again.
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
        // The loop stops at the first code other than success, be it the end of the list or a
        // failure; sources found so far are kept.
        while (s.lastReturnCode == TWRC_SUCCESS) {
            if (id.ProductName[0] != '\0') params.SourceNames.push_back(id);
            id = TW_IDENTITY{};
            s.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
        }
    }
    finish(params, s);
    // Set after a failure too, so SourceCount does not retry an empty list; only another
    // ListSources call does.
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
    // Must be taken before finish closes the session and lowers the state.
    const bool managerOpened = s.state >= 3;
    finish(params, s);
    if (managerOpened) selectByName(params, name);
    return chosen;
}

namespace {

// Opens and enables the source; false, with the reason in the result, when it cannot.
bool startSource(TwainSession& s, const std::string& name) {
    if (!s.IETW_LoadSourceManager() || !s.IETW_OpenSourceManager()) {
        s.EndBatch(BatchEnd::NoSource, TWCC_SUCCESS, "no scanner was found");
        return false;
    }
    if (!s.IETW_OpenSource(name)) {
        const TW_UINT16 condition = s.lastCondition;
        s.EndBatch(BatchEnd::NoSource, condition,
                   condition == TWCC_NODS ? "no scanner was found" : "the scanner could not be opened");
        return false;
    }
    // TWAIN lets capabilities be set while the source is open but not yet enabled, hence this
    // place between the two calls.
    IETW_SetCapabilities(s);
    if (s.IETW_EnableSource()) return true;
    // The user closing the source's own dialog before it scanned is no failure.
    if (s.lastReturnCode != TWRC_CANCEL)
        s.EndBatch(BatchEnd::NoSource, s.lastCondition, "the scanner could not be opened");
    return false;
}

// Runs the modal loop; a fault raised by the page callback ends the batch.
bool runBatch(TwainSession& s) {
    try {
        s.IETW_ModalEventLoop();
        return true;
    } catch (const std::exception& e) {
        TwainLog(std::string("IETW_Acquire : the acquisition ended by a fault: ") + e.what());
        s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS, e.what());
    } catch (...) {
        TwainLog("IETW_Acquire : the acquisition ended by a fault");
        s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS, "the page could not be stored");
    }
    return false;
}

}  // namespace

AcquireOutcome IETW_Acquire(TIETWainParams& params, const AcquireOptions& options) {
    TwainLog("IETW_Acquire");
    // FetchCapabilities runs a whole session of its own, so it must come before the one below is
    // made.
    if (!params.CapabilitiesRead) {
        FetchCapabilities(params);
        params.CapabilitiesRead = true;
    }
    const std::string name = SourceName(params, params.CurrentSourceIndex);
    TwainSession s(params, true);
    // File wins when both flags are set. This is only the wish: IETW_SetCapabilities may fall back
    // to Native.
    s.transferMode = params.UseFileXfer     ? TransferMode::File
                     : params.UseMemoryXfer ? TransferMode::Memory
                                            : TransferMode::Native;
    s.keepNativeFormat = options.keepNativeFormat;
    s.pageCallback = options.pageCallback;
    s.progress = options.progress;
    s.CreateProxyWindow();
    const bool ran = startSource(s, name) && runBatch(s);
    finish(params, s);
    return {ran && s.pagesTransferred, s.result, s.choice, s.choiceRead};
}

}  // namespace pagimo::scan
