/*
 * Drives a TWAIN source through the protocol's numbered states, with state recording how far the
 * session has got: 2 manager loaded, 3 manager open, 4 source open, 5 enabled, 6 page ready, 7
 * transferring. The opening steps must run in that order, with CreateProxyWindow before the
 * manager is opened, and closing walks back down. Requests go through Mgr or DS, which leave the
 * return code and condition for the caller. While the source is enabled, the event loop polls it,
 * and a page-ready notice starts the transfers. The first end recorded for the batch stays in
 * result.
 */
#include "scan/twain_session.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "scan/batch_end.h"
#include "scan/dsm_loader.h"
#include "scan/twain_log.h"

namespace pagimo::scan {

namespace {

// Copies text cut to 33 characters, zero-terminated, into a 34-byte field.
void setName(TW_STR32& field, const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 33));
}

// Only an acquisition sends the application's own names; other sessions send a single space in
// each text field. Id starts at 0 because the manager assigns it.
TW_IDENTITY applicationIdentity(const TIETWainParams& params, bool acquisition) {
    TW_IDENTITY id{};
    id.Id = 0;
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 9;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    setName(id.Version.Info, acquisition ? params.AppVersionInfo : " ");
    setName(id.Manufacturer, acquisition ? params.AppManufacturer : " ");
    setName(id.ProductFamily, acquisition ? params.AppProductFamily : " ");
    setName(id.ProductName, acquisition ? params.AppProductName : " ");
    return id;
}

// Passes the manager's status texts to the host, when the manager offers them.
void connectStatus(TIETWainParams& params) {
    using StatusFn = void (*)(const char*, void*);
    using SetStatusFn = void (*)(StatusFn, void*);
    const auto set =
        reinterpret_cast<SetStatusFn>(dlsym(params.DsmCache.library, "PagimoDsmSetStatusCallback"));
    if (set == nullptr) return;
    // The library outlives the session, so a callback registered earlier is withdrawn here; it
    // would otherwise call an empty Status, which throws.
    if (!params.Host.Status) {
        set(nullptr, nullptr);
        return;
    }
    set([](const char* text, void* host) { static_cast<TwainHost*>(host)->Status(text); }, &params.Host);
}

void logOk(const char* step, bool ok) { TwainLog(std::string("  ") + step + (ok ? " : Ok" : " : FAILED!")); }

}  // namespace

TwainSession::TwainSession(TIETWainParams& params, bool acquisition)
    : appId(applicationIdentity(params, acquisition)), m_params(params) {}

TW_UINT16 TwainSession::call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    DSMENTRYPROC entry = m_params.DsmCache.entry;
    // Nothing reaches the manager before state 2. This refusal and an exception from the entry
    // point both look like an ordinary TWRC_FAILURE to the caller.
    if (entry == nullptr || state < 2) return TWRC_FAILURE;
    try {
        return entry(&appId, dest, dg, dat, msg, data);
    } catch (...) {
        return TWRC_FAILURE;
    }
}

// The condition is read at once: the next call to the same destination replaces it. A
// status that cannot be read is a general failure.
void TwainSession::noteFailure(const char* who, TW_IDENTITY* dest) {
    TW_STATUS status{};
    // Uses call, not Mgr or DS, so lastReturnCode stays that of the failed request and a failing
    // status query cannot recurse.
    lastCondition = call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS ? status.ConditionCode
                                                                                         : TWCC_BUMMER;
    if (TwainLogging()) TwainLog(std::string(who) + ConditionCodeText(lastCondition));
}

// True only for TWRC_SUCCESS. Codes such as TWRC_CHECKSTATUS or TWRC_ENDOFLIST also give false,
// but with lastCondition at TWCC_SUCCESS, so callers that accept them must look at lastReturnCode.
bool TwainSession::Mgr(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    lastReturnCode = call(nullptr, dg, dat, msg, data);
    lastCondition = TWCC_SUCCESS;
    if (lastReturnCode == TWRC_FAILURE) noteFailure("IETW_Mgr : ", nullptr);
    return lastReturnCode == TWRC_SUCCESS;
}

bool TwainSession::DS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    lastReturnCode = call(&sourceId, dg, dat, msg, data);
    lastCondition = TWCC_SUCCESS;
    if (lastReturnCode == TWRC_FAILURE) noteFailure("IETW_DS : ", &sourceId);
    return lastReturnCode == TWRC_SUCCESS;
}

bool TwainSession::IETW_LoadSourceManager() {
    TwainLog("IETW_LoadSourceManager");
    if (state >= 2) {
        TwainLog("  IETW_LoadSourceManager : already loaded");
        return true;
    }
    TwainDsmCache& cache = m_params.DsmCache;
    // A library kept from an earlier operation is reused; only the state has to move up again.
    if (cache.library == nullptr) {
        LoadedManager loaded;
        std::string why;
        if (!LoadManagerLibrary(ManagerFolder(m_params.ManagerFolder), loaded, why)) {
            TwainLog("  IETW_LoadSourceManager : " + why);
            logOk("IETW_LoadSourceManager", false);
            return false;
        }
        cache.library = loaded.library;
        cache.libraryFd = loaded.fd;
        cache.entry = loaded.entry;
    }
    state = 2;
    connectStatus(m_params);
    logOk("IETW_LoadSourceManager", true);
    return true;
}

