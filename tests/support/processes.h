// The processes still running on the machine, for tests that check a run left none.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pagimo::test {

// The command lines of running processes (zombies, which are ended and merely not yet
// reaped, left out) that contain text. Each test gives its stand-in engines a command
// line of its own ("sleep 4711"), so runs side by side cannot be mistaken for each other.
inline std::vector<std::string> RunningProcessesNow(const std::string& text) {
    std::vector<std::string> found;
    FILE* ps = ::popen("ps -eo stat=,args=", "r");
    if (ps == nullptr) return {"ps could not be run"};
    char line[4096];
    while (std::fgets(line, sizeof line, ps) != nullptr) {
        const std::string entry(line);
        const std::size_t stat = entry.find_first_not_of(' ');
        const bool zombie = stat != std::string::npos && entry[stat] == 'Z';
        if (!zombie && entry.find(text) != std::string::npos) found.push_back(entry);
    }
    ::pclose(ps);
    return found;
}

// The same, once processes just sent SIGKILL have had up to a second to finish dying.
inline std::vector<std::string> RunningProcesses(const std::string& text) {
    std::vector<std::string> found = RunningProcessesNow(text);
    for (int i = 0; i < 100 && !found.empty(); ++i) {
        ::usleep(10000);
        found = RunningProcessesNow(text);
    }
    return found;
}

}  // namespace pagimo::test
