// SIGINT and SIGTERM during a scan: the first asks the scan to stop after the page in
// flight (the handler only sets a flag, which the scan's event loop reads); a second
// ends the program at once with the signal's default action.
#pragma once

#include <csignal>

namespace pagimo::app::cli {

class StopSignals {
public:
    // Installs the handlers; the destructor puts the earlier ones back.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a signal asked to stop since the handlers were installed.
    bool Requested() const;

private:
    struct sigaction m_oldInt{};
    struct sigaction m_oldTerm{};
};

}  // namespace pagimo::app::cli