// Acts in state 2 only, so a manager that refused to close leaves its higher state visible.
void TwainSession::IETW_UnloadSourceManager() {
    // The library stays loaded in the cache until the parameters are destroyed.
    if (state == 2) state = 1;
}

void TwainSession::CreateProxyWindow() {
    TwainDsmCache& cache = m_params.DsmCache;
    // Tests the flag, not the handle, because the host's window may be null. The window is taken
    // once; a later change of Host.ProxyWindow does not reach the cache.
    if (!cache.hasProxy) {
        cache.proxy = m_params.Host.ProxyWindow;
        cache.hasProxy = true;
        TwainLog("  CreateProxyWindow : created");
        if (m_params.Host.ProcessEvents) m_params.Host.ProcessEvents();
    }
}

bool TwainSession::IETW_OpenSourceManager() {
    TwainLog("IETW_OpenSourceManager");
    TW_HANDLE parent = m_params.DsmCache.proxy;
    const bool ok = state == 2 && Mgr(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
    if (ok) state = 3;
    logOk("IETW_OpenSourceManager", ok);
    return ok;
}

void TwainSession::IETW_CloseSourceManager() {
    TwainLog("IETW_CloseSourceManager");
    IETW_EmptyMessageQueue();
    TW_HANDLE parent = m_params.DsmCache.proxy;
    if (state == 3 && Mgr(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent)) state = 2;
}

bool TwainSession::IETW_OpenSource(const std::string& name) {
    TwainLog("IETW_OpenSource");
    if (state != 3) {
        TwainLog("  IETW_OpenSource : already loaded");
        return false;
    }
    sourceId = TW_IDENTITY{};
    if (!name.empty()) {
        Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &sourceId);
        // A match leaves the loop with its identity in sourceId. Clearing before each MSG_GETNEXT
        // keeps a rejected source from being left there when the list runs out. With an empty
        // identity, as for an empty name, MSG_OPENDS asks for the default source.
        while (lastReturnCode == TWRC_SUCCESS) {
            if (TwainProductName(sourceId) == name) break;
            sourceId = TW_IDENTITY{};
            Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &sourceId);
        }
    }
    const bool ok = Mgr(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceId);
    if (ok) state = 4;
    logOk("IETW_OpenSource", ok);
    return ok;
}

void TwainSession::setWindowsEnabled(bool enabled) {
    // Several closing paths end here, so re-enabling reaches the host only if the windows were
    // disabled before.
    if (enabled && !m_windowsDisabled) return;
    m_windowsDisabled = !enabled;
    if (m_params.Host.EnableWindows) m_params.Host.EnableWindows(enabled);
}

bool TwainSession::IETW_EnableSource() {
    TwainLog("IETW_EnableSource");
    if (state != 4) {
        TwainLog("  IETW_EnableSource : already enabled");
        return false;
    }
    userInterface.ShowUI = m_params.ShowSourceUI ? 0xFFFF : 0;
    userInterface.ModalUI = 0xFFFF;
    userInterface.hParent = m_params.DsmCache.proxy;
    TwainLog("  IETW_EnableSource : ShowUI=" + std::to_string(userInterface.ShowUI) +
             " hParent=" + std::to_string(reinterpret_cast<std::uintptr_t>(userInterface.hParent)) +
             " ModalUI=" + std::to_string(userInterface.ModalUI));
    // Done before the request, because the source's dialog may appear during it. If enabling
    // fails, the windows stay disabled until IETW_DisableSource or CloseAll runs.
    setWindowsEnabled(false);
    DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &userInterface);
    // The result of DS is not used: TWRC_CHECKSTATUS means the source is enabled but could not
    // honour the ShowUI wish, and that counts as enabled.
    const bool ok = lastReturnCode != TWRC_FAILURE && lastReturnCode != TWRC_CANCEL;
    if (ok) state = 5;
    logOk("IETW_EnableSource", ok);
    return ok;
}

void TwainSession::IETW_DisableSource() {
    TwainLog("IETW_DisableSource");
    stop = true;
    if (state == 5 && DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &userInterface)) state = 4;
    // Runs even when the source refused to be disabled, so the user is not locked out of the
    // application.
    setWindowsEnabled(true);
    IETW_EmptyMessageQueue();
}

void TwainSession::IETW_CloseSource() {
    TwainLog("IETW_CloseSource");
    stop = true;
    // Handles states 5 and 4 only. From 6 or 7 the pending transfers must be aborted first, or
    // nothing is sent.
    if (state == 5) IETW_DisableSource();
    if (state == 4 && Mgr(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceId)) state = 3;
}

