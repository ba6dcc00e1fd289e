/*
 * Finds the threads that appear during sane_start by comparing the process's task list before and
 * after, then polls their kernel state until they are done or time runs out. Start fills m_started
 * and Await empties it, so each Await serves the Start before it.
 */
#include "scan/manager/backend_threads.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace pagimo::scan::manager {

namespace {

std::vector<pid_t> threadsOfThisProcess() {
    std::vector<pid_t> tids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            tids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    // set_difference in Start needs both lists sorted.
    std::sort(tids.begin(), tids.end());
    return tids;
}

// A thread's state letter ('R' running, 'S' or 'D' asleep in the kernel, ...), or 0
// once it has ended.
char stateOf(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // For "812 (a) b) S 1" the last bracket is the one after b, and the state letter S stands two
    // characters further on. A thread that has ended has no stat file, so the line stays empty and
    // 0 is returned.
    const auto close = stat.rfind(')');  // the name in brackets may hold anything
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

}  // namespace

SANE_Status BackendThreads::Start(SANE_Handle handle) {
    const std::vector<pid_t> before = threadsOfThisProcess();
    const SANE_Status status = sane_start(handle);
    const std::vector<pid_t> after = threadsOfThisProcess();
    m_started.clear();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(m_started));
    return status;
}

void BackendThreads::Await(Until until, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto done = [until](pid_t tid) {
        const char state = stateOf(tid);
        return state == '\0' || state == 'Z' || state == 'X' ||
               (until == Until::EndedOrAsleep && (state == 'S' || state == 'D'));
    };
    for (;;) {
        // Runs before the deadline test, so even a zero limit checks each thread once. A thread
        // seen asleep is dropped for good, even if it wakes later.
        std::erase_if(m_started, done);
        if (m_started.empty() || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    m_started.clear();
}

}  // namespace pagimo::scan::manager
