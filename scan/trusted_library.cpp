/*
 * Loads a shared library after checking the ownership and write permissions of its folder and
 * file. The folder is examined first, then the file is opened and examined through the descriptor,
 * and the loader is given that same descriptor. A refusal returns an empty record with a reason,
 * and closes the descriptor if it was opened. On success the caller owns both handle and
 * descriptor and gives them back through CloseTrustedLibrary.
 */
#include "scan/trusted_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace pagimo::scan {

namespace {

// The user's private group: the user's own primary group, named as the user, with no
// other members. Group write there is write by the user alone (the usual umask 002).
bool privateGroup(gid_t gid) {
    if (gid != getegid()) return false;
    // Both lookups return storage owned by the C library, so nothing is freed here.
    const struct passwd* user = getpwuid(geteuid());
    const struct group* group = getgrgid(gid);
    return user != nullptr && group != nullptr && std::strcmp(user->pw_name, group->gr_name) == 0 &&
           (group->gr_mem == nullptr || group->gr_mem[0] == nullptr);
}

// Owned by the user or root and writable by nobody else.
bool trustedOwnerAndMode(const struct stat& st) {
    const bool owner = st.st_uid == geteuid() || st.st_uid == 0;
    const bool groupSafe = (st.st_mode & S_IWGRP) == 0 || privateGroup(st.st_gid);
    return owner && groupSafe && (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

std::string RunningProgramFolder() {
    std::array<char, 4096> path{};
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the text is built from the returned length.
    const std::string exe(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash + 1);
}

TrustedLibrary OpenTrustedLibrary(const std::string& folder, const std::string& file, std::string& why) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "no folder " + folder;
        return {};
    }
    if (!trustedOwnerAndMode(st)) {
        why = "folder " + folder + " can be changed by others";
        return {};
    }
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + file;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = "no library " + path;
        return {};
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !trustedOwnerAndMode(st)) {
        close(fd);
        why = "library " + path + " can be changed by others";
        return {};
    }
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving references in libraries loaded afterwards.
    void* handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        close(fd);
        const char* error = dlerror();
        why = "cannot load " + path + ": " + (error ? error : "unknown error");
        return {};
    }
    return {handle, fd};
}

void CloseTrustedLibrary(TrustedLibrary& library) {
    if (library.handle != nullptr) dlclose(library.handle);
    if (library.fd >= 0) close(library.fd);
    // Resetting the record makes a second call do nothing.
    library = {};
}

}  // namespace pagimo::scan
