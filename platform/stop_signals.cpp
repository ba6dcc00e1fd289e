/*
 * Records the first SIGINT or SIGTERM in a global flag and writes a byte to a pipe, so that both
 * polling code and an event loop notice it. The handler reaches its state through globals, which
 * one object at a time fills and resets.
 */
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

namespace pagimo::platform {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
volatile std::sig_atomic_t g_wakeFd = -1;

extern "C" void onStopSignal(int signal) {
    if (g_stopSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_stopSignal = signal;
    if (g_wakeFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t put = ::write(g_wakeFd, &byte, 1);
    }
}

}  // namespace

StopSignals::StopSignals() {
    g_stopSignal = 0;
    // Without a pipe both ends are -1 and the handler skips the write; the flag still works.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
    g_wakeFd = m_wake[1];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // Reads from a scanner go on: an interrupted one would fail the page in flight.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

StopSignals::~StopSignals() {
    // The old handlers return before the pipe closes, so a later signal does not write to a closed
    // descriptor.
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    g_wakeFd = -1;
    for (const int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

bool StopSignals::Requested() const { return g_stopSignal != 0; }

int StopSignals::Signal() const { return g_stopSignal; }

}  // namespace pagimo::platform
