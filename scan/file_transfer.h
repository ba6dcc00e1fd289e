// The scratch file of a file transfer, and reading what the source wrote into it.
#pragma once

#include <string>

#include "formats/bitmap.h"
#include "formats/status.h"

namespace pagimo::scan {

// A private folder (mode 0700, made with mkdtemp below the temporary folder) holding
// one scratch file name for the source to write; both are removed on destruction.
class TransferFile {
public:
    TransferFile();
    ~TransferFile();
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    // Empty when no private folder could be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

// Reads a TIFF, BMP, JPEG or PNG file into page, choosing the reader by the content.
// BadHeader for other content, Truncated for a missing or empty file; a regular file
// only, never through a symbolic link.
formats::Status ReadTransferFile(const std::string& path, formats::TIEBitmap& page);

}  // namespace pagimo::scan
