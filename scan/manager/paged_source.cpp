/*
 * Dispatches triplets to virtual handlers, tracks which events an enabled source has already
 * posted, and serves rendered pages as strips of whole rows. A derived source calls enable, then
 * answers each event through post, which hands out the ready and close messages at most once until
 * the flags are reset. DescribeStrips and CutStrip share one rule: a buffer must hold at least one
 * full row.
 */
#include "scan/manager/paged_source.h"

#include <algorithm>
#include <cstring>

#include "scan/manager/container_bytes.h"

namespace pagimo::scan::manager {

namespace {

TW_UINT16 unsupported(TW_UINT16& condition) {
    condition = TWCC_BADPROTOCOL;
    return TWRC_FAILURE;
}

}  // namespace

TW_UINT16 PagedSource::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT16& condition) {
    // Handlers start from success and need to set a condition when they fail. The data pointer is
    // cast on dat alone, so it must point to the structure that belongs to dat; the file transfer
    // does not use it.
    condition = TWCC_SUCCESS;
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY: return capability(msg, *static_cast<TW_CAPABILITY*>(data), condition);
        case DAT_USERINTERFACE: return userInterface(msg, *static_cast<TW_USERINTERFACE*>(data));
        case DAT_EVENT: return event(*static_cast<TW_EVENT*>(data));
        case DAT_SETUPMEMXFER: return setupMemory(*static_cast<TW_SETUPMEMXFER*>(data), condition);
        case DAT_SETUPFILEXFER: return setupFile(msg, *static_cast<TW_SETUPFILEXFER*>(data), condition);
        case DAT_PENDINGXFERS: return pending(msg, *static_cast<TW_PENDINGXFERS*>(data));
        default: break;
        }
    } else if (dg == DG_IMAGE) {
        switch (dat) {
        case DAT_IMAGEINFO: return imageInfo(*static_cast<TW_IMAGEINFO*>(data), condition);
        case DAT_IMAGELAYOUT: return layout(msg, *static_cast<TW_IMAGELAYOUT*>(data), condition);
        case DAT_IMAGENATIVEXFER: return nativeTransfer(*static_cast<TW_HANDLE*>(data), condition);
        case DAT_IMAGEMEMXFER: return memoryTransfer(*static_cast<TW_IMAGEMEMXFER*>(data), condition);
        case DAT_IMAGEFILEXFER: return fileTransfer(condition);
        default: break;
        }
    }
    return unsupported(condition);
}

TW_UINT16 PagedSource::setupFile(TW_UINT16, TW_SETUPFILEXFER&, TW_UINT16& condition) {
    return unsupported(condition);
}
TW_UINT16 PagedSource::fileTransfer(TW_UINT16& condition) { return unsupported(condition); }
TW_UINT16 PagedSource::layout(TW_UINT16, TW_IMAGELAYOUT&, TW_UINT16& condition) {
    return unsupported(condition);
}

void PagedSource::enable() {
    m_enabled = true;
    m_readyPosted = m_closePosted = false;
}

TW_UINT16 PagedSource::post(TW_EVENT& e, bool ready, bool close) {
    e.TWMessage = MSG_NULL;
    if (!m_enabled) return TWRC_NOTDSEVENT;
    // With ready and close both true on three calls in a row, the answers are MSG_XFERREADY,
    // MSG_CLOSEDSREQ, then nothing: a page already announced does not hold back the close request.
    if (ready && !m_readyPosted) {
        m_readyPosted = true;
        e.TWMessage = MSG_XFERREADY;
    } else if (close && !m_closePosted) {
        m_closePosted = true;
        e.TWMessage = MSG_CLOSEDSREQ;
    }
    return e.TWMessage == MSG_NULL ? TWRC_NOTDSEVENT : TWRC_DSEVENT;
}

std::size_t CutStrip(const RenderedPage& page, std::size_t row, std::size_t maxRows, TW_IMAGEMEMXFER& x) {
    const auto [buffer, capacity] = StripBufferOf(x);
    if (buffer == nullptr || page.stride == 0 || capacity < page.stride) return 0;
    // Capping row at the height keeps the unsigned subtraction from wrapping: row 120 of a 100-row
    // page leaves 0 rows.
    const std::size_t left = static_cast<std::size_t>(page.height) -
                             std::min<std::size_t>(row, static_cast<std::size_t>(page.height));
    // A 64000-byte buffer with a stride of 640 has room for 100 rows; if 30 are left on the page,
    // 30 are copied.
    const std::size_t rows = std::min({capacity / page.stride, left, maxRows});
    std::memcpy(buffer, page.rows.data() + row * page.stride, rows * page.stride);
    x.Compression = TWCP_NONE;
    x.BytesPerRow = static_cast<TW_UINT32>(page.stride);
    x.Columns = static_cast<TW_UINT32>(page.width);
    x.Rows = static_cast<TW_UINT32>(rows);
    x.XOffset = 0;
    x.YOffset = static_cast<TW_UINT32>(row);
    x.BytesWritten = static_cast<TW_UINT32>(rows * page.stride);
    return rows;
}

void DescribeStrips(const RenderedPage& page, std::size_t preferredBytes, TW_SETUPMEMXFER& setup) {
    // A row wider than 8 MB raises the upper limit to its own size, which also keeps the bounds of
    // the clamp below in order.
    const std::size_t most = std::max<std::size_t>(page.stride, 8u << 20);
    setup.MinBufSize = static_cast<TW_UINT32>(page.stride);
    setup.MaxBufSize = static_cast<TW_UINT32>(most);
    setup.Preferred = static_cast<TW_UINT32>(std::clamp(preferredBytes, page.stride, most));
}

}  // namespace pagimo::scan::manager
