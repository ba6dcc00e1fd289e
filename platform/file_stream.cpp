#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/error.h"

namespace pagimo::platform {

namespace {

std::string reason(int err) { return std::strerror(err); }

// A temporary name in the target's own folder, so the final rename stays on one file
// system.
std::string tempPathFor(const std::string& path) {
    return path + ".XXXXXX";
}

// Repeats a partial read or write until `size` bytes are done, the call fails or it
// reaches the end of the file; `io(done)` transfers from offset `done` on.
template <typename Io>
std::size_t transferAll(std::size_t size, Io io) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR) continue;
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
    if (file.read(bytes) != bytes.size()) throw Error(cannotOpenText(path, reason(EIO)));
    return bytes;
}

FileStream::FileStream(const std::string& path, bool writable) {
    m_fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0) throw Error(cannotOpenText(path, reason(errno)));
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        throw Error(cannotOpenText(path, reason(EISDIR)));
    }
}

FileStream::~FileStream() {
    if (m_fd >= 0) ::close(m_fd);
}

std::size_t FileStream::read(std::span<std::uint8_t> out) {
    const std::size_t done = transferAll(out.size(), [&](std::size_t at) {
        return ::pread(m_fd, out.data() + at, out.size() - at, static_cast<off_t>(m_pos + at));
    });
    m_pos += done;
    return done;
}

std::size_t FileStream::write(std::span<const std::uint8_t> data) {
    const std::size_t done = transferAll(data.size(), [&](std::size_t at) {
        return ::pwrite(m_fd, data.data() + at, data.size() - at, static_cast<off_t>(m_pos + at));
    });
    m_pos += done;
    return done;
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
    std::string temp = tempPathFor(m_path);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw Error(cannotCreateText(m_path, reason(errno)));
    // mkstemp creates 0600; give the new file the usual mode for user documents.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    m_tempPath = temp;
    m_stream.reset(new FileStream(fd));
}

AtomicFile::~AtomicFile() {
    m_stream.reset();
    if (!m_committed) ::unlink(m_tempPath.c_str());
}

void AtomicFile::commit() {
    if (::fsync(m_stream->m_fd) != 0) throw Error(cannotCreateText(m_path, reason(errno)));
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        throw Error(cannotCreateText(m_path, reason(errno)));
    m_committed = true;
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    AtomicFile file(path);
    if (!file.stream().writeAll(bytes)) throw Error(cannotCreateText(path, reason(ENOSPC)));
    file.commit();
}

}  // namespace pagimo::platform
