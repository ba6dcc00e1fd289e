/*
 * Finds or makes a private folder for temporary files and does the file work inside it. Candidate
 * parents are tried in order: each root is walked and checked from "/" down, then the parent and
 * the work folder are made or opened below it and checked. From there on descriptors, not paths,
 * name the folders, so a renamed or swapped path does not redirect the work. File locks show which
 * folders are in use: the program folder has a lock file, a run folder is locked itself, and the
 * sweep removes run folders whose lock is free.
 */
#include "platform/work_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "platform/error.h"

namespace pagimo::platform {
namespace {

constexpr mode_t kPrivateMode = 0700;
constexpr const char* kLockName = "pagimo.lock";
constexpr const char* kFolderName = "PGOCR";
constexpr const char* kRunPrefix = "PGOCR-";  // + kRandomLetters: a folder for one run
constexpr std::size_t kRandomLetters = 6;
// Opened for reading because listing and flock need it. Close-on-exec also matters for the locks:
// a flock lives as long as any copy of its descriptor, so a started program that inherited one
// would keep the folder locked.
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_PATH needs no read permission on the folder itself, so folders that can be passed through but
// not listed can still be walked. Such a descriptor serves for fstat and openat, not for flock or
// listing.
constexpr int kWalkFolder = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string reason(int error) { return std::strerror(error); }

// A folder above a work folder: only root or the owner may rename its entries, so it
// belongs to one of them and, unless sticky, neither group nor others can write it.
bool trustedAncestor(const struct stat& info, uid_t owner) {
    // A root-owned /tmp with mode 1777 passes through its sticky bit; the same folder with mode
    // 0777 or 0775 does not.
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == owner) &&
           (!othersWrite || (info.st_mode & S_ISVTX) != 0);
}

// Stricter than trustedAncestor: root's folders do not count and the sticky bit excuses nothing,
// so 0755 passes and 0775 fails. The link count is 0 once a folder has been removed while a
// descriptor still holds it.
bool isPrivate(const struct stat& info, uid_t owner) {
    return S_ISDIR(info.st_mode) && info.st_uid == owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           info.st_nlink > 0;
}

// Opens folder by walking from "/" one component at a time, following no link, and
// checking every folder on the way: the descriptor returned names the folder that was
// checked. Links in the given path are resolved first (a TEMP may name one).
UniqueFd openTrustedFolder(const std::string& folder, uid_t owner) {
    std::array<char, PATH_MAX> real{};
    // realpath also makes a relative path absolute, and the walk below depends on a leading "/".
    if (folder.empty() || ::realpath(folder.c_str(), real.data()) == nullptr) return {};
    UniqueFd current(::open("/", kWalkFolder));
    const std::string path = real.data();
    std::size_t start = 1;
    for (;;) {
        struct stat info {};
        // Runs for "/" and for each component before the next one is opened, the last included.
        // For "/run/user/1000" the folders checked are "/", "run", "user" and "1000"; start is
        // then 15, past the length of 14, and the descriptor is returned.
        if (!current.valid() || ::fstat(current.get(), &info) != 0 || !trustedAncestor(info, owner)) return {};
        if (start >= path.size()) return current;
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        // The new folder is opened relative to the old descriptor, which is closed only when the
        // assignment replaces it.
        current = UniqueFd(::openat(current.get(), name.c_str(), kWalkFolder));
        start = end + 1;
    }
}

// Makes parent/name (mode 0700) when missing and opens it; invalid unless it is a
// private folder of owner.
// A folder made here that does not pass is removed again.
UniqueFd openPrivateFolder(const UniqueFd& parent, const std::string& name, uid_t owner) {
    if (!parent.valid()) return {};
    // A name that exists already is no failure here; whether it may be used is decided by the
    // checks on the opened descriptor.
    const bool made = ::mkdirat(parent.get(), name.c_str(), kPrivateMode) == 0;
    if (!made && errno != EEXIST) return {};
    UniqueFd folder(::openat(parent.get(), name.c_str(), kOpenFolder));
    struct stat info {};
    if (folder.valid() && ::fstat(folder.get(), &info) == 0 && isPrivate(info, owner)) return folder;
    if (made) ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
    return {};
}

// A new folder prefix + six random characters in parent; its name, or empty.
std::string makeFreshFolder(const UniqueFd& parent, const std::string& prefix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // The array holds 62 letters and a closing NUL, so sizeof is 63 and the last valid index is
    // 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[pick(random)];
        // mkdirat decides whether a name is free, because it fails with EEXIST on a taken one; the
        // random letters just make that rare. Other errors would repeat for any name, so they end
        // the search.
        if (::mkdirat(parent.get(), name.c_str(), kPrivateMode) == 0) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

// Removes parent/name and everything in it, following no link.
void removeTree(int parent, const std::string& name) {
    // Fails for a link or a plain file, and the final call removes folders only, so a name that is
    // not a folder is left alone.
    const int folder = ::openat(parent, name.c_str(), kOpenFolder);
    if (folder >= 0) {
        if (DIR* dir = ::fdopendir(folder)) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string child = entry->d_name;
                if (child == "." || child == "..") continue;
                // Unlinking is tried first, which removes a link itself and not its target. Linux
                // answers EISDIR for a folder and POSIX allows EPERM; both lead to the recursion.
                if (::unlinkat(folder, child.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
                    removeTree(folder, child);
            }
            ::closedir(dir);  // closes folder too
        } else {
            ::close(folder);
        }
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// An inode number is unique within one device only, so both are compared.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folders that hold work folders, in the order they are tried: (root, name) pairs.
std::vector<std::pair<std::string, std::string>> parentFolders(const WorkFolderPlaces& places, uid_t owner) {
    const std::string perUser = "Tarnvik-" + std::to_string(owner);
    // With owner 1000, a base of "/tmp" and a runtime folder "/run/user/1000", this tries the
    // plain name in /tmp, then the per-user name in /run/user/1000 and in /tmp, the last one
    // twice. In a shared /tmp the plain name belongs to the user who made it first and isPrivate
    // refuses it to others, hence the per-user names. An empty root is skipped by
    // openTrustedFolder.
    return {{places.base, "Tarnvik"}, {places.runtimeDir, perUser}, {places.base, perUser}, {"/tmp", perUser}};
}

// A one-run folder is locked (flock on its own descriptor) for as long as its process
// holds it, so a folder whose lock can be taken was left by a process that is gone.
// Takes the lock of folder, parent/name, and checks that name still names it: a sweep by
// another process may have taken and removed it between its making and this lock.
bool lockInPlace(const UniqueFd& parent, const std::string& name, const UniqueFd& folder) {
    struct stat held {};
    struct stat named {};
    // The lock is taken before the comparison: once it is held, a sweep can no longer take the
    // folder, so the answer stays true. LOCK_NB returns at once when a sweep already has it.
    return ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(folder.get(), &held) == 0 &&
           held.st_nlink > 0 && ::fstatat(parent.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(held, named);
}

bool isRunFolderName(const std::string& name) {
    // Six characters of prefix and six letters make 12. The lasting "PGOCR" folder has 5 and never
    // matches, so a sweep leaves it alone.
    return name.size() == std::strlen(kRunPrefix) + kRandomLetters && name.rfind(kRunPrefix, 0) == 0;
}

// Removes the one-run folders in parent whose lock can be taken; how many.
int removeUnlockedRunFolders(const UniqueFd& parent, uid_t owner) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate and parent
    // stays usable. If duplicating fails, fdopendir gets -1 and returns null.
    DIR* dir = ::fdopendir(::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0));
    if (dir == nullptr) return 0;
    // Names are collected before anything is removed, because deleting entries during readdir may
    // change what it returns.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (isRunFolderName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        const UniqueFd folder(::openat(parent.get(), name.c_str(), kOpenFolder));
        struct stat info {};
        // A run folder of this same process is skipped too: flock treats a separately opened
        // descriptor as another holder, so the lock is refused.
        if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || !isPrivate(info, owner) ||
            ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The lock stays held by folder until the end of this round, so a process that has just
        // made the folder cannot pass lockInPlace while it is being emptied.
        removeTree(parent.get(), name);
        ++removed;
    }
    return removed;
}

}  // namespace

UniqueFd::~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
}

