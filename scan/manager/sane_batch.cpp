/*
 * Runs the page loop on a worker thread that shares a single slot, m_waiting, with the
 * application's thread. The worker fills the slot and sleeps until Take empties it or the batch is
 * stopped. One mutex guards the slot and m_ended, and one condition variable carries the signals
 * in both directions.
 */
#include "scan/manager/sane_batch.h"

#include <chrono>
#include <iostream>
#include <utility>

#include "scan/manager/backend_threads.h"

namespace pagimo::scan::manager {

namespace {

// A feeder that never says it is empty still ends its batch.
constexpr int kMaxFeederPages = 9999;
// How long a backend's reader thread is given to end or block before a cancel.
constexpr auto kReaderQuiet = std::chrono::milliseconds(200);

}  // namespace

SaneBatch::SaneBatch(SANE_Handle handle, std::string device, bool feeder, bool vanilla)
    : m_handle(handle), m_device(std::move(device)), m_feeder(feeder), m_vanilla(vanilla),
      m_worker([this] { run(); }) {}

SaneBatch::~SaneBatch() {
    {
        // Stop is set under the mutex so that a worker between testing its condition and falling
        // asleep cannot miss the wake-up.
        const std::lock_guard lock(m_mutex);
        m_progress.stop = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

std::optional<SaneBatch::Page> SaneBatch::Take() {
    std::optional<Page> page;
    {
        const std::lock_guard lock(m_mutex);
        page.swap(m_waiting);
    }
    if (page) m_changed.notify_all();
    return page;
}

std::optional<SaneBatch::Page> SaneBatch::WaitForPage() {
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting || m_ended; });
    }
    // The lock is released before Take locks again, so this relies on a single thread taking
    // pages.
    return Take();
}

bool SaneBatch::Over() {
    const std::lock_guard lock(m_mutex);
    return m_ended && !m_waiting;
}

bool SaneBatch::MayGoOn() {
    const std::lock_guard lock(m_mutex);
    return m_waiting || (m_feeder && !m_ended);
}

SaneBatch::Arrival SaneBatch::Arriving() const { return {m_page, m_progress.rows, m_progress.lines}; }

void SaneBatch::complain(int number, const std::string& why) const {
    std::cerr << "pagimo scanner " << m_device << ": page " << number << ": " << why << '\n';
}

void SaneBatch::run() {
    BackendThreads threads;
    for (int number = 1; number <= (m_feeder ? kMaxFeederPages : 1); ++number) {
        std::optional<Page> page = readPage(threads, number);
        if (!page) break;
        // Read before the page is moved away. A failed page is still handed over, so the
        // application learns its status before the batch ends.
        const bool last = page->status != SANE_STATUS_GOOD;
        if (!handOver(std::move(*page)) || last) break;
    }
    m_page = 0;
    threads.Await(BackendThreads::Until::EndedOrAsleep, kReaderQuiet);
    sane_cancel(m_handle);
    {
        // The end is announced after the cancel, so once Over is true the worker has finished its
        // calls to the device.
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

// One page, or nullopt when the batch ends before it: stopped, or the feeder empty.
std::optional<SaneBatch::Page> SaneBatch::readPage(BackendThreads& threads, int number) {
    m_progress.rows = 0;
    m_progress.lines = -1;
    m_page = number;
    Page page;
    page.status = threads.Start(m_handle);
    // An empty feeder ends the batch quietly after page 1, but on page 1 it is passed on as a
    // failure.
    if (m_progress.stop || (page.status == SANE_STATUS_NO_DOCS && number > 1)) return std::nullopt;
    std::string why = page.status == SANE_STATUS_NO_DOCS ? "no document in the feeder"
                                                         : sane_strstatus(page.status);
    if (page.status == SANE_STATUS_GOOD)
        page.status = ReadSaneImage(m_handle, threads, m_vanilla, page.image, why, &m_progress);
    if (m_progress.stop) return std::nullopt;
    if (page.status != SANE_STATUS_GOOD) {
        complain(number, why);
        page.image = RenderedPage{};  // never handed over in part
    }
    return page;
}

bool SaneBatch::handOver(Page page) {
    std::unique_lock lock(m_mutex);
    m_waiting = std::move(page);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_waiting || m_progress.stop; });
    return !m_progress.stop;
}

}  // namespace pagimo::scan::manager
