#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "platform/error.h"

namespace pagimo::platform {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path's links
constexpr int kNameAttempts = 100;
// Written bytes are handed to the disk in pieces of this size while a saved file is written.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{4} << 20;

std::string reason(int err) { return std::strerror(err); }

// Why a file of this type cannot be used as a document, or nullopt for a regular file.
std::optional<std::string> notRegularReason(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return reason(EISDIR);
    return "It is not a regular file.";
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The target of the link at path, or nullopt with errno set.
std::optional<std::string> linkTarget(const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) == target.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    return target;
}

// Whether the link may be followed under the kernel's protected_symlinks rule, which a
// resolution of our own would otherwise bypass: in a sticky folder that others may
// write (as /tmp), only a link of the user's own or of the folder's owner is followed,
// so another user cannot plant a link there that turns a save onto somebody's file.
bool mayFollowLink(const std::string& link, const struct stat& linkStat) {
    const std::string folder = folderOf(link);
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == st.st_uid;
}

struct Resolved {
    std::string path;
    bool throughLink = false;  // a link was followed to reach it
};

// resolvedPath's work; nullopt with the reason in why.
std::optional<Resolved> resolve(const std::string& path, std::string& why) {
    Resolved out{path};
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        // A name that cannot be examined is left to the open that follows to report.
        if (::lstat(out.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return out;
        if (!mayFollowLink(out.path, st)) {
            why = "The link \"" + out.path +
                  "\" belongs to another user in a folder others can write, so it is not followed.";
            return std::nullopt;
        }
        const auto target = linkTarget(out.path);
        if (!target) {
            why = reason(errno);
            return std::nullopt;
        }
        const bool absolute = !target->empty() && target->front() == '/';
        out.path = absolute ? *target : folderOf(out.path) + *target;
        out.throughLink = true;
    }
    why = reason(ELOOP);
    return std::nullopt;
}

// A fresh name for a temporary file beside `name`: hidden, and short enough to be valid.
std::string temporaryName(const std::string& name) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string out(1, '.');
    out.append(name, 0, 200).push_back('.');
    for (int i = 0; i < 8; ++i) out += kChars[random() % (sizeof kChars - 1)];
    return out;
}

// Calls make(name) with fresh temporary names until it does not fail with EEXIST;
// returns the name used, or nullopt with errno set.
template <typename Make>
std::optional<std::string> withFreshName(const std::string& name, Make make) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = temporaryName(name);
        if (make(candidate)) return candidate;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Links the unnamed file fd into folder under a fresh name; nullopt with errno set.
std::optional<std::string> linkUnnamed(int fd, int folder, const std::string& name) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    return withFreshName(name, [&](const std::string& candidate) {
        if (::linkat(AT_FDCWD, procPath.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc, linking by descriptor needs the right to open any file by handle.
        return errno == ENOENT && ::linkat(fd, "", folder, candidate.c_str(), AT_EMPTY_PATH) == 0;
    });
}

// The folder that will hold the file, or -1 with errno set. A folder the user may write
// but not list still takes the file, opened only as a path; it cannot be flushed then.
int openFolder(const std::string& folder) {
    const char* name = folder.empty() ? "." : folder.c_str();
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) return ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// An unnamed file in folder, or where the file system has none a hidden named one beside
// `name` (its name in tempName); -1 with errno set on failure.
int createTemporary(int folder, const std::string& name, mode_t mode, std::string& tempName) {
    int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    const auto named = withFreshName(name, [&](const std::string& candidate) {
        fd = ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd >= 0;
    });
    if (named) tempName = *named;
    return fd;
}

// Repeats a partial read or write until `size` bytes are done, the call fails (its
// errno in err) or it reaches the end of the file; `io(done)` transfers from offset
// `done` on.
template <typename Io>
std::size_t transferAll(std::size_t size, int& err, Io io) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t maxBytes) {
    FileStream file(path, false);
    const std::uint64_t size = file.size();
    if (size > maxBytes) throw Error(cannotOpenText(path, "The file is too large."));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (file.read(bytes) != bytes.size())
        throw Error(cannotOpenText(path, reason(file.lastError() != 0 ? file.lastError() : EIO)));
    return bytes;
}

std::string resolvedPath(const std::string& path) {
    std::string why;
    auto real = resolve(path, why);
    if (!real) throw Error(cannotOpenText(path, why));
    return real->path;
}

FileStream::FileStream(const std::string& path, bool writable) {
    // Not blocking: a FIFO would otherwise wait for a writer, and a device for its line.
    m_fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) throw Error(cannotOpenText(path, reason(errno)));
    struct stat st {};
    std::optional<std::string> refusal;
    if (::fstat(m_fd, &st) != 0) {
        refusal = reason(errno);
    } else if (!(refusal = notRegularReason(st.st_mode))) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refusal = reason(errno);
    }
    if (refusal) {
        ::close(m_fd);
        throw Error(cannotOpenText(path, *refusal));
    }
}

