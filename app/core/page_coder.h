// Codes scanned pages on a worker thread as the scan window's Save stores them
// (PrepareScannedTiffPage), each into a single-page TIFF file in memory, and hands each to
// a consumer on that thread in the order they came, so a page is coded while the scanner
// makes the next. At most two pages wait for the coder; a third Add waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/save_scan.h"
#include "formats/bitmap.h"
#include "formats/io_params.h"

namespace pagimo::app {

// The page coded as SaveScannedPages codes it: prepared in place, then written as a new
// single-page TIFF. Throws pagimo::Error "Cannot create file <target> ..." when the page
// cannot be coded (an empty bitmap).
std::vector<std::uint8_t> CodeScannedPage(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                                          const std::string& target, GreyPages grey = GreyPages::Bilevel);

class PageCoder {
public:
    // Keeps one coded page (index counted from 0); throws pagimo::Error to fail it.
    using Consumer = std::function<void(int index, std::vector<std::uint8_t>&& file)>;
    // target: the file named in the failure of a page that cannot be coded; grey: how the
    // pages of grey only are coded, until SetGreyPages changes it.
    PageCoder(std::string target, Consumer consume, GreyPages grey = GreyPages::Bilevel);
    // Finishes the waiting pages.
    ~PageCoder();
    PageCoder(const PageCoder&) = delete;
    PageCoder& operator=(const PageCoder&) = delete;

    // Queues the page and returns its index. Throws the failure of an earlier page: that
    // page and every one queued after it were dropped.
    int Add(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params);
    // Waits until every queued page is kept or dropped; throws (once) a failure.
    void Flush();
    // Waits until page index is kept or dropped.
    void WaitFor(int index);
    // Pages queued and not dropped by a failure.
    int Count() const;
    // Counts from `count` pages again; only when nothing is queued (after Flush).
    void Restart(int count);
    // How the pages added from now on are coded when they are of grey only.
    void SetGreyPages(GreyPages grey);

private:
    struct Job {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        int index = 0;
        GreyPages grey = GreyPages::Bilevel;
    };
    void run();
    void finishJob(Job& job);

    std::string m_target;
    Consumer m_consume;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;
    bool m_busy = false;
    bool m_quit = false;
    GreyPages m_grey;
    int m_count = 0;  // queued (kept, being coded, waiting)
    int m_done = 0;   // kept
    std::exception_ptr m_failure;
    std::thread m_worker;  // last: starts once the rest is built
};

}  // namespace pagimo::app
