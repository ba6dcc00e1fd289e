// Starting a child program without a shell and waiting for it with a time limit.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace pagimo::platform {

struct ProcessRequest {
    std::string program;                 // full path; never searched, never parsed
    std::vector<std::string> arguments;  // argv, argv[0] included
    std::string workingDirectory;        // the child's current directory; empty: inherit
    int workingDirectoryFd = -1;         // when not -1: the folder this descriptor holds, instead
    std::vector<std::pair<std::string, std::string>> environment;  // added to the parent's
    std::chrono::milliseconds timeout{100000};
    bool silent = true;  // the child's standard input, output and error are /dev/null
};

enum class ProcessOutcome {
    Exited,         // the child ended within the time limit
    CouldNotStart,  // the program could not be executed (missing, not executable, ...)
    TimedOut,       // still running at the limit; it is left running and reaped later
};

struct ProcessResult {
    ProcessOutcome outcome = ProcessOutcome::CouldNotStart;
    int exitStatus = -1;  // the wait status when Exited
    int error = 0;        // errno of the failed start when CouldNotStart
};

// Starts the program and waits for it, handling no events meanwhile. A child that
// outlives the limit keeps running; a background thread reaps it when it ends.
ProcessResult runProcess(const ProcessRequest& request);

}  // namespace pagimo::platform
