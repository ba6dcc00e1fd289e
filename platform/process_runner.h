// Starting a child program without a shell: waiting for it with a time limit, or leaving
// it to run on its own.
#pragma once

#include <chrono>
#include <functional>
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
    // Asked before the start and every few milliseconds while the child runs (from the
    // waiting thread); true ends the child as at the time limit. Empty: never.
    std::function<bool()> stop = {};
};

enum class ProcessOutcome {
    Exited,         // the child ended within the time limit (exitStatus says how)
    CouldNotStart,  // the program could not be executed (missing, not executable, ...)
    TimedOut,       // still running at the limit: it was killed with its process group
    Stopped,        // request.stop asked: it was killed with its process group, or never started
};

struct ProcessResult {
    ProcessOutcome outcome = ProcessOutcome::CouldNotStart;
    int exitStatus = -1;  // the wait status when Exited
    int error = 0;        // errno of the failed start when CouldNotStart
};

// Starts the program in a process group of its own and waits for it, handling no events
// meanwhile. When it ends, whatever it left running in its group is killed; at the time
// limit or a stop the whole group is killed. The child is always reaped before the call
// returns, so nothing it started in its group outlives the call.
ProcessResult runProcess(const ProcessRequest& request);

// Starts the program (a full path, never searched; another is refused with EINVAL) with arguments (argv, argv[0] included)
// exactly as given, bytes and all, in a session of its own, and does not wait for it: it is
// no child of this program, so it outlives it and nothing is left to reap. It inherits
// the environment and the standard streams. 0 once the program was executed, else the
// errno of the failed start.
int startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace pagimo::platform