FileStream::~FileStream() {
    if (m_fd >= 0) ::close(m_fd);
}

void FileStream::noteError(int err) {
    if (m_error == 0) m_error = err;
}

std::size_t FileStream::read(std::span<std::uint8_t> out) {
    int err = 0;
    const std::size_t done = transferAll(out.size(), err, [&](std::size_t at) {
        return ::pread(m_fd, out.data() + at, out.size() - at, static_cast<off_t>(m_pos + at));
    });
    if (err != 0) noteError(err);
    m_pos += done;
    return done;
}

std::size_t FileStream::write(std::span<const std::uint8_t> data) {
    int err = 0;
    const std::size_t done = transferAll(data.size(), err, [&](std::size_t at) {
        return ::pwrite(m_fd, data.data() + at, data.size() - at, static_cast<off_t>(m_pos + at));
    });
    if (done < data.size()) noteError(err != 0 ? err : EIO);
    m_pos += done;
    if (m_earlyWriteback && m_pos >= m_writebackFrom + kWritebackBytes) startWriteback();
    return done;
}

// Starts writing the bytes since the last start to the disk, without waiting for it. Only
// a head start for the flush that makes the file durable: that flush reports any failure,
// so this one's result is not needed.
void FileStream::startWriteback() {
    (void)::sync_file_range(m_fd, static_cast<off_t>(m_writebackFrom),
                            static_cast<off_t>(m_pos - m_writebackFrom), SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = m_pos;
}

bool FileStream::seek(std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    m_pos = position;
    return true;
}

std::uint64_t FileStream::size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {
    std::string refusal;
    const auto real = resolve(m_path, refusal);
    if (!real) throw Error(cannotCreateText(m_path, refusal));
    // A failure at the file a link leads to says so: the user named the link.
    const auto fail = [this, &real](const std::string& why) {
        if (m_folder >= 0) ::close(m_folder);
        const std::string link = real->throughLink ? "It is a link to \"" + real->path + "\". " : "";
        throw Error(cannotCreateText(m_path, link + why));
    };
    const std::string folder = folderOf(real->path);
    m_name = real->path.substr(folder.size());
    if (m_name.empty()) fail(reason(folder.empty() ? ENOENT : EISDIR));  // as open() says
    m_folder = openFolder(folder);
    if (m_folder < 0) fail(reason(errno));

    struct stat old {};
    const bool exists = ::fstatat(m_folder, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) fail(reason(errno));
    if (exists) {
        // Replacing a FIFO, device or folder would swap a node the user made for a file.
        if (const auto why = notRegularReason(old.st_mode)) fail(*why);
        if (::faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) != 0) fail(reason(errno));
    }

    // Created no more open than the old file (the umask applies too), widened below.
    const mode_t createMode = exists ? (old.st_mode & 0777) : 0666;
    const int fd = createTemporary(m_folder, m_name, createMode, m_tempName);
    if (fd < 0) fail(reason(errno));
    m_stream.reset(new FileStream(fd));
    if (!exists) return;
    // The owner and group where this user may give them; the mode in any case.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        const int chmodErr = errno;
        m_stream.reset();
        if (!m_tempName.empty()) ::unlinkat(m_folder, m_tempName.c_str(), 0);
        fail(reason(chmodErr));
    }
}

AtomicFile::~AtomicFile() {
    m_stream.reset();
    if (!m_committed && !m_tempName.empty()) ::unlinkat(m_folder, m_tempName.c_str(), 0);
    ::close(m_folder);
}

std::string AtomicFile::failureReason() const {
    const int err = m_stream->lastError();
    return reason(err != 0 ? err : EIO);
}

void AtomicFile::commit() {
    const int fd = m_stream->m_fd;
    if (::fsync(fd) != 0) throw Error(cannotCreateText(m_path, reason(errno)));
    if (m_tempName.empty()) {
        const auto name = linkUnnamed(fd, m_folder, m_name);
        if (!name) throw Error(cannotCreateText(m_path, reason(errno)));
        m_tempName = *name;
    }
    if (::renameat(m_folder, m_tempName.c_str(), m_folder, m_name.c_str()) != 0)
        throw Error(cannotCreateText(m_path, reason(errno)));
    m_committed = true;
    // EBADF: a folder opened only as a path (see the constructor).
    if (::fsync(m_folder) != 0 && errno != EBADF) throw Error(cannotCreateText(m_path, reason(errno)));
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    AtomicFile file(path);
    if (!file.stream().writeAll(bytes)) throw Error(cannotCreateText(path, file.failureReason()));
    file.commit();
}

}  // namespace pagimo::platform