// Closes the descriptor held so far, then takes the other's and leaves that at -1. Without the
// self check, assigning an object to itself would close its own descriptor.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

// Hands the descriptor to the caller, who must close it; the destructor then finds -1 and does
// nothing.
int UniqueFd::release() { return std::exchange(m_fd, -1); }

// A blank first value counts as unset: "  " with "/var/tmp" gives "/var/tmp", and two nulls give
// "/tmp". The second value is used untrimmed.
std::string tempBase(const char* tempValue, const char* tmpdirValue) {
    std::string base = trimmed(tempValue ? tempValue : "");
    if (base.empty() && tmpdirValue != nullptr) base = tmpdirValue;
    if (base.empty()) base = "/tmp";
    return absoluteFolder(base);
}

// Resolved against the working folder of this moment, which matters because makeCurrent changes it
// later. If that fails, the folder comes back as given.
std::string absoluteFolder(const std::string& folder) {
    if (folder.empty() || folder.front() == '/') return folder;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

// The folder itself must meet a stricter rule than those above it: /tmp with mode 1777 can be
// walked through but is refused here, as the sticky bit does not help.
bool trustedFolder(const std::string& folder, uid_t owner) {
    const UniqueFd fd = openTrustedFolder(folder, owner);
    struct stat info {};
    return fd.valid() && ::fstat(fd.get(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

WorkFolderPlaces workFolderPlaces(const char* temp, const char* tmpdir, const char* runtimeDir) {
    const bool absolute = runtimeDir != nullptr && runtimeDir[0] == '/';
    // A relative or missing runtime folder becomes an empty string, a root that is then passed
    // over.
    return {tempBase(temp, tmpdir), absolute ? runtimeDir : ""};
}

bool isPrivateFolder(const std::string& folder, uid_t owner) {
    const UniqueFd fd = openTrustedFolder(folder, owner);
    struct stat info {};
    return fd.valid() && ::fstat(fd.get(), &info) == 0 && isPrivate(info, owner);
}

// Visits the same parents as make, but opens them without creating any. Call it at any time:
// folders in use are protected by their locks.
int removeStaleRunFolders(const WorkFolderPlaces& places, uid_t owner) {
    int removed = 0;
    for (const auto& [root, name] : parentFolders(places, owner)) {
        const UniqueFd rootFd = openTrustedFolder(root, owner);
        if (!rootFd.valid()) continue;
        const UniqueFd parent(::openat(rootFd.get(), name.c_str(), kOpenFolder));
        struct stat info {};
        if (parent.valid() && ::fstat(parent.get(), &info) == 0 && isPrivate(info, owner))
            removed += removeUnlockedRunFolders(parent, owner);
    }
    return removed;
}

WorkFolder::~WorkFolder() { removeMadeFolder(); }

// The folder held so far is removed before the other's is taken over. The source is left without a
// parent descriptor, so its destructor deletes nothing.
WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        removeMadeFolder();
        m_use = other.m_use;
        m_places = std::move(other.m_places);
        m_owner = other.m_owner;
        m_path = std::move(other.m_path);
        m_parentPath = std::move(other.m_parentPath);
        m_fd = std::move(other.m_fd);
        m_lock = std::move(other.m_lock);
        m_madeParent = std::move(other.m_madeParent);
        m_madeName = std::move(other.m_madeName);
    }
    return *this;
}

WorkFolder WorkFolder::forProgram(const WorkFolderPlaces& places, uid_t owner) {
    return make(Use::Program, places, owner);
}

WorkFolder WorkFolder::forOneRun(const WorkFolderPlaces& places, uid_t owner) {
    return make(Use::OneRun, places, owner);
}

// Takes the first parent that yields a folder. The places and the owner are stored first, so that
// even an invalid result can be tried again by reverify.
WorkFolder WorkFolder::make(Use use, const WorkFolderPlaces& places, uid_t owner) {
    WorkFolder made;
    made.m_use = use;
    made.m_places = places;
    made.m_owner = owner;
    for (const auto& [root, name] : parentFolders(places, owner)) {
        const UniqueFd parent = openPrivateFolder(openTrustedFolder(root, owner), name, owner);
        if (!parent.valid()) continue;
        // Set before the calls below, which build m_path from it.
        made.m_parentPath = root + "/" + name;
        const bool taken = use == Use::Program ? made.takeProgramFolder(parent)
                                               : made.takeFreshFolder(parent, kRunPrefix);
        if (taken) return made;
    }
    // Every "Tarnvik" is spoilt: a fresh one for this use only.
    for (const std::string& root : {places.base, std::string("/tmp")}) {
        UniqueFd rootFd = openTrustedFolder(root, owner);
        if (!rootFd.valid()) continue;
        const std::string name = makeFreshFolder(rootFd, "Tarnvik-");
        if (name.empty()) continue;
        // Opened while rootFd still holds its descriptor; the next line moves it away.
        const UniqueFd parent = openPrivateFolder(rootFd, name, owner);
        made.m_madeParent = std::move(rootFd);
        // Parent and name are recorded before the inner folder is opened, so a failure there can
        // be undone by removeMadeFolder. What gets removed is the random folder with "PGOCR"
        // inside it.
        made.m_madeName = name;
        made.m_parentPath = root + "/" + name;
        made.m_path = made.m_parentPath + "/" + kFolderName;
        made.m_fd = openPrivateFolder(parent, kFolderName, owner);
        if (made.valid()) return made;
        made.removeMadeFolder();
    }
    // Failed attempts leave their paths behind; an invalid folder must not show one.
    made.m_path.clear();
    made.m_parentPath.clear();
    return made;  // invalid, but it knows where to try again
}

// "PGOCR" when it is private and no other process holds its lock, else a fresh folder.
bool WorkFolder::takeProgramFolder(const UniqueFd& parent) {
    UniqueFd folder = openPrivateFolder(parent, kFolderName, m_owner);
    UniqueFd lock(folder.valid()
                      ? ::openat(folder.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)
                      : -1);
    // The lock belongs to the open descriptor and ends with it, even after a crash, so a lock file
    // left on disk does not block the next start.
    if (lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        // m_madeName stays empty on this path, so the destructor releases the lock but keeps the
        // folder for the next start.
        m_fd = std::move(folder);
        m_lock = std::move(lock);
        m_path = m_parentPath + "/" + kFolderName;
        return true;
    }
    return takeFreshFolder(parent, kRunPrefix);
}

bool WorkFolder::takeFreshFolder(const UniqueFd& parent, const char* prefix) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string name = makeFreshFolder(parent, prefix);
        if (name.empty()) return false;
        // From here until lockInPlace succeeds the folder is unlocked, and a sweep may take it.
        UniqueFd folder = openPrivateFolder(parent, name, m_owner);
        if (!folder.valid()) {
            removeTree(parent.get(), name);
            return false;
        }
        // Not locked in place: a sweep has it and removes it. Another name is tried.
        if (!lockInPlace(parent, name, folder)) continue;
        // This descriptor carries the lock, so m_fd must stay open for as long as the folder is in
        // use.
        m_fd = std::move(folder);
        // The caller's parent is closed after this call, so a duplicate is kept for the removal
        // later.
        m_madeParent = UniqueFd(::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0));
        m_madeName = name;
        m_path = m_parentPath + "/" + name;
        return true;
    }
    return false;
}

