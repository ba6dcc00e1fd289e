// A read-only image of a regular file for readers that need only parts of it: memory the
// size of the file is reserved as a private anonymous mapping and filled block by block
// with pread as the reader asks for ranges, so reading one page of a large document
// costs that page. The file is never mapped itself: a file that shrinks or changes while
// it is open cannot fault the program (SIGBUS); bytes it no longer has read as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pagimo::platform {

class MappedFile {
public:
    // Opens a regular file; throws pagimo::Error "Cannot open file ..." with the system's
    // reason otherwise. Only the first maxBytes bytes are reachable.
    explicit MappedFile(const std::string& path, std::uint64_t maxBytes = std::uint64_t{1} << 32);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The file's bytes; only fetched ranges hold the file's content, the rest is zero.
    std::span<const std::uint8_t> bytes() const { return {m_base, m_size}; }
    // Reads the blocks of [offset, offset + length) not read yet.
    void fetch(std::size_t offset, std::size_t length);
    // True once a fetch found the file shorter than when it was opened.
    bool shrunk() const { return m_shrunk; }
    // Bytes of the blocks fetched and not released.
    std::size_t fetchedBytes() const { return m_fetchedBytes; }
    // Gives the memory of every fetched block back to the system; later fetches read
    // the file again.
    void release();

private:
    struct Run {
        std::size_t from;
        std::size_t to;
    };

    int m_fd = -1;
    std::uint8_t* m_base = nullptr;
    std::size_t m_size = 0;
    std::vector<bool> m_fetched;  // per block
    std::vector<Run> m_runs;      // the byte ranges fetched, for release()
    std::size_t m_fetchedBytes = 0;
    bool m_shrunk = false;
};

}  // namespace pagimo::platform
