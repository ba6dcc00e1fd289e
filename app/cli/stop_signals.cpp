#include "app/cli/stop_signals.h"

namespace pagimo::app::cli {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void onStopSignal(int signal) {
    if (g_stopRequested != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_stopRequested = 1;
}

}  // namespace

StopSignals::StopSignals() {
    g_stopRequested = 0;
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    // Reads from the scanner go on: an interrupted one would fail the page in flight.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

bool StopSignals::Requested() const { return g_stopRequested != 0; }

}  // namespace pagimo::app::cli
