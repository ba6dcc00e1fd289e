#include "platform/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace pagimo::platform {

namespace {

// The parent's environment with the request's variables replacing or adding entries.
std::vector<std::string> mergedEnvironment(const ProcessRequest& request) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // The "=" is part of the comparison, so a request for PATH does not replace an entry such
        // as PATH_EXTRA.
        for (const auto& [name, value] : request.environment)
            replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : request.environment) env.push_back(name + "=" + value);
    return env;
}

// The pointers borrow the strings' storage, so the vector must stay alive and unchanged until
// execve. The closing null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Reads the errno the child reports through the close-on-exec pipe; 0 when exec worked.
int startError(int readEnd) {
    int err = 0;
    ssize_t n;
    do {
        n = ::read(readEnd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(readEnd);
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

// Waits for the child to end and reaps it; its wait status, or -1 when it was reaped
// elsewhere (SIGCHLD ignored).
int reap(pid_t pid) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == pid ? status : -1;
}

// Ends every process of the child's group, then reaps the child.
int killGroupAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    return reap(pid);
}

// Whether the child has ended, leaving it unreaped: while it is a zombie its process
// group id cannot be given to another process, so the group can still be killed safely.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

}  // namespace

ProcessResult runProcess(const ProcessRequest& request) {
    if (request.stop && request.stop()) return {ProcessOutcome::Stopped, -1, 0};
    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are made.
    std::vector<std::string> args = request.arguments;
    std::vector<std::string> env = mergedEnvironment(request);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const char* dir = request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {ProcessOutcome::CouldNotStart, -1, errno};
    const int devNull = request.silent ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        if (devNull >= 0) ::close(devNull);
        return {ProcessOutcome::CouldNotStart, -1, err};
    }
    if (pid == 0) {
        // A group of its own, so that it and everything it starts can be ended together;
        // and ended should this program be killed outright (SIGKILL) while it runs.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::close(fds[0]);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        const bool inFolder = request.workingDirectoryFd >= 0 ? ::fchdir(request.workingDirectoryFd) == 0
                                                              : dir == nullptr || ::chdir(dir) == 0;
        if (inFolder) ::execve(request.program.c_str(), argv.data(), envp.data());
        const int err = errno;
        [[maybe_unused]] const ssize_t w = ::write(fds[1], &err, sizeof err);
        ::_exit(127);
    }
    // Also here, so that the group exists before any kill below, whichever runs first.
    ::setpgid(pid, pid);
    ::close(fds[1]);
    if (devNull >= 0) ::close(devNull);
    if (const int err = startError(fds[0]); err != 0) {
        killGroupAndReap(pid);
        return {ProcessOutcome::CouldNotStart, -1, err};
    }

    const auto deadline = std::chrono::steady_clock::now() + request.timeout;
    for (;;) {
        if (hasEnded(pid)) return {ProcessOutcome::Exited, killGroupAndReap(pid), 0};
        if (request.stop && request.stop()) {
            killGroupAndReap(pid);
            return {ProcessOutcome::Stopped, -1, 0};
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    killGroupAndReap(pid);
    return {ProcessOutcome::TimedOut, -1, 0};
}

// Two forks: the first child starts a new session and the program in a second child, then
// ends at once, so the program is handed to init. The program starts with no signal
// blocked, whatever this thread blocks.
int startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    // Neither searched nor taken against the current folder.
    if (program.empty() || program.front() != '/') return EINVAL;
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = pointers(args);
    sigset_t none;
    ::sigemptyset(&none);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return err;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) ::execve(program.c_str(), argv.data(), environ);
        if (grandchild <= 0) {
            const int err = errno;
            [[maybe_unused]] const ssize_t w = ::write(fds[1], &err, sizeof err);
        }
        ::_exit(grandchild > 0 ? 0 : 127);
    }
    ::close(fds[1]);
    const int err = startError(fds[0]);
    reap(pid);
    return err;
}

}  // namespace pagimo::platform
