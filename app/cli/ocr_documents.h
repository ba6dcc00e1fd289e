// What the ocr command adds for whole documents beyond one file in, one file out: a PDF
// made searchable with its pages kept, and batches of inputs written into one folder.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/core/pdf_searchable.h"

namespace pagimo::app::cli {

// Prints "N of M pages recognised" and, when pages showed text already, which ones were
// left as they are.
void PrintKeptPagesSummary(const PdfRecognitionSummary& summary, std::ostream& out);

struct BatchOptions {
    std::vector<std::string> inputs;
    std::string outputDir;
    bool text = false;   // text files instead of searchable PDFs
    bool force = false;  // also inputs whose output is up to date
};

// The output an input gets in the folder: its file name with ".pdf" (or ".txt" for text)
// in place of its extension.
std::string BatchOutputPath(const std::string& input, const std::string& outputDir, bool text);

// Runs one(input, output) for every input in turn, passing over (and naming on out) an
// input whose output exists and is newer, unless force. The folder is made when missing.
// A failure of one input (an exception) is reported on err ("pagimo-cli: <reason>") and
// the batch goes on; a status of one other than 0 and kIncomplete (a stop signal's) ends
// the batch with that status. Returns 1 when an input failed, else kIncomplete when one
// was written with pages the engine failed on, else 0. Throws UsageError when two inputs
// would get one output, and pagimo::Error when the folder cannot be made.
int RunBatch(const BatchOptions& batch, std::ostream& out, std::ostream& err,
             const std::function<int(const std::string& input, const std::string& output)>& one);

}  // namespace pagimo::app::cli
