// Acting as another user in a test: a shell script run as "nobody" in a forked child, to
// plant folders and files in a shared folder as another user of the machine would.
// Only root can do this; a test that needs it skips otherwise.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace pagimo::test {

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// The user "nobody" when this process may become it (it runs as root), else nullopt.
inline std::optional<OtherUser> otherUser() {
    if (::geteuid() != 0) return std::nullopt;
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

// Runs script with /bin/sh as user; true when it exits with status 0.
inline bool runAs(const OtherUser& user, const std::string& script) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pagimo::test
