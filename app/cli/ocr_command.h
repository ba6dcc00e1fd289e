// The ocr command of pagimo-cli: the OCR run of the main program without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/commands.h"

namespace pagimo::app::cli {

// Runs "ocr IN [--page N] [--cleanup 0-3] [--rejection 0-3] [--rect X,Y,W,H]": reads
// page N of IN (default 1), cuts out the rectangle when one is given, cleans it at the
// clean-up level (margins added around a rectangle, painted over a whole page) and
// recognises it with the engine in the program folder's "ocr", in a private work folder
// made for this run and removed afterwards. Writes the text, each line
// followed by "\n", to out and returns 0. Throws UsageError for a bad command line and
// pagimo::Error when the file cannot be read, the engine cannot be started, runs too
// long or writes no text.
// With "--pdf OUT" or "--text OUT" it recognises every page of IN instead, --jobs N
// engines side by side (default one per core), and writes a searchable PDF or the text of
// all pages (pages separated by form feeds) to OUT; it prints how many pages got text.
int RunOcr(const std::vector<std::string>& args, std::ostream& out);

inline constexpr Command kOcrCommand{
    "ocr",
    "IN [--page N] [--cleanup 0-3] [--rejection 0-3] [--rect X,Y,W,H]\n"
    "       IN (--pdf OUT | --text OUT) [--jobs N] [--cleanup 0-3]",
    "Recognises the text of page N of IN (--page, default 1) with the OCR engine and\n"
    "prints it. --cleanup sets the image clean-up level and --rejection the character\n"
    "rejection level (both 0 to 3, default 1, as in pagimo); --rect X,Y,W,H recognises\n"
    "only that rectangle of the page, in pixels from its top-left corner.\n"
    "--pdf OUT recognises every page and writes a searchable PDF: the page images as\n"
    "Save Scan stores them, with the text invisible over them. --text OUT writes the\n"
    "text of every page, pages separated by form feeds; both keep the engine's text as it\n"
    "is (no --rejection). --jobs N runs N engines side by side (default: one per core).",
    RunOcr};

}  // namespace pagimo::app::cli
