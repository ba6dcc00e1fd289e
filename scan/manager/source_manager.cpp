/*
 * Routes each TWAIN call either to the manager itself or to the open source that dest names, and
 * keeps the session state that decides which calls are allowed. Entry picks the route:
 * managerTriplet opens and closes the manager and passes identity calls on, while sourceTriplet
 * checks the source's state before forward runs the call in the source. The state moves after the
 * source has answered. Failure conditions are held apart for the manager and for each open source,
 * and a DAT_STATUS query reads and clears them. The manager must be opened before any source, and
 * closes only when none is open.
 */
#include "scan/manager/source_manager.h"

#include <chrono>
#include <cstring>

namespace pagimo::scan::manager {

namespace {

// These messages only read a capability, so sourceTriplet admits them in states 4 to 7 and other
// capability messages in state 4 alone.
bool isCapabilityQuery(TW_UINT16 msg) {
    return msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT || msg == MSG_QUERYSUPPORT;
}

}  // namespace

SourceManager::SourceManager(std::vector<std::unique_ptr<SourceProvider>> providers,
                             std::unique_ptr<SelectionDialog> dialog)
    : m_providers(std::move(providers)), m_dialog(std::move(dialog)) {}

SourceManager::~SourceManager() = default;

// The open manager counts as one, so a manager with one open source gives 2.
int SourceManager::OpenCount() const { return (m_managerOpen ? 1 : 0) + static_cast<int>(m_open.size()); }

// The condition stays until the next failure or status query; a successful manager call in between
// does not clear it.
TW_UINT16 SourceManager::fail(TW_UINT16 condition) {
    m_condition = condition;
    return TWRC_FAILURE;
}

TW_UINT16 SourceManager::failSource(OpenSource& s, TW_UINT16 condition) {
    s.condition = condition;
    return TWRC_FAILURE;
}

// Keeps the order of the providers, which makes the first source listed the default when no chosen
// name matches.
std::vector<TW_IDENTITY> SourceManager::listAll() {
    std::vector<TW_IDENTITY> all;
    for (const auto& provider : m_providers) {
        try {
            for (const TW_IDENTITY& id : provider->List()) all.push_back(id);
        } catch (...) {
            // A provider that cannot list its sources offers none.
        }
    }
    return all;
}

// Compares nothing but the Id, which openSource assigned. dest must not be null; Entry has ruled
// that out.
SourceManager::OpenSource* SourceManager::findOpen(const TW_IDENTITY* dest) {
    for (OpenSource& s : m_open)
        if (s.identity.Id == dest->Id) return &s;
    return nullptr;
}

TW_UINT16 SourceManager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, void* data) {
    if (origin == nullptr) return fail(TWCC_BADVALUE);
    if (dest == nullptr) return managerTriplet(origin, dg, dat, msg, data);
    OpenSource* s = m_managerOpen ? findOpen(dest) : nullptr;
    // With no source to hold the condition, the failure is recorded on the manager.
    if (s == nullptr) return fail(TWCC_BADDEST);
    return sourceTriplet(*s, dg, dat, msg, data);
}

TW_UINT16 SourceManager::managerTriplet(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                        void* data) {
    if (dg != DG_CONTROL) return fail(TWCC_BADPROTOCOL);
    // Answered even while the manager is closed, so a refused open or close can still be
    // explained.
    if (dat == DAT_STATUS && msg == MSG_GET) {
        if (data == nullptr) return fail(TWCC_BADVALUE);
        auto* status = static_cast<TW_STATUS*>(data);
        *status = TW_STATUS{m_condition, 0};
        m_condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        if (m_managerOpen) return fail(TWCC_SEQERROR);
        m_managerOpen = true;
        // An application that already has an Id keeps it when it opens the manager again. New ones
        // come from the same counter as the sources' Ids, so the two do not collide.
        if (origin->Id == 0) origin->Id = m_nextId++;
        // Tells an application that declared itself TWAIN 2 capable that it is talking to a
        // version 2 manager.
        if ((origin->SupportedGroups & DF_APP2) != 0) origin->SupportedGroups |= DF_DSM2;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
        if (!m_managerOpen || !m_open.empty()) return fail(TWCC_SEQERROR);
        m_managerOpen = false;
        for (const auto& provider : m_providers) provider->ManagerClosed();
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY) {
        if (!m_managerOpen) return fail(TWCC_SEQERROR);
        if (data == nullptr) return fail(TWCC_BADVALUE);
        return identityTriplet(msg, static_cast<TW_IDENTITY*>(data));
    }
    return fail(TWCC_BADPROTOCOL);
}

