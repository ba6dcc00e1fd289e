/*
 * Lets "-" stand for a file name by way of private files. WithInputFile joins the input side: it
 * makes a ScratchFolder, has CopyStandardInput pick an extension from the first bytes and write
 * the copy, runs the caller's function on it and puts "-" for the copy's path in an Error. The
 * folder object must outlive each use of the copy. CopyFileTo is the output side and keeps a
 * BrokenPipeIgnored alive while it writes, so that a closed pipe shows as a failed stream.
 */
#include "app/cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <vector>

#include "app/cli/messages.h"
#include "platform/error.h"

namespace pagimo::app::cli {

namespace {

constexpr std::size_t kStep = std::size_t{64} << 10;

// The system's reason for the last failure, as the end of a sentence.
std::string SystemReason() { return std::string(std::strerror(errno)) + '.'; }

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    // substr stops at the end of bytes, so an input shorter than prefix simply compares unequal.
    return bytes.substr(0, prefix.size()) == prefix;
}

// The extension for a file that starts with head; empty when no reader takes it. A PDF
// file may have bytes before its "%PDF-" header, as readers allow (ISO 32000-1, 7.5.2).
std::string_view ExtensionFor(std::string_view head) {
    struct Signature {
        std::string_view start;
        std::string_view extension;
    };
    // The two TIFF marks give their length because they hold a zero byte, where a view made from
    // the plain literal would end.
    static constexpr std::array<Signature, 10> kSignatures{{
        {std::string_view("II*\0", 4), ".tif"},
        {std::string_view("MM\0*", 4), ".tif"},
        {"\x89PNG\r\n\x1a\n", ".png"},
        {"\xff\xd8\xff", ".jpg"},
        {"BM", ".bmp"},
        {"\xff\x4f\xff\x51", ".j2k"},
        {"P4", ".ppm"},
        {"P5", ".ppm"},
        {"P6", ".ppm"},
        {"\x0a\x05\x01", ".pcx"},
    }};
    // Tried before the search for "%PDF-", so an image that happens to hold those characters near
    // its start keeps its own type.
    for (const Signature& s : kSignatures) {
        if (StartsWith(head, s.start)) return s.extension;
    }
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return ".pdf";
    // Covers "P1" to "P3"; the table has "P4" to "P6". The size test guards head[1], and empty
    // input ends here with no extension.
    const bool plainPnm = head.size() > 1 && head[0] == 'P' && head[1] >= '1' && head[1] <= '3';
    return plainPnm ? ".ppm" : "";
}

// Reads up to length bytes of standard input into buffer; the count read, 0 at its end.
std::size_t ReadInput(char* buffer, std::size_t length) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, length);
        if (got >= 0) return static_cast<std::size_t>(got);
        // A read interrupted by a signal is tried again; other failures are reported under the
        // name "-".
        if (errno != EINTR) throw Error(cannotOpenText("-", SystemReason()));
    }
}

// Fills buffer from standard input as far as it goes or the input lasts.
std::size_t ReadHead(std::vector<char>& buffer) {
    std::size_t filled = 0;
    // A pipe may hand over a few bytes at a time, so one read might not hold the whole signature.
    // A result below the buffer's size means that the input has ended.
    while (filled < buffer.size()) {
        const std::size_t got = ReadInput(buffer.data() + filled, buffer.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

void WriteAll(int fd, const char* data, std::size_t length, const std::string& path) {
    while (length > 0) {
        const ssize_t put = ::write(fd, data, length);
        if (put < 0 && errno == EINTR) continue;
        // A write that takes nothing sets no errno, so one is set here to give the message a
        // reason.
        if (put == 0) errno = EIO;
        if (put <= 0) throw Error(cannotCreateText(path, SystemReason()));
        // write may take only part: if 60 of 100 bytes go, the next pass offers the remaining 40.
        data += put;
        length -= static_cast<std::size_t>(put);
    }
}

}  // namespace

ScratchFolder::ScratchFolder() {
    const platform::WorkFolderPlaces places = platform::workFolderPlaces(
        std::getenv("TEMP"), std::getenv("TMPDIR"), std::getenv("XDG_RUNTIME_DIR"));
    // Folders left by earlier runs are cleared before this run makes its own.
    platform::removeStaleRunFolders(places, ::geteuid());
    m_folder = platform::WorkFolder::forOneRun(places, ::geteuid());
    if (!m_folder.valid()) throw Error(Tr("No private folder for standard input or output could be made."));
}

std::string ScratchFolder::path(std::string_view name) const {
    return m_folder.path() + "/" + std::string(name);
}

platform::UniqueFd ScratchFolder::create(std::string_view name) const {
    const std::string file(name);
    // O_EXCL makes a second create of the same name fail instead of emptying the first file.
    platform::UniqueFd fd(
        ::openat(m_folder.fd(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) throw Error(cannotCreateText(path(name), SystemReason()));
    return fd;
}

std::string CopyStandardInput(const ScratchFolder& folder) {
    std::vector<char> buffer(kStep);
    std::size_t length = ReadHead(buffer);
    // The result points at fixed literals, not into buffer, so it stays valid when the loop below
    // refills the buffer.
    const std::string_view extension = ExtensionFor({buffer.data(), length});
    if (extension.empty()) throw Error(cannotOpenText("-", "No reader for this kind of file."));
    const std::uint64_t limit = extension == ".tif" ? kMaxTiffInputBytes : kMaxOtherInputBytes;
    const std::string name = "standard-input" + std::string(extension);
    const std::string path = folder.path(name);
    const platform::UniqueFd file = folder.create(name);
    // total already includes the block in hand, so the limit is tested before that block is
    // written. For 100 KiB the head brings 64 and later reads the other 36; a read of 0 ends the
    // loop.
    for (std::uint64_t total = length; length > 0; total += length) {
        if (total > limit)
            throw Error(
                cannotOpenText("-", Tr("Standard input is larger than the %1 GiB a file of this kind may be.",
                                       {std::to_string(limit >> 30)})));
        WriteAll(file.get(), buffer.data(), length, path);
        length = ReadInput(buffer.data(), buffer.size());
    }
    return path;
}

void CopyFileTo(const std::string& path, std::ostream& out) {
    const BrokenPipeIgnored whileWriting;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(cannotOpenText(path, SystemReason()));
    // Inserting an empty buffer would count as a failure of out.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    // Flushed before the test, so that a failure to write bytes still buffered is noticed while
    // SIGPIPE is ignored.
    out.flush();
    if (!out) throw Error(Tr("Standard output could not be written."));
}

BrokenPipeIgnored::BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &m_before);
}

// Puts back the action found at construction, so nested objects must go in reverse order of their
// making.
BrokenPipeIgnored::~BrokenPipeIgnored() { ::sigaction(SIGPIPE, &m_before, nullptr); }

int WithInputFile(const std::string& name, const std::function<int(const std::string& path)>& run) {
    if (name != "-") return run(name);
    // Declared outside the try, so the copy is there for the whole of run. A named file has
    // returned above and makes no folder.
    const ScratchFolder folder;
    const std::string copy = CopyStandardInput(folder);
    try {
        return run(copy);
    } catch (const Error& e) {
        throw Error(NamingStandardInput(e.what(), copy));
    }
}

std::string NamingStandardInput(std::string text, const std::string& copy) {
    // The search goes on just after the "-" put in, so a text that names the copy twice has both
    // replaced.
    for (std::size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + 1))
        text.replace(at, copy.size(), "-");
    return text;
}

}  // namespace pagimo::app::cli
