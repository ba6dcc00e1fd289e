/*
 * Provides the scratch path a source writes a page to, and decodes the file found there.
 * TransferFile owns the folder and file name for its lifetime, so the page must be read before it
 * is destroyed. Reading loads the whole file into memory first, then picks a decoder from its
 * leading bytes.
 */
#include "scan/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/image_reader.h"
#include "formats/jpeg_reader.h"
#include "formats/png_reader.h"
#include "formats/tiff_reader.h"

namespace pagimo::scan {

namespace {

std::string tempFolder() {
    for (const char* name : {"TMPDIR", "TEMP"}) {
        const char* v = std::getenv(name);
        // A relative value such as "scans" is passed over, and the next variable is tried.
        if (v != nullptr && *v == '/') return v;
    }
    return "/tmp";
}

constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // The type and size checks use this descriptor, so they apply to the very file that is read,
    // even if the path is replaced meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                    static_cast<std::uint64_t>(st.st_size) <= kMaxFileBytes;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // If the file shrank after fstat, the loop ends early; this drops the zero bytes resize
        // had put in the unread tail.
        bytes.resize(done);
    }
    close(fd);
    return ok && !bytes.empty();
}

}  // namespace

TransferFile::TransferFile() {
    std::string pattern = tempFolder() + "/pagimo-scan-XXXXXX";
    // mkdtemp writes the final name into pattern. On failure both members stay empty, so the
    // destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_folder = pattern;
    std::random_device random;
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "ietemp-%08X.tmp.bmp", random());
    m_path = m_folder + "/" + name.data();
    // The first name has 23 characters, the second 18. With a folder of 231 characters the first
    // path is 255 long and the second 250, so the second is used; from 236 on neither fits and the
    // path stays empty.
    if (m_path.size() > 254) m_path = m_folder + "/imageentwain03.bmp";
    if (m_path.size() > 254) m_path.clear();
}

TransferFile::~TransferFile() {
    // The file goes first because rmdir removes only an empty folder.
    if (!m_path.empty()) unlink(m_path.c_str());
    if (!m_folder.empty()) rmdir(m_folder.c_str());
}

formats::Status ReadTransferFile(const std::string& path, formats::TIEBitmap& page) {
    using formats::Status;
    page.Clear();
    std::vector<std::uint8_t> bytes;
    if (!readRegularFile(path, bytes)) return Status::Truncated;
    formats::TIOParamsVals params;
    const std::span<const std::uint8_t> data(bytes);
    if (formats::IsTiffStream(data)) {
        bool failed = false;
        formats::ProgressRecord progress;
        // The TIFF reader's result is judged by this flag and by whether the page is still empty,
        // not by a returned status.
        progress.abort = &failed;
        formats::ReadTiffPage(page, data, &params, progress);
        if (failed) page.Clear();
        return failed || page.Empty() ? Status::BadCode : Status::Ok;
    }
    formats::ImageReader reader = nullptr;
    // Each length test guards the indexing after it; a file too short for any signature leaves
    // reader null and ends as BadHeader.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') reader = formats::ReadBmp;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        reader = formats::ReadJpeg;
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        reader = formats::ReadPng;
    if (reader == nullptr) return Status::BadHeader;
    const Status status = reader(data, page, params, formats::ImageReadLimits{});
    if (status != Status::Ok) page.Clear();
    return status;
}

}  // namespace pagimo::scan
