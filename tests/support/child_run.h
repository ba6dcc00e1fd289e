// Runs part of a test in a forked child: to change what belongs to the whole process
// (the user, resource limits), or to turn a call that would block forever into a failure.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace pagimo::test {

struct ChildResult {
    bool exited = false;  // ended by returning from body, not by a signal
    int signal = 0;       // the signal that ended it, e.g. SIGALRM after the time limit
    std::string text;     // what body returned, or "exception: " and its text
};

// Runs body in a child process that an alarm ends after timeoutSeconds; the text it
// returns comes back through a pipe.
inline ChildResult RunInChild(const std::function<std::string()>& body, unsigned timeoutSeconds = 30) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, 0, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(timeoutSeconds);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {false, 0, "fork failed"};
    result.exited = WIFEXITED(status);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

constexpr uid_t kNobody = 65534;  // user and group "nobody" / "nogroup"

// In a child run as root: becomes user and group kNobody, so that file permissions
// apply again. Does nothing for another user. False when it failed.
inline bool DropRoot() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace pagimo::test