void TwainSession::IETW_AbortAllPendingXfers() {
    TwainLog("IETW_AbortAllPendingXfers");
    stop = true;
    TW_PENDINGXFERS pending{};
    // Ending the transfer tells how many remain: in state 7 a Count of 3 leads to state 6 and then
    // the reset to 5, while 0 leads straight to 5 without a reset. If the request fails, the state
    // stays 7.
    if (state == 7 && DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending))
        state = pending.Count != 0 ? 6 : 5;
    if (state == 6 && DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending)) state = 5;
    IETW_EmptyMessageQueue();
}

// Runs until the batch is over: the source closed or disabled, or the pages of one ready
// notice transferred. A batch of unknown length goes on in state 6 until the source
// posts its next page or asks to be closed. The caller's stop and the program's end are
// seen between two passes.
void TwainSession::IETW_ModalEventLoop() {
    // A stop left by an earlier disable or abort would end the loop before its first pass.
    stop = false;
    while (state > 4 && !stop && (!pagesTransferred || awaitingPage)) {
        const bool quitting = m_params.Host.ProcessEvents && !m_params.Host.ProcessEvents();
        if (quitting || progress.aborted()) {
            StopBatch();
            break;
        }
        IETW_MessageHook();
    }
    stop = false;
}

void TwainSession::IETW_MessageHook() {
    if (state < 5) return;
    TW_EVENT event{};
    event.pEvent = nullptr;  // one pass of the event loop
    event.TWMessage = MSG_NULL;
    // Uses call, not DS, since this runs on every pass and DS would overwrite lastCondition each
    // time. lastReturnCode is still replaced, so read it before emptying the queue.
    lastReturnCode = call(&sourceId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (lastReturnCode != TWRC_DSEVENT) return;
    TwainLog("IETW_MessageHook : event.msg=$" + Hex4(event.TWMessage));
    if (event.TWMessage == MSG_XFERREADY) {
        // The hook can be entered again through IETW_EmptyMessageQueue during a transfer; a
        // further notice is then ignored instead of starting a nested one.
        if (inTransfer) return;
        inTransfer = true;
        // The awaited page has come; left set, the flag would keep the loop running after the
        // pages are transferred.
        awaitingPage = false;
        state = 6;
        IETW_XferReadyMulti();
        // Still under inTransfer, so a notice met while the queue is emptied starts nothing new.
        if (closeRequested) IETW_DisableSource();
        inTransfer = false;
    } else if (event.TWMessage == MSG_CLOSEDSREQ) {
        // A batch of unknown length ends here, with no page pending.
        if (state == 6) IETW_AbortAllPendingXfers();
        IETW_DisableSource();
    }
}

// Below state 5 only the host's events run. A quit reported here is ignored; the event loop asks
// again itself.
void TwainSession::IETW_EmptyMessageQueue() {
    if (m_params.Host.ProcessEvents) m_params.Host.ProcessEvents();
    IETW_MessageHook();
}

void TwainSession::CloseAll() {
    if (state >= 6) IETW_AbortAllPendingXfers();
    if (state >= 4) IETW_CloseSource();
    if (state >= 4) {
        // The source is not where we think it is: back out step by step until the
        // manager lets it go.
        TW_PENDINGXFERS pending{};
        // These requests go out whatever the recorded state, and their results are ignored; only
        // MSG_CLOSEDS decides whether the state becomes 3.
        DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &userInterface);
        if (Mgr(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceId)) state = 3;
    }
    if (state == 3) IETW_CloseSourceManager();
    IETW_UnloadSourceManager();
    // After a failed enable the state is still 4, where IETW_CloseSource skips IETW_DisableSource,
    // so the windows are re-enabled here.
    setWindowsEnabled(true);
}

void TwainSession::EndBatch(BatchEnd end, TW_UINT16 condition, const std::string& reason) {
    // The first end wins: a failure that follows a stop does not replace it.
    if (result.end != BatchEnd::Completed) return;
    TwainLog("EndBatch : page " + std::to_string(pageNumber) + ": " + reason);
    result.end = end;
    result.failedPage = end == BatchEnd::Stopped ? 0 : pageNumber;
    result.condition = condition;
    result.reason = reason;
}

// Call it before any further Mgr or DS request, which would replace lastCondition. A condition
// that maps to Completed records nothing.
void TwainSession::EndBatchOnCondition() {
    const BatchEnd end = EndForCondition(lastCondition, pageNumber);
    if (end != BatchEnd::Completed) EndBatch(end, lastCondition, ConditionReason(lastCondition));
}

void TwainSession::StopBatch() {
    TwainLog("StopBatch");
    // Recorded before the abort, so trouble while backing out cannot become the reason. The abort
    // comes next because IETW_DisableSource sends its request only in state 5.
    EndBatch(BatchEnd::Stopped, TWCC_SUCCESS, "the scan was stopped");
    if (state >= 6) IETW_AbortAllPendingXfers();
    IETW_DisableSource();
}

}  // namespace pagimo::scan