// Closes the descriptors, and deletes the folder only if this object recorded one as made.
// Clearing the name makes a second call harmless. The locks go first, so a sweep may delete the
// same folder at the same time; removeTree ignores what is already gone.
void WorkFolder::removeMadeFolder() {
    m_fd = UniqueFd();
    m_lock = UniqueFd();
    if (m_madeParent.valid() && !m_madeName.empty()) removeTree(m_madeParent.get(), m_madeName);
    m_madeParent = UniqueFd();
    m_madeName.clear();
}

// Checks the folder held and also that m_path still leads to it, since the path is handed to code
// that opens it by name. lstat makes a link put in its place fail the comparison.
bool WorkFolder::stillPrivate() const {
    struct stat held {};
    struct stat named {};
    return valid() && ::fstat(m_fd.get(), &held) == 0 && isPrivate(held, m_owner) &&
           ::lstat(m_path.c_str(), &named) == 0 && sameFile(held, named);
}

// On failure a new folder is made, so the path may differ afterwards and files in the old folder
// are not carried over. make finishes before the assignment lets go of the old folder, so for a
// moment both are held.
bool WorkFolder::reverify() {
    if (stillPrivate()) return true;
    if (m_places.base.empty() && m_places.runtimeDir.empty()) return false;  // never placed
    const Use use = m_use;
    const WorkFolderPlaces places = m_places;
    const uid_t owner = m_owner;
    *this = make(use, places, owner);
    return valid();
}

