/*
 * Keeps byte blocks either in memory or in one scratch file shared by the whole process. Keep
 * chooses the place by size and falls back to memory when the file cannot take the bytes; Bytes
 * hides the difference from the reader. The file only grows by appending, and an offset once
 * handed out is not written again.
 */
#include "tools/core/stored_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/error.h"

namespace pagimo::tools {

namespace {

// The process's scratch file: unnamed (O_TMPFILE) in the temporary folder, or named and
// removed at once where the file system has no unnamed files; mode 0600 either way.
class ScratchFile {
public:
    // Made on first use, so a process that keeps only small blocks never opens the file.
    static ScratchFile& instance() {
        static ScratchFile file;
        return file;
    }
    ~ScratchFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Appends the bytes; their offset, or -1 when they could not all be written.
    std::int64_t append(const std::vector<std::uint8_t>& bytes) {
        // Covers both the write and the move of the end, so two threads cannot be given the same
        // offset.
        const std::lock_guard lock(m_mutex);
        if (m_fd < 0) return -1;
        const std::int64_t at = m_end;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(at) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            // The end has not moved yet, so the next append writes over whatever part got through.
            if (n <= 0) return -1;
            done += static_cast<std::size_t>(n);
        }
        m_end += static_cast<std::int64_t>(bytes.size());
        return at;
    }
    // Takes no lock: pread uses its own offset, and the ranges read were completed before their
    // offset was returned. The caller sets the size of the vector to the number of bytes wanted.
    bool read(std::int64_t at, std::vector<std::uint8_t>& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(m_fd, bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(at) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ended before the vector was full, which counts as a failure.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    ScratchFile() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0) return;
        std::string name = folder + "/plix-pages-XXXXXX";
        // mkstemp writes the chosen name into the string, and unlink needs that name. If this
        // fails too, the descriptor stays -1 and append refuses everything, so blocks stay in
        // memory.
        m_fd = ::mkstemp(name.data());
        if (m_fd < 0) return;
        ::unlink(name.c_str());
        ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    }

    int m_fd = -1;
    std::int64_t m_end = 0;
    std::mutex m_mutex;
};

}  // namespace

std::shared_ptr<const StoredBytes> StoredBytes::Keep(std::vector<std::uint8_t> bytes) {
    auto kept = std::make_shared<StoredBytes>();
    kept->m_size = bytes.size();
    if (bytes.size() > kInMemory) kept->m_spilledAt = ScratchFile::instance().append(bytes);
    // Still -1 both for small blocks and after a failed append. The vector is moved only here,
    // after append has had its chance to read it.
    if (kept->m_spilledAt < 0)
        kept->m_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return kept;
}

std::shared_ptr<const std::vector<std::uint8_t>> StoredBytes::Bytes() const {
    if (m_bytes) return m_bytes;
    // The buffer is not stored in the object, so each call for a spilled block reads the file
    // again, and the memory is released with the caller's pointer.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(m_size);
    if (!ScratchFile::instance().read(m_spilledAt, *bytes))
        throw Error("A page kept on disk could not be read back.");
    return bytes;
}

}  // namespace pagimo::tools
