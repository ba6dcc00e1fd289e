// Saving a document as one PDF file, replacing the target atomically: from a page list
// (the document built in memory, as a progress abort may end it at any page) or from a
// feed (each page written as soon as it is encoded).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/document_io.h"
#include "app/core/page_feed.h"
#include "formats/fax_source.h"
#include "formats/pdf_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

namespace {

// Pages are encoded ahead of the one being written while fewer than this many pixel bytes
// are in flight (at least one page), so memory stays a few pages whatever the page count.
constexpr std::size_t kAheadBytes = std::size_t{64} << 20;
// Bilevel pages code in a few milliseconds: a few of them in flight keep the workers busy,
// more only hold memory.
constexpr std::size_t kBilevelAhead = 3;
// A page held as its stored strip only costs the check of its strip, a fraction of a
// millisecond, and holds only the strip: as many in flight as there are workers, twice
// over, so that starting each one's thread does not leave the workers waiting.
constexpr std::size_t kStripsPerWorker = 2;

struct EncodedPage {
    formats::Status status = formats::Status::Internal;
    formats::PdfPageImage image;
};

struct Pending {
    std::future<EncodedPage> result;
    std::size_t bytes = 0;
};

// Worker threads that encode the pages handed to them, each page's result through its
// future; made once for a save, so a thousand one-strip pages do not start a thousand
// threads. Each page has its own bitmap and record, and the encoders keep no shared
// state, so pages encode independently. A page held as its stored strip only is checked
// there and then copied. Pages not yet taken when the pool goes are dropped.
class EncodePool {
public:
    explicit EncodePool(std::size_t workers) {
        for (std::size_t i = 0; i < workers; ++i) m_threads.emplace_back([this] { run(); });
    }
    ~EncodePool() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
    }
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    Pending start(const PageRef& page) {
        std::packaged_task<EncodedPage()> task([page] {
            EncodedPage encoded;
            encoded.status = formats::EncodePdfPage(*page.bitmap, *page.params, encoded.image);
            return encoded;
        });
        Pending pending{task.get_future(), page.bitmap->Pixels().size()};
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return pending;
    }

private:
    void run() {
        for (;;) {
            std::packaged_task<EncodedPage()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
                if (m_closing) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<EncodedPage()>> m_tasks;
    bool m_closing = false;
    std::vector<std::jthread> m_threads;  // last, so joined before the rest goes
};

// Hands every page of the feed, encoded, to add in page order, with its index and record; stops
// after a page for which add returns false. A few pages are encoded ahead on worker
// threads; each page is released once added.
void EncodeInOrder(const PageFeed& pages, const std::string& path,
                   const std::function<bool(int, formats::PdfPageImage, const formats::TIOParamsVals&)>& add) {
    const std::size_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    EncodePool pool(threads);
    std::deque<Pending> pending;
    std::deque<PageRef> taken;
    std::size_t bytes = 0;
    int next = 0;
    // The pages ahead, by the kind of the page taken last (the next one is most likely alike).
    const auto ahead = [&] {
        if (!taken.empty() && formats::StripOnly(*taken.back().bitmap)) return kStripsPerWorker * threads;
        const bool bilevel = !taken.empty() && taken.back().bitmap->BitsPerPixel() == 1;
        return bilevel ? std::min(threads, kBilevelAhead) : threads;
    };
    for (int i = 0; i < pages.count; ++i) {
        while (next < pages.count && (pending.empty() || (pending.size() < ahead() && bytes < kAheadBytes))) {
            taken.push_back(pages.take(next++));
            pending.push_back(pool.start(taken.back()));
            bytes += pending.back().bytes;
        }
        EncodedPage page = pending.front().result.get();
        bytes -= pending.front().bytes;
        pending.pop_front();
        // A stored strip that proved damaged: the page is read again, decoded, and coded anew.
        if (page.status == formats::Status::BadCode && pages.retake &&
            formats::StripOnly(*taken.front().bitmap)) {
            taken.front() = pages.retake(i);
            page = pool.start(taken.front()).result.get();
        }
        if (page.status != formats::Status::Ok) {
            throw Error(cannotCreateText(path, "Page " + std::to_string(i + 1) + ": " +
                                                   std::string(formats::statusText(page.status)) + "."));
        }
        const bool more = add(i, std::move(page.image), *taken.front().params);
        taken.pop_front();
        pages.release(i);
        if (!more) break;
    }
}

formats::PdfDateTime Now() { return formats::PdfLocalDateTime(std::chrono::system_clock::now()); }

}  // namespace

void SetPdfDocumentTexts(formats::TIOParamsVals& first, const std::string& path) {
    if (first.PDFTitle.empty()) first.PDFTitle = std::filesystem::path(path).stem().string();
    if (first.PDFCreator.empty()) first.PDFCreator = program_invocation_short_name;
    if (first.PDFProducer.empty()) first.PDFProducer = "Pagimo " PAGIMO_VERSION;
}

void SavePdfDocument(PageList& pages, const std::string& path, const formats::ProgressRecord& progress) {
    platform::AtomicFile file(path);
    const int count = pages.ImageCount();
    if (count > 0) {
        auto document = formats::BeginPdfDocument();
        const auto add = [&](int i, formats::PdfPageImage image, const formats::TIOParamsVals& params) {
            formats::AddEncodedPdfPage(*document, std::move(image), params);
            progress.report(i * 100 / count);
            return !progress.aborted();
        };
        EncodeInOrder(ListFeed(pages), path, add);
        formats::TIOParamsVals first = pages.Params(0);
        SetPdfDocumentTexts(first, path);
        if (formats::EndPdfDocument(std::move(document), file.stream(), first, Now()) != formats::Status::Ok) {
            throw Error(cannotCreateText(path, file.failureReason()));
        }
    }
    file.commit();
}

void SavePdfPages(const PageFeed& pages, const std::string& path) {
    platform::AtomicFile file(path);
    if (pages.count > 0) {
        formats::PdfStreamWriter writer(file.stream(), pages.count);
        // The document texts come from the first page's record, kept from when it was added.
        formats::TIOParamsVals first;
        const auto add = [&](int i, formats::PdfPageImage image, const formats::TIOParamsVals& params) {
            if (i == 0) first = params;
            return writer.AddPage(std::move(image), params.PDFPaperWidth, params.PDFPaperHeight) ==
                   formats::Status::Ok;
        };
        EncodeInOrder(pages, path, add);
        SetPdfDocumentTexts(first, path);
        if (writer.Finish(first, Now()) != formats::Status::Ok) {
            throw Error(cannotCreateText(path, file.failureReason()));
        }
    }
    file.commit();
}

}  // namespace pagimo::app
