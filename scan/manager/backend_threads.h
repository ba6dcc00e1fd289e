// The threads a SANE backend starts with an image.
//
// Backends built on SANE's thread helper (its test backend among them) stop their
// reader thread with asynchronous cancellation as soon as the image's last bytes have
// been read. A reader caught while it frees its buffers after its last write dies
// holding the allocator's lock, and the program hangs in the next allocation or in the
// join. Holding back the image's last bytes until the reader has ended closes that
// window; an image stopped early is cancelled once the reader sleeps in the kernel
// (blocked on its pipe or in a delay), where it holds no lock.
#pragma once

#include <sane/sane.h>
#include <sys/types.h>

#include <chrono>
#include <vector>

namespace pagimo::scan::manager {

class BackendThreads {
public:
    // sane_start, noting the threads of this process that it started.
    SANE_Status Start(SANE_Handle handle);
    enum class Until { Ended, EndedOrAsleep };
    // Waits until the threads the last Start noted have ended (or sleep), at most limit.
    // Those still running then are not waited for again.
    void Await(Until until, std::chrono::milliseconds limit);

private:
    std::vector<pid_t> m_started;
};

}  // namespace pagimo::scan::manager
