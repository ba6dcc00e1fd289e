// Reading one image from a SANE device after sane_start: every frame of it (three
// passes for devices that send red, green and blue apart), into the protocol's memory
// layout of the scripted pages, so that native and memory transfers cut it alike.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "scan/manager/backend_threads.h"
#include "scan/manager/page_render.h"

namespace pagimo::scan::manager {

// Largest image kept, in bytes of page rows; a device that sends more (an endless page
// of unknown length) fails with SANE_STATUS_NO_MEM.
inline constexpr std::size_t kMaxSanePageBytes = std::size_t{768} << 20;

// What a read has received so far, for another thread to watch, and that thread's
// request to stop it.
struct SaneReadProgress {
    std::atomic<int> rows{0};    // rows of the current frame received
    std::atomic<int> lines{-1};  // rows the frame announced; -1 when its length is unknown
    std::atomic<bool> stop{false};
};

// Reads until the last frame's end; threads made the first frame's sane_start and
// makes those of the next frames. The padding of bytes_per_line is skipped, 16-bit
// samples keep their upper byte, 1-bit grey becomes 1 = white unless vanilla (SANE sends
// 1 = black), and a page of unknown length (lines = -1, or 0) is read to its end. Rows the
// device announced but did not send are white. Anything but SANE_STATUS_GOOD leaves out
// unspecified; why then says what went wrong in words. With progress, its counters follow
// the read, and its stop ends the read after the sane_read under way with
// SANE_STATUS_CANCELLED.
SANE_Status ReadSaneImage(SANE_Handle handle, BackendThreads& threads, bool vanilla, RenderedPage& out,
                          std::string& why, SaneReadProgress* progress = nullptr);

}  // namespace pagimo::scan::manager
