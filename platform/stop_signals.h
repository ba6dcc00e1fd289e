// SIGINT and SIGTERM: the first asks the program to stop (the handler only sets a flag,
// which the program's loops read, and wakes an event loop through a pipe); a second ends
// the program at once with the signal's default action.
#pragma once

#include <csignal>

namespace pagimo::platform {

class StopSignals {
public:
    // Installs the handlers; the destructor puts the earlier ones back. One at a time.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a signal asked to stop since the handlers were installed. Safe from any thread.
    bool Requested() const;
    // The signal that asked (SIGINT or SIGTERM), 0 when none did.
    int Signal() const;
    // A descriptor that becomes readable when a signal asks: for an event loop to watch.
    int WakeFd() const { return m_wake[0]; }

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    int m_wake[2] = {-1, -1};
};

}  // namespace pagimo::platform
