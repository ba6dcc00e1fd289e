#include "scan/dsm_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace pagimo::scan {

namespace {

std::string programFolder() {
    std::array<char, 4096> path{};
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    std::string exe(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash + 1);
}

// Owned by the user or root and writable by nobody else.
bool trustedOwnerAndMode(const struct stat& st) {
    const bool owner = st.st_uid == geteuid() || st.st_uid == 0;
    return owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string ManagerFolder(const std::string& configured) {
    if (!configured.empty()) return configured;
    if (const char* env = std::getenv("PAGIMO_TWAIN_DIR"); env != nullptr && *env != '\0')
        return env;
    return programFolder() + "twain/";
}

bool LoadManagerLibrary(const std::string& folder, LoadedManager& out, std::string& why) {
    out = {};
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "no manager folder " + folder;
        return false;
    }
    if (!trustedOwnerAndMode(st)) {
        why = "manager folder " + folder + " can be changed by others";
        return false;
    }
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + kManagerLibraryName;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = "no manager library " + path;
        return false;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !trustedOwnerAndMode(st)) {
        close(fd);
        why = "manager library " + path + " can be changed by others";
        return false;
    }
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    void* library = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);
    if (library == nullptr) {
        const char* error = dlerror();
        why = "cannot load " + path + ": " + (error ? error : "unknown error");
        return false;
    }
    void* entry = dlsym(library, "DSM_Entry");
    if (entry == nullptr) {
        dlclose(library);
        why = "no DSM_Entry in " + path;
        return false;
    }
    out.library = library;
    out.entry = reinterpret_cast<DSMENTRYPROC>(entry);
    return true;
}

void UnloadManagerLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace pagimo::scan
