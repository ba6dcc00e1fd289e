// "-" as a file name: standard input copied into a private file the readers can open by
// name (they choose by the extension and map or seek in the file), and a file written
// privately first, then copied to standard output.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/work_folders.h"

namespace pagimo::app::cli {

// A private folder of this run's own, made as the OCR engine's are (a fresh mode 0700
// folder in the private "Tarnvik" folder below "TEMP", "TMPDIR" or /tmp, or in the user's
// runtime folder when those are shared), locked while it lives and removed with what it
// holds when the object goes; one that a killed run left is removed by a later run.
class ScratchFolder {
public:
    ScratchFolder();  // throws pagimo::Error when no private folder can be made

    // The path of name in the folder.
    std::string path(std::string_view name) const;
    // Creates name in the folder for writing (mode 0600, never an existing file or link).
    platform::UniqueFd create(std::string_view name) const;

private:
    platform::WorkFolder m_folder;
};

// The most standard input may hold: what the file readers accept of a file (4 GiB for a
// TIFF file, which is mapped; 2 GiB for the others, which are read whole).
inline constexpr std::uint64_t kMaxTiffInputBytes = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kMaxOtherInputBytes = std::uint64_t{1} << 31;

// Copies standard input into folder as "standard-input" with the extension its first
// bytes call for (.tif, .pdf, .png, .jpg, .bmp, .pcx, .ppm, .j2k), in 64 KiB steps, and
// returns the copy's path. Throws pagimo::Error naming "-" when standard input cannot be
// read, holds no kind of file a reader takes, holds more than the reader's limit (the
// copy stops there), or the copy cannot be written.
std::string CopyStandardInput(const ScratchFolder& folder);

// Copies the file at path to out. Throws pagimo::Error when it cannot be read or out fails.
void CopyFileTo(const std::string& path, std::ostream& out);

// run(name), or for "-" run(copy) with a copy of standard input made by
// CopyStandardInput, removed afterwards; a pagimo::Error from run names "-" for the copy.
int WithInputFile(const std::string& name, const std::function<int(const std::string& path)>& run);

// While it lives, a write to a closed pipe fails (EPIPE) instead of ending the program
// with SIGPIPE, so that the run removes its private files and says that its output could
// not be written. Only where no engine is started meanwhile: they would inherit it.
class BrokenPipeIgnored {
public:
    BrokenPipeIgnored();
    ~BrokenPipeIgnored();
    BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
    BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

private:
    struct sigaction m_before {};
};

// text with every copy replaced by "-", so that a failure names what the user gave.
std::string NamingStandardInput(std::string text, const std::string& copy);

}  // namespace pagimo::app::cli
