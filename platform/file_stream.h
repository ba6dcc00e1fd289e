// File access for the layers above the codecs: whole-file reads, a seekable file
// stream, and atomic replacement of a file (unnamed temporary file in the target's
// folder, linked over the target only when complete), so a failed or interrupted save
// leaves the old file whole and no temporary file behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/stream.h"

namespace pagimo::platform {

// Reads a whole regular file; throws pagimo::Error "Cannot open file ..." with the
// system's reason. Files larger than maxBytes are refused the same way.
std::vector<std::uint8_t> readFileBytes(const std::string& path,
                                        std::uint64_t maxBytes = std::uint64_t{1} << 31);

// The file a path finally names: symbolic links in its last component are followed
// (a chain of them, relative ones against their own folder) until a name that is no
// link or does not exist. Folder components are left as they are. Throws pagimo::Error
// "Cannot open file ..." on a loop or an unreadable link.
std::string resolvedPath(const std::string& path);

// A read-write stream over an open file descriptor.
class FileStream final : public formats::Stream {
public:
    // Opens an existing regular file for reading (and writing when writable), without
    // blocking on a FIFO or device. Throws pagimo::Error "Cannot open file ..." on
    // failure, "... It is not a regular file." for anything else.
    FileStream(const std::string& path, bool writable);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(std::span<std::uint8_t> out) override;
    std::size_t write(std::span<const std::uint8_t> data) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return m_pos; }
    std::uint64_t size() const override;

    // The errno of the first read or write that failed (a short write without one
    // counts as EIO), or 0.
    int lastError() const { return m_error; }

private:
    friend class AtomicFile;
    // A stream over a file that will be flushed when complete: its written bytes are sent
    // to the disk while the rest is written, so that the final flush has little left to do.
    explicit FileStream(int fd) : m_fd(fd), m_earlyWriteback(true) {}
    void noteError(int err);
    void startWriteback();
    int m_fd = -1;
    std::uint64_t m_pos = 0;
    int m_error = 0;
    bool m_earlyWriteback = false;
    std::uint64_t m_writebackFrom = 0;  // bytes before it have been sent to the disk
};

// Writes a new version of a file. The target's links are resolved first: the file they
// name is replaced and the links stay. stream() writes into an unnamed temporary file
// in that file's folder (a hidden named one where the file system has no unnamed
// files); commit() flushes it, links it in over the target and flushes the folder.
// The new file keeps the old one's mode, and its owner and group where permitted; a
// new file gets 0666 less the umask. Destroying the object without commit() leaves the
// target untouched and no temporary file.
class AtomicFile {
public:
    // Throws pagimo::Error "Cannot create file "<path>". <reason>" when the target
    // cannot be written (as a direct write would refuse it), is no regular file, or the
    // temporary file cannot be created.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    formats::Stream& stream() { return *m_stream; }
    // The system's reason for the first failed write, "Input/output error" when none
    // was recorded.
    std::string failureReason() const;
    // Whether a read or write of stream() has failed.
    bool streamFailed() const { return m_stream->lastError() != 0; }
    // Throws pagimo::Error "Cannot create file ..." when flushing or linking fails.
    void commit();

private:
    std::string m_path;      // as given, for messages
    std::string m_name;      // the real target's name inside its folder
    std::string m_tempName;  // the named temporary file, empty for an unnamed one
    int m_folder = -1;
    std::unique_ptr<FileStream> m_stream;
    bool m_committed = false;
};

// Writes bytes to path atomically (AtomicFile); throws pagimo::Error on failure.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pagimo::platform