TW_UINT16 SourceManager::identityTriplet(TW_UINT16 msg, TW_IDENTITY* id) {
    switch (msg) {
    case MSG_GETFIRST:
        // The walk runs over this snapshot, so sources that come or go between calls do not shift
        // it. With two sources, MSG_GETFIRST gives entry 0, MSG_GETNEXT entry 1, and the next call
        // the end of the list.
        m_listing = listAll();
        m_next = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (m_next >= m_listing.size()) return TWRC_ENDOFLIST;
        *id = m_listing[m_next++];
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
        const auto all = listAll();
        if (all.empty()) return fail(TWCC_NODS);
        *id = all.front();
        for (const TW_IDENTITY& candidate : all)
            if (TwainProductName(candidate) == m_chosenName) *id = candidate;
        return TWRC_SUCCESS;
    }
    case MSG_USERSELECT: return userSelect(id);
    case MSG_OPENDS: return openSource(id);
    case MSG_CLOSEDS: return closeSource(id);
    default: return fail(TWCC_BADPROTOCOL);
    }
}

// Leaves both the caller's identity and the remembered name untouched unless a source was really
// chosen.
TW_UINT16 SourceManager::userSelect(TW_IDENTITY* id) {
    const auto all = listAll();
    if (all.empty()) return fail(TWCC_NODS);
    std::vector<std::string> names;
    int current = 0;
    for (const TW_IDENTITY& candidate : all) {
        if (TwainProductName(candidate) == m_chosenName) current = static_cast<int>(names.size());
        names.push_back(TwainProductName(candidate));
    }
    const int chosen = m_dialog ? m_dialog->Choose(names, current, nullptr) : -2;
    if (chosen == -1) return TWRC_CANCEL;
    // Covers the dialog's -2 as well as an index past the list, either of which would read outside
    // the vectors below.
    if (chosen < 0 || chosen >= static_cast<int>(all.size())) return fail(TWCC_OPERATIONERROR);
    *id = all[static_cast<std::size_t>(chosen)];
    m_chosenName = names[static_cast<std::size_t>(chosen)];
    return TWRC_SUCCESS;
}

TW_UINT16 SourceManager::openSource(TW_IDENTITY* id) {
    // One source at a time, across all providers.
    if (!m_open.empty()) return fail(TWCC_MAXCONNECTIONS);
    std::string wanted = TwainProductName(*id);
    // An identity without a product name asks for the default source. If that fails,
    // identityTriplet has already recorded the condition, so only the return code is passed on.
    if (wanted.empty()) {
        TW_IDENTITY fallback{};
        if (identityTriplet(MSG_GETDEFAULT, &fallback) != TWRC_SUCCESS) return TWRC_FAILURE;
        wanted = TwainProductName(fallback);
    }
    for (const auto& provider : m_providers) {
        std::vector<TW_IDENTITY> offered;
        try {
            offered = provider->List();
        } catch (...) {
            // A later provider may still offer the wanted source.
            continue;
        }
        for (const TW_IDENTITY& candidate : offered) {
            if (TwainProductName(candidate) != wanted) continue;
            std::unique_ptr<DataSource> source;
            try {
                source = provider->Open(candidate);
            } catch (...) {
                source = nullptr;
            }
            // The first source with the wanted name decides: if it cannot be opened, later ones of
            // the same name are not tried.
            if (!source) return fail(TWCC_OPERATIONERROR);
            OpenSource open;
            open.identity = candidate;
            // A fresh Id for each opening. The caller gets it back through id and must pass it as
            // dest from then on.
            open.identity.Id = m_nextId++;
            open.source = std::move(source);
            *id = open.identity;
            m_open.push_back(std::move(open));
            return TWRC_SUCCESS;
        }
    }
    return fail(TWCC_NODS);
}

