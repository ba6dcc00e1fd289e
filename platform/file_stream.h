// File access for the layers above the codecs: whole-file reads, a seekable file
// stream, and atomic replacement of a file (temporary file in the target's folder, then
// rename), so a failed or interrupted save leaves the old file whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/stream.h"

namespace pagimo::platform {

// Reads a whole file; throws pagimo::Error "Cannot open file ..." with the system's
// reason. Files larger than maxBytes are refused the same way.
std::vector<std::uint8_t> readFileBytes(const std::string& path,
                                        std::uint64_t maxBytes = std::uint64_t{1} << 31);

// A read-write stream over an open file descriptor.
class FileStream final : public formats::Stream {
public:
    // Opens an existing file for reading (and writing when writable). Throws
    // pagimo::Error "Cannot open file ..." on failure.
    FileStream(const std::string& path, bool writable);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(std::span<std::uint8_t> out) override;
    std::size_t write(std::span<const std::uint8_t> data) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return m_pos; }
    std::uint64_t size() const override;

private:
    friend class AtomicFile;
    explicit FileStream(int fd) : m_fd(fd) {}
    int m_fd = -1;
    std::uint64_t m_pos = 0;
};

// Writes a new version of a file: stream() writes into a temporary file beside the
// target; commit() flushes it to disk and renames it over the target. Destroying the
// object without commit() removes the temporary file and leaves the target untouched.
class AtomicFile {
public:
    // Throws pagimo::Error "Cannot create file "<path>". <reason>" when the temporary
    // file cannot be created.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    formats::Stream& stream() { return *m_stream; }
    // Throws pagimo::Error "Cannot create file ..." when flushing or renaming fails.
    void commit();

private:
    std::string m_path;
    std::string m_tempPath;
    std::unique_ptr<FileStream> m_stream;
    bool m_committed = false;
};

// Writes bytes to path atomically (AtomicFile); throws pagimo::Error on failure.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pagimo::platform
