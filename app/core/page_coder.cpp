/*
 * Codes scanned pages on one background thread. Add queues a job, run takes the jobs one by one,
 * and finishJob codes each outside the lock and passes the bytes to the consumer. One mutex guards
 * the queue, the counters and the stored failure, and one condition variable serves both the
 * callers and the worker. A failure stays stored, and makes Add throw, until Flush takes it out.
 */
#include "app/core/page_coder.h"

#include "app/core/save_scan.h"
#include "formats/stream.h"
#include "formats/tiff_writer.h"
#include "platform/error.h"

namespace pagimo::app {

namespace {
constexpr std::size_t kMaxWaiting = 2;
}

std::vector<std::uint8_t> CodeScannedPage(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                                          const std::string& target, GreyPages grey) {
    PrepareScannedTiffPage(bitmap, params, grey);
    formats::MemoryStream stream;
    formats::TiffDocumentWriter writer(stream);
    bool failed = false;
    formats::ProgressRecord progress;
    progress.abort = &failed;
    if (!writer.AddPage(bitmap, params, progress) || failed)
        throw Error(cannotCreateText(target, "The page could not be coded."));
    return stream.take();
}

PageCoder::PageCoder(std::string target, Consumer consume, GreyPages grey)
    : m_target(std::move(target)), m_consume(std::move(consume)), m_grey(grey), m_worker([this] { run(); }) {}

PageCoder::~PageCoder() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

int PageCoder::Add(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.size() < kMaxWaiting || m_failure; });
    if (m_failure) std::rethrow_exception(m_failure);
    const int index = m_count++;
    m_waiting.push_back(Job{std::move(bitmap), params, index, m_grey});
    lock.unlock();
    m_changed.notify_all();
    return index;
}

void PageCoder::Flush() {
    std::unique_lock lock(m_mutex);
    // The job being coded has already left m_waiting, so an empty queue alone does not mean the
    // work is finished.
    m_changed.wait(lock, [this] { return m_waiting.empty() && !m_busy; });
    if (!m_failure) return;
    std::exception_ptr failure = std::exchange(m_failure, nullptr);
    std::rethrow_exception(failure);
}

void PageCoder::WaitFor(int index) {
    std::unique_lock lock(m_mutex);
    // The second test ends the wait for a dropped page: if page 3 fails, m_count becomes 3, and
    // WaitFor(3) and WaitFor(4) return although m_done stays at 3.
    m_changed.wait(lock, [&] { return m_done > index || m_count <= index; });
}

int PageCoder::Count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

void PageCoder::Restart(int count) {
    std::lock_guard lock(m_mutex);
    m_count = m_done = count;
}

void PageCoder::SetGreyPages(GreyPages grey) {
    std::lock_guard lock(m_mutex);
    m_grey = grey;
}

void PageCoder::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_quit; });
        // Leaves only with an empty queue, so jobs still waiting when m_quit is set are worked off
        // first.
        if (m_waiting.empty()) return;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_busy = true;
        lock.unlock();
        m_changed.notify_all();
        finishJob(job);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

// Codes and keeps one page; a failure drops it and every page after it.
void PageCoder::finishJob(Job& job) {
    std::exception_ptr failure;
    try {
        std::vector<std::uint8_t> file = CodeScannedPage(job.bitmap, job.params, m_target, job.grey);
        // Frees the pixels before the consumer runs, so they are not held in memory while it
        // stores the file.
        job.bitmap = formats::TIEBitmap();
        m_consume(job.index, std::move(file));
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    if (!failure) {
        m_done = job.index + 1;
        return;
    }
    if (!m_failure) m_failure = failure;
    m_waiting.clear();
    // The index is given out again: if page 2 fails while 3 and 4 wait, the next page accepted
    // after Flush is page 2.
    m_count = job.index;
}

}  // namespace pagimo::app