TW_UINT16 SourceManager::closeSource(TW_IDENTITY* id) {
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (it->identity.Id != id->Id) continue;
        // An enabled source has to be disabled first, which brings it back to state 4.
        if (it->state != 4) return fail(TWCC_SEQERROR);
        m_open.erase(it);
        return TWRC_SUCCESS;
    }
    return fail(TWCC_NODS);
}

// Runs one call in the source, adds its duration to the running total and records its condition.
// An exception ends here as TWCC_BUMMER instead of reaching the application. Changing the state is
// left to the caller.
TW_UINT16 SourceManager::forward(OpenSource& s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    const auto start = std::chrono::steady_clock::now();
    TW_UINT16 condition = TWCC_SUCCESS;
    TW_UINT16 rc;
    try {
        rc = s.source->Entry(dg, dat, msg, data, condition);
    } catch (...) {
        rc = TWRC_FAILURE;
        condition = TWCC_BUMMER;
    }
    m_sourceNanoseconds +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    // Codes such as TWRC_CANCEL or TWRC_XFERDONE are not failures, so they clear the condition.
    s.condition = rc == TWRC_FAILURE ? condition : TWCC_SUCCESS;
    return rc;
}

// The states are TWAIN's: 4 open, 5 enabled, 6 transfer ready, 7 transferring.
TW_UINT16 SourceManager::sourceTriplet(OpenSource& s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    const auto in = [&](int low, int high) { return s.state >= low && s.state <= high; };
    // A file transfer carries no data, since its target is set beforehand through
    // DAT_SETUPFILEXFER. Every other call is refused on null, which lets the casts below
    // dereference data.
    const bool needsData = !(dg == DG_IMAGE && dat == DAT_IMAGEFILEXFER);
    if (needsData && data == nullptr) return failSource(s, TWCC_BADVALUE);
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
        *static_cast<TW_STATUS*>(data) = TW_STATUS{s.condition, 0};
        s.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY:
            if (!(isCapabilityQuery(msg) ? in(4, 7) : in(4, 4))) return failSource(s, TWCC_SEQERROR);
            return forward(s, dg, dat, msg, data);
        case DAT_USERINTERFACE:
            if (msg == MSG_ENABLEDS || msg == MSG_ENABLEDSUIONLY) {
                if (!in(4, 4)) return failSource(s, TWCC_SEQERROR);
                const TW_UINT16 rc = forward(s, dg, dat, msg, data);
                // TWRC_CHECKSTATUS still means the source was enabled, though not quite as asked.
                if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) s.state = 5;
                return rc;
            }
            if (msg == MSG_DISABLEDS) {
                if (!in(5, 5)) return failSource(s, TWCC_SEQERROR);
                // A source cannot refuse to be disabled.
                forward(s, dg, dat, msg, data);
                s.state = 4;
                return TWRC_SUCCESS;
            }
            break;
        case DAT_EVENT: {
            if (msg != MSG_PROCESSEVENT) break;
            if (!in(5, 7)) return failSource(s, TWCC_SEQERROR);
            auto* event = static_cast<TW_EVENT*>(data);
            const TW_UINT16 rc = forward(s, dg, dat, msg, data);
            if (rc != TWRC_DSEVENT) return rc;
            if (event->TWMessage == MSG_XFERREADY) {
                // Posted to enable the first transfer, or the next one after a count
                // the source did not know.
                if (s.state != 5 && !(s.state == 6 && s.nextPosted)) {
                    // An announcement that does not fit the state is hidden from the application.
                    // For example, one arriving in state 6 after a known count of 2 is blanked, as
                    // the next transfer is already open.
                    event->TWMessage = MSG_NULL;
                    return TWRC_NOTDSEVENT;
                }
                s.state = 6;
                s.nextPosted = false;
            }
            return rc;
        }
        case DAT_SETUPMEMXFER:
        case DAT_SETUPFILEXFER:
            if (!in(4, 6)) return failSource(s, TWCC_SEQERROR);
            return forward(s, dg, dat, msg, data);
        case DAT_PENDINGXFERS: {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            if (msg == MSG_ENDXFER) {
                if (!in(6, 7)) return failSource(s, TWCC_SEQERROR);
                // A source that fails here is taken to have nothing left, so the application can
                // always leave the transfer.
                if (forward(s, dg, dat, msg, data) != TWRC_SUCCESS) pending->Count = 0;
                // A count of 3 keeps state 6 for the next image; 0 returns to state 5.
                s.state = pending->Count != 0 ? 6 : 5;
                s.transferDone = false;
                s.nextPosted = pending->Count == kPendingUnknown;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_RESET) {
                if (!in(6, 6)) return failSource(s, TWCC_SEQERROR);
                // The source's answer is ignored: the pending transfers are dropped either way.
                forward(s, dg, dat, msg, data);
                pending->Count = 0;
                s.state = 5;
                s.nextPosted = false;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_GET) {
                if (!in(4, 7)) return failSource(s, TWCC_SEQERROR);
                return forward(s, dg, dat, msg, data);
            }
            break;
        }
        default: break;
        }
        return failSource(s, TWCC_BADPROTOCOL);
    }
    if (dg != DG_IMAGE) return failSource(s, TWCC_BADPROTOCOL);
    switch (dat) {
    case DAT_IMAGELAYOUT:
        if (!(msg == MSG_GET ? in(4, 6) : in(4, 4))) return failSource(s, TWCC_SEQERROR);
        return forward(s, dg, dat, msg, data);
    case DAT_IMAGEINFO:
        if (msg != MSG_GET) break;
        // While a transfer is still running in state 7 the request is refused; once the image is
        // complete it is allowed again.
        if (!(s.state == 6 || (s.state == 7 && s.transferDone))) return failSource(s, TWCC_SEQERROR);
        return forward(s, dg, dat, msg, data);
    case DAT_IMAGENATIVEXFER:
    case DAT_IMAGEFILEXFER: {
        if (msg != MSG_GET) break;
        if (!in(6, 6)) return failSource(s, TWCC_SEQERROR);
        const TW_UINT16 rc = forward(s, dg, dat, msg, data);
        // Even a cancelled transfer enters state 7 and must be finished with MSG_ENDXFER. A failed
        // one stays in state 6 and may be tried again.
        if (rc == TWRC_XFERDONE || rc == TWRC_CANCEL) s.state = 7;
        s.transferDone = rc == TWRC_XFERDONE;
        return rc;
    }
    case DAT_IMAGEMEMXFER: {
        if (msg != MSG_GET) break;
        // An image may take several calls, the first in state 6 and the rest in state 7. With
        // three strips the source answers TWRC_SUCCESS twice, then TWRC_XFERDONE; further calls
        // are refused until MSG_ENDXFER clears transferDone.
        if (!in(6, 7) || s.transferDone) return failSource(s, TWCC_SEQERROR);
        const TW_UINT16 rc = forward(s, dg, dat, msg, data);
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL) s.state = 7;
        s.transferDone = rc == TWRC_XFERDONE;
        return rc;
    }
    default: break;
    }
    return failSource(s, TWCC_BADPROTOCOL);
}

}  // namespace pagimo::scan::manager
