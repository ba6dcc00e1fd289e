/*
 * Runs a recognition callback over many inputs, one output file each, and prints the page counts
 * of a PDF whose pages are kept. RunBatch makes two passes: the first works out each output path
 * and stops on a clash before the folder is made or the callback runs, the second works out the
 * same path again and skips, runs or reports the input. Results of single inputs are gathered in
 * two flags, which become the exit status at the end.
 */
#include "app/cli/ocr_documents.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <map>
#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/messages.h"
#include "platform/error.h"

namespace pagimo::app::cli {

namespace {

namespace fs = std::filesystem;

// Whether output was written after input last changed.
bool UpToDate(const std::string& input, const std::string& output) {
    struct stat in {};
    struct stat out {};
    // A file that cannot be examined counts as not up to date, so a missing output gets written
    // and a missing input goes on to the callback.
    if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return false;
    if (out.st_mtim.tv_sec != in.st_mtim.tv_sec) return out.st_mtim.tv_sec > in.st_mtim.tv_sec;
    // Equal times count as out of date: the input may have changed in the same tick, so it is run
    // again.
    return out.st_mtim.tv_nsec > in.st_mtim.tv_nsec;
}

// With an error code, a failed comparison gives false instead of throwing, as when the output does
// not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

}  // namespace

void PrintKeptPagesSummary(const PdfRecognitionSummary& summary, std::ostream& out) {
    out << Tr("%1 of %2 pages recognised",
              {std::to_string(summary.recognised.pagesWithText), std::to_string(summary.recognised.pages)})
        << '\n';
    const std::string kept = KeptPagesText(summary.keptWithText);
    if (!kept.empty()) out << kept << '\n';
}

std::string BatchOutputPath(const std::string& input, const std::string& outputDir, bool text) {
    fs::path name = fs::path(input).filename();
    // Only the last extension goes: "a/scan.v2.tif" becomes "scan.v2.pdf" in the folder.
    name.replace_extension(text ? ".txt" : ".pdf");
    return (fs::path(outputDir) / name).string();
}

int RunBatch(const BatchOptions& batch, std::ostream& out, std::ostream& err,
             const std::function<int(const std::string&, const std::string&)>& one) {
    std::map<std::string, std::string> outputs;
    // Folders are dropped from the names, so "a/x.tif" and "b/x.png" clash on "x.pdf". An input
    // listed twice clashes with itself.
    for (const std::string& input : batch.inputs) {
        const std::string output = BatchOutputPath(input, batch.outputDir, batch.text);
        const auto [at, added] = outputs.emplace(output, input);
        if (!added)
            throw UsageError(
                Tr("\"%1\" and \"%2\" would both be written to \"%3\"", {at->second, input, output}));
    }
    std::error_code error;
    fs::create_directories(batch.outputDir, error);
    if (error || !fs::is_directory(batch.outputDir))
        throw Error(cannotCreateText(batch.outputDir, Tr("The folder cannot be made: %1.", {error.message()})));
    bool failed = false;
    bool incomplete = false;
    for (const std::string& input : batch.inputs) {
        const std::string output = BatchOutputPath(input, batch.outputDir, batch.text);
        try {
            // Stands before the force test, so force cannot override it, and inside the try, so it
            // fails this input alone.
            if (SameFile(input, output))
                throw Error(cannotCreateText(output, "It is the input itself, which a batch never replaces."));
            if (!batch.force && UpToDate(input, output)) {
                out << input << ": " << Tr("%1 is up to date", {output}) << '\n';
                continue;
            }
            out << input << ": ";
            const int status = one(input, output);
            // Leaves at once; earlier failures no longer affect the status.
            if (status != 0 && status != kIncomplete) return status;
            incomplete = incomplete || status == kIncomplete;
        } catch (const std::exception& e) {
            out << Tr("failed") << '\n';
            err << "pagimo-cli: " << TrFailure(e.what()) << '\n';
            failed = true;
        }
    }
    // A failed input outranks an incomplete one.
    return failed ? 1 : incomplete ? kIncomplete : 0;
}

}  // namespace pagimo::app::cli
