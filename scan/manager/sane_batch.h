// One batch of pages read from a SANE device on a worker thread, from the moment the
// source is enabled until the batch ends, so the application's thread never waits on
// the device.
//
// A page is handed over only whole, or as the status that failed it (never in part).
// A feeder's next sheet is started as soon as the page before it has been taken, so at
// most one finished page waits while the application transfers another: memory stays
// at about two pages. The batch ends after one page without a feeder, at the feeder's
// end (SANE_STATUS_NO_DOCS after a page), after a failed page, or when it is stopped;
// the worker then cancels the device itself (see backend_threads.h) and ends.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "scan/manager/sane_page.h"

namespace pagimo::scan::manager {

class SaneBatch {
public:
    struct Page {
        SANE_Status status = SANE_STATUS_GOOD;
        RenderedPage image;
    };
    // The page arriving now (numbered from 1 in the batch; 0 for none) and its rows.
    struct Arrival {
        int page = 0, rows = 0, lines = -1;
    };

    // Starts reading at once; device names the device in messages.
    SaneBatch(SANE_Handle handle, std::string device, bool feeder, bool vanilla);
    // Stops the batch: the read under way ends after its current sane_read call, the
    // device is cancelled and the worker joined.
    ~SaneBatch();
    SaneBatch(const SaneBatch&) = delete;
    SaneBatch& operator=(const SaneBatch&) = delete;

    // The finished page waiting, if any, without waiting for one.
    std::optional<Page> Take();
    // Waits for the next page; nullopt when the batch ends without one.
    std::optional<Page> WaitForPage();
    // No page waits and none will come.
    bool Over();
    // A page waits or may still come (a feeder not yet at its end).
    bool MayGoOn();
    Arrival Arriving() const;

private:
    void run();
    std::optional<Page> readPage(BackendThreads& threads, int number);
    // Leaves page for Take and waits until it is taken; false when stopped.
    bool handOver(Page page);
    void complain(int number, const std::string& why) const;

    const SANE_Handle m_handle;
    const std::string m_device;
    const bool m_feeder, m_vanilla;
    SaneReadProgress m_progress;
    std::atomic<int> m_page{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Page> m_waiting;
    bool m_ended = false;
    std::thread m_worker;  // last: it starts once everything above is made
};

}  // namespace pagimo::scan::manager