// Goes through the descriptor, so it enters the folder that was checked even if the path has
// changed. The working folder is shared by the whole process.
bool WorkFolder::makeCurrent() const { return valid() && ::fchdir(m_fd.get()) == 0; }

// Empties an existing file first, and an error midway leaves a partial file behind. The path
// serves the error messages; the file is opened through the descriptor.
void WorkFolder::writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const {
    const std::string path = m_path + "/" + name;
    const UniqueFd file(valid() ? ::openat(m_fd.get(), name.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
                                : -1);
    if (!file.valid()) throw Error(cannotCreateText(path, reason(valid() ? errno : ENOENT)));
    while (!bytes.empty()) {
        const ssize_t put = ::write(file.get(), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes makes no progress and sets no errno, so it is reported as a full disk
        // instead of looping forever.
        if (put <= 0) throw Error(cannotCreateText(path, reason(put < 0 ? errno : ENOSPC)));
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
}

FileRead WorkFolder::readRegularFile(const std::string& name, std::uint64_t maxBytes) const {
    FileRead read;
    // Without blocking: a FIFO left in the folder is refused, not waited on.
    const UniqueFd file(
        valid() ? ::openat(m_fd.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) : -1);
    if (!file.valid()) {
        read.error = valid() ? errno : ENOENT;
        // O_NOFOLLOW makes openat fail with ELOOP on a link, which counts as not regular and not
        // as a read error.
        read.outcome = read.error == ENOENT  ? ReadOutcome::Missing
                       : read.error == ELOOP ? ReadOutcome::NotRegular
                                             : ReadOutcome::Failed;
        return read;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        read.outcome = ReadOutcome::NotRegular;
        return read;
    }
    // Read up to one byte past the bound: a file still growing is caught too.
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    // With maxBytes 100, a file of 40 bytes gets a buffer of 41 and ends at 40, and one of 250
    // gets 101, fills it and is reported as too large. Memory use thus stays within the bound plus
    // one byte.
    read.bytes.resize(static_cast<std::size_t>(std::min(size, maxBytes) + 1));
    std::size_t done = 0;
    while (done < read.bytes.size()) {
        const ssize_t got = ::read(file.get(), read.bytes.data() + done, read.bytes.size() - done);
        // A read cut short by a signal is repeated; a short read just moves done forward.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read = {ReadOutcome::Failed, {}, errno};
            return read;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    if (done > maxBytes) {
        read = {ReadOutcome::TooLarge, {}, 0};
        return read;
    }
    // Cuts off the spare byte and whatever the file did not fill.
    read.bytes.resize(done);
    read.outcome = ReadOutcome::Ok;
    return read;
}

// Turns the outcomes of readRegularFile into exceptions, for callers that need the file to exist.
// Missing and Failed share the last throw, as both carry an errno value to explain them.
std::vector<std::uint8_t> WorkFolder::readFile(const std::string& name, std::uint64_t maxBytes) const {
    FileRead read = readRegularFile(name, maxBytes);
    const std::string path = m_path + "/" + name;
    switch (read.outcome) {
    case ReadOutcome::Ok: return std::move(read.bytes);
    case ReadOutcome::NotRegular: throw Error(cannotOpenText(path, "Not a regular file."));
    case ReadOutcome::TooLarge:
        throw Error(cannotOpenText(path, "Larger than " + std::to_string(maxBytes) + " bytes."));
    case ReadOutcome::Missing:
    case ReadOutcome::Failed: break;
    }
    throw Error(cannotOpenText(path, reason(read.error)));
}

// Failures, a missing file among them, are ignored. With flag 0 unlinkat does not remove folders.
void WorkFolder::removeFile(const std::string& name) const {
    if (valid()) ::unlinkat(m_fd.get(), name.c_str(), 0);
}

// Makes the subfolder when it is missing. The descriptor closes again on return, so the caller
// gets a path that was checked at this moment, or an empty string on failure.
std::string WorkFolder::privateSubfolder(const std::string& name) const {
    return openPrivateFolder(m_fd, name, m_owner).valid() ? m_path + "/" + name : std::string();
}

}  // namespace pagimo::platform
