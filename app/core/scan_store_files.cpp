/*
 * Handles the files of a scan store: the private folder, its lock, the page files and the manifest
 * that lists them. Callers open the folder once and pass its descriptor on, so files are reached
 * relative to the folder that was checked, even if its path later names something else. New files
 * are synced before use, and a manifest is replaced whole by a rename. Reading is strict: a
 * manifest with one bad entry counts as unreadable.
 */
#include "app/core/scan_store_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/error.h"

namespace pagimo::app::store {

namespace {

constexpr const char* kManifestHeader = "pagimo scan store 1";
constexpr const char* kManifestNew = "manifest.new";
constexpr std::uint64_t kManifestLimit = 1 << 20;
constexpr int kMaxPages = 100000;

std::string reasonText(int err) { return std::strerror(err); }

// write may take fewer bytes than asked: if 4096 of 10000 are taken, the loop goes on with the
// remaining 5904.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, and the caller builds its message from errno.
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string manifestText(const Manifest& manifest) {
    std::ostringstream text;
    text << kManifestHeader << "\nstarted " << manifest.started << '\n';
    for (const PageEntry& page : manifest.pages) text << "page " << page.name << ' ' << page.size << '\n';
    return text.str();
}

// The whole text must be the number: "12x" fails because parsing stops before the end, and empty
// or out-of-range text fails through ec.
template <typename T>
bool parseNumber(const std::string& text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// Checks the open descriptor rather than the path, so the answer is about the very folder used
// afterwards.
void requirePrivate(int fd, const std::string& folder) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error("The scan folder \"" + folder + "\" is not a folder.");
    if (st.st_uid != ::geteuid()) throw Error("The scan folder \"" + folder + "\" belongs to another user.");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Error("The scan folder \"" + folder + "\" can be changed by other users.");
}

platform::UniqueFd openPrivateFolder(const std::string& folder) {
    platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // Saved first, since building the message could change errno.
        const int err = errno;
        throw Error("The scan folder \"" + folder + "\" cannot be opened" +
                    (err == ELOOP || err == ENOTDIR ? ": it is a link or no folder." : ": " + reasonText(err)));
    }
    requirePrivate(fd.get(), folder);
    return fd;
}

// With create it makes the lock file if needed and waits for the lock; without, it returns an
// empty descriptor at once when the file cannot be opened or the lock is held. The lock lasts as
// long as the returned descriptor stays open.
platform::UniqueFd takeLock(int folderFd, const std::string& folder, bool create) {
    platform::UniqueFd fd(
        ::openat(folderFd, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600));
    if (!fd.valid() && !create) return {};
    if (!fd.valid()) throw Error(cannotCreateText(folder + "/" + kLockName, reasonText(errno)));
    while (::flock(fd.get(), LOCK_EX | (create ? 0 : LOCK_NB)) != 0) {
        if (errno != EINTR) return {};
    }
    return fd;
}

// Removes only names that a store writes. With anything else in the folder rmdir fails and the
// folder stays.
void deleteStore(int folderFd, const std::string& folder) {
    // closedir closes the descriptor given to fdopendir, so a duplicate is used and folderFd stays
    // open for unlinkat. Both share one read position, hence the rewind.
    const int listFd = ::dup(folderFd);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (list == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    ::rewinddir(list);
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name == kLockName || name == kManifestName || name == kManifestNew || isPageFileName(name))
            ::unlinkat(folderFd, name.c_str(), 0);
    }
    ::closedir(list);
    ::rmdir(folder.c_str());
}

void writePrivateFile(int folderFd, const std::string& folder, const std::string& name,
                      const std::vector<std::uint8_t>& bytes) {
    // O_EXCL makes an existing name an error, so a stored page is not overwritten.
    const platform::UniqueFd fd(
        ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) throw Error(cannotCreateText(folder + "/" + name, reasonText(errno)));
    if (!writeAll(fd.get(), bytes.data(), bytes.size()) || ::fsync(fd.get()) != 0) {
        // Kept for the message, because unlinkat may set errno anew. Removing the partial file
        // frees the name again.
        const int err = errno;
        ::unlinkat(folderFd, name.c_str(), 0);
        throw Error(cannotCreateText(folder + "/" + name, reasonText(err)));
    }
}

std::optional<std::vector<std::uint8_t>> readPrivateFile(int folderFd, const std::string& name,
                                                         std::uint64_t limit) {
    // O_NONBLOCK keeps the open from waiting on a FIFO of this name; the regular-file test then
    // refuses it. The size is checked against limit before memory is allocated.
    const platform::UniqueFd fd(
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > limit) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // An end of file here means that the file shrank after fstat, so the partial bytes are not
        // returned.
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Clears a leftover of an interrupted write first, as writePrivateFile refuses an existing name.
void writeManifest(int folderFd, const std::string& folder, const Manifest& manifest) {
    const std::string text = manifestText(manifest);
    ::unlinkat(folderFd, kManifestNew, 0);
    writePrivateFile(folderFd, folder, kManifestNew, {text.begin(), text.end()});
    // The rename swaps the complete new list in, so a reader finds the old or the new one. Syncing
    // the folder makes the new name last through a power cut.
    if (::renameat(folderFd, kManifestNew, folderFd, kManifestName) != 0 || ::fsync(folderFd) != 0)
        throw Error(cannotCreateText(folder + "/" + kManifestName, reasonText(errno)));
}

std::optional<Manifest> readManifest(int folderFd) {
    const auto bytes = readPrivateFile(folderFd, kManifestName, kManifestLimit);
    if (!bytes) return std::nullopt;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    std::string line;
    if (!std::getline(lines, line) || line != kManifestHeader) return std::nullopt;
    Manifest manifest;
    std::string word, value;
    if (!(lines >> word >> value) || word != "started" || !parseNumber(value, manifest.started))
        return std::nullopt;
    PageEntry page;
    std::string size;
    while (lines >> word) {
        // The name check also keeps entries inside the folder: "page-../x.tif" fails because its
        // middle is no number.
        if (word != "page" || !(lines >> page.name >> size) || !isPageFileName(page.name) ||
            !parseNumber(size, page.size) || manifest.pages.size() >= kMaxPages) {
            return std::nullopt;
        }
        manifest.pages.push_back(page);
    }
    return manifest;
}

// Six digits are a minimum: 7 gives "page-000007.tif", 1234567 gives "page-1234567.tif", and
// isPageFileName accepts both.
std::string pageFileName(int serial) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%06d.tif", serial);
    return name;
}

bool isPageFileName(const std::string& name) {
    int serial = 0;
    // The 9 is "page-" and ".tif" together: the 15 characters of "page-000012.tif" leave six
    // digits from position 5.
    return name.size() >= 15 && name.compare(0, 5, "page-") == 0 &&
           name.compare(name.size() - 4, 4, ".tif") == 0 &&
           parseNumber(name.substr(5, name.size() - 9), serial) && serial >= 0;
}

}  // namespace pagimo::app::store
