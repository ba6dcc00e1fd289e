// What the data sources share: the dispatch of the application's triplets to a
// source's handlers, the events an enabled source posts, and a page cut into memory
// strips.
#pragma once

#include <cstddef>

#include "scan/manager/data_source.h"
#include "scan/manager/page_render.h"

namespace pagimo::scan::manager {

// A source whose handlers answer one triplet each; a triplet it has no handler for
// fails with TWCC_BADPROTOCOL.
class PagedSource : public DataSource {
public:
    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT16& condition) final;

protected:
    virtual TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) = 0;
    virtual TW_UINT16 userInterface(TW_UINT16 msg, const TW_USERINTERFACE& ui) = 0;
    virtual TW_UINT16 event(TW_EVENT& e) = 0;
    virtual TW_UINT16 pending(TW_UINT16 msg, TW_PENDINGXFERS& p) = 0;
    virtual TW_UINT16 imageInfo(TW_IMAGEINFO& info, TW_UINT16& condition) = 0;
    virtual TW_UINT16 setupMemory(TW_SETUPMEMXFER& setup, TW_UINT16& condition) = 0;
    virtual TW_UINT16 nativeTransfer(TW_HANDLE& handle, TW_UINT16& condition) = 0;
    virtual TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER& x, TW_UINT16& condition) = 0;
    virtual TW_UINT16 setupFile(TW_UINT16 msg, TW_SETUPFILEXFER& setup, TW_UINT16& condition);
    virtual TW_UINT16 fileTransfer(TW_UINT16& condition);
    virtual TW_UINT16 layout(TW_UINT16 msg, TW_IMAGELAYOUT& l, TW_UINT16& condition);

    // MSG_ENABLEDS starts a batch with nothing posted; MSG_DISABLEDS ends the events.
    void enable();
    void disable() { m_enabled = false; }
    bool enabled() const { return m_enabled; }
    // After a count the source did not know: the next page is posted when it is ready.
    void awaitNextPage() { m_readyPosted = false; }
    bool readyPosted() const { return m_readyPosted; }
    // One MSG_PROCESSEVENT: MSG_XFERREADY once for a page that is ready, else
    // MSG_CLOSEDSREQ once when the source asks to be closed, else nothing.
    TW_UINT16 post(TW_EVENT& e, bool ready, bool close);

private:
    bool m_enabled = false, m_readyPosted = false, m_closePosted = false;
};

// Copies the rows of page from row on that fit in the application's buffer (at most
// maxRows) and describes them in x (YOffset = row). 0 when the buffer is missing or
// holds less than a row; the caller then fails with TWCC_BADVALUE.
std::size_t CutStrip(const RenderedPage& page, std::size_t row, std::size_t maxRows, TW_IMAGEMEMXFER& x);

// The memory transfer sizes for a page: a row at least, up to 8 MB, preferred as given.
void DescribeStrips(const RenderedPage& page, std::size_t preferredBytes, TW_SETUPMEMXFER& setup);

}  // namespace pagimo::scan::manager
