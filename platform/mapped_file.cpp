/*
 * Reserves zeroed anonymous memory as long as the file and copies blocks into it with pread on
 * demand. The constructor checks the file and maps the range, fetch fills the blocks still missing
 * and records each contiguous read as a run, and release walks those runs to drop the pages. A
 * reader has to fetch a range before using it, and again after release.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace pagimo::platform {

namespace {

// One memory page: a directory of a few hundred bytes costs one small read, and the ranges a
// strip covers are read in one call.
constexpr std::size_t kBlock = 4096;

}  // namespace

MappedFile::MappedFile(const std::string& path, std::uint64_t maxBytes) {
    // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) throw Error(cannotOpenText(path, std::strerror(errno)));
    struct stat st {};
    std::string problem;
    if (::fstat(m_fd, &st) != 0) problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) problem = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode)) problem = "It is not a regular file.";
    m_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), maxBytes));
    if (problem.empty() && m_size > 0) {
        void* base = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) problem = "The file is too large.";
        else m_base = static_cast<std::uint8_t*>(base);
    }
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    if (!problem.empty()) {
        ::close(m_fd);
        throw Error(cannotOpenText(path, problem));
    }
    m_fetched.assign((m_size + kBlock - 1) / kBlock, false);
}

MappedFile::~MappedFile() {
    if (m_base) ::munmap(m_base, m_size);
    ::close(m_fd);
}

void MappedFile::fetch(std::size_t offset, std::size_t length) {
    if (offset >= m_size || length == 0) return;
    // Cutting length to what is left before adding keeps the sum from wrapping. With a size of
    // 10000, offset 5000 and length 6000 give last = 9999 / 4096 = 2, so blocks 1 and 2 are
    // wanted.
    const std::size_t last = (std::min(m_size, offset + std::min(length, m_size - offset)) - 1) / kBlock;
    for (std::size_t block = offset / kBlock; block <= last;) {
        if (m_fetched[block]) {
            ++block;
            continue;
        }
        std::size_t end = block;
        while (end <= last && !m_fetched[end]) m_fetched[end++] = true;
        const std::size_t from = block * kBlock;
        const std::size_t to = std::min(m_size, end * kBlock);
        m_runs.push_back({from, to});
        m_fetchedBytes += to - from;
        for (std::size_t done = from; done < to;) {
            const ssize_t n = ::pread(m_fd, m_base + done, to - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_shrunk = true;  // the file ends early now: the rest stays zero
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        block = end;
    }
}

void MappedFile::release() {
    for (const Run& run : m_runs) {
        ::madvise(m_base + run.from, run.to - run.from, MADV_DONTNEED);
        // The flags have to go with the pages: dropped anonymous pages read as zero, and fetch
        // would skip a block still flagged.
        for (std::size_t block = run.from / kBlock; block * kBlock < run.to; ++block) m_fetched[block] = false;
    }
    m_runs.clear();
    m_fetchedBytes = 0;
}

}  // namespace pagimo::platform
