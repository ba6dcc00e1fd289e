// The ocr command of pagimo-cli: the OCR run of the main program without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/messages.h"

namespace pagimo::app::cli {

// Runs "ocr IN [--page N] [--cleanup 0-4] [--rejection 0-3] [--rect X,Y,W,H]
// [--lang deu+eng] [--no-deskew | --deskew] [--rotate-pages]": reads page N of IN (default
// 1), measures its skew (not with --no-deskew), cuts out the rectangle when one is given,
// turns it level by the skew found, cleans it at the clean-up level (margins added around
// a rectangle, painted over a whole page where its edge is dark), with --rotate-pages has
// the engine find its orientation and turns it upright when it lies on its side or upside
// down (measuring the skew again on it), and recognises it with the engine in the program
// folder's "ocr" in the languages given (English by default; a language without data is
// named on standard error and English used instead), in a private work folder made for
// this run and removed afterwards. Writes the text, each line followed by "\n", to out and
// returns 0; a page with ink that gives no text is said so on standard error. Throws
// UsageError for a bad command line and pagimo::Error when the file cannot be read, the
// engine cannot be started, fails, runs too long or writes no text.
// With "--pdf OUT" or "--text OUT" it recognises every page of IN instead, --jobs N
// engines side by side (default one per core), and writes a searchable PDF or the text of
// all pages (pages separated by form feeds) to OUT; it prints how many pages got text and
// names on standard error each page the engine failed on, and why, and each page with ink
// but no text; returns kIncomplete when a page failed for another reason than having no
// text. An engine that fails (exit status not 0, a signal, the time limit) counts as giving
// no text. SIGINT or SIGTERM kills the engines, writes nothing and returns 128 + the signal.
// The PDF keeps each page image as it is stored, its words laid along its lines and a
// page found turned shown upright by the page's rotation; with --deskew the pages are
// stored turned level instead.
// A PDF file IN given with "--pdf OUT" keeps its pages as they are: the words are added
// over the pages that show no text (over every page with --force, replacing their
// invisible text), and the pages left alone are named. With "--output-dir DIR" it takes
// several inputs and writes each one's PDF (text with --text-files) into DIR under the
// input's name, passing over an input whose output is newer unless --force.
int RunOcr(const std::vector<std::string>& args, std::ostream& out);

// The rows of the ocr command's option table.
std::vector<const OptionRow*> OcrOptionRows();

inline constexpr Command kOcrCommand{
    "ocr",
    "IN [--page N] [--cleanup 0-4] [--rejection 0-3] [--rect X,Y,W,H] [--lang L+L]\n"
    "       [--no-deskew | --deskew] [--rotate-pages]\n"
    "       IN (--pdf OUT | --text OUT) [--jobs N] [--cleanup 0-4] [--lang L+L]\n"
    "       [--no-deskew | --deskew] [--rotate-pages] [--keep-grey] [--force]\n"
    "       IN... --output-dir DIR [--text-files] [--force] [--jobs N] [--cleanup 0-4]\n"
    "       [--lang L+L] [--no-deskew | --deskew] [--rotate-pages] [--keep-grey]",
    N_("Recognises the text of page N of IN (--page, default 1) with the OCR engine and\n"
       "prints it. --cleanup sets the image clean-up level (0 to 4; 4 removes the specks of\n"
       "a dirty copy) and --rejection the character rejection level (0 to 3), both\n"
       "default 1, as in pagimo; --rect X,Y,W,H recognises\n"
       "only that rectangle of the page, in pixels from its top-left corner. --lang deu+eng\n"
       "recognises in those languages (default English); a language whose data is not\n"
       "installed is reported and English used instead. The page (or the rectangle) is\n"
       "first turned so that its text lines are level, when it is turned by up to 10\n"
       "degrees; --no-deskew reads it as it lies. --rotate-pages has the engine find which\n"
       "way up the page is and reads a page lying on its side or upside down upright. The\n"
       "file is not changed. A page with ink on which no text is recognised is said so on\n"
       "standard error.\n"
       "--pdf OUT recognises every page and writes a searchable PDF: the page images as\n"
       "Save Scan stores them, with the text invisible over them along their lines, pages\n"
       "found turned shown upright; --deskew stores the pages turned level instead. --text\n"
       "OUT writes the text of every page, pages separated by form feeds; both keep the\n"
       "engine's text as it is (no --rejection). --jobs N runs N engines side by side\n"
       "(default: one per core). A page the engine fails on (it cannot start, crashes,\n"
       "ends with an error, runs longer than 100 seconds, writes damaged output or more\n"
       "than a page holds) is stored without text and named on standard error with the\n"
       "reason, and the exit status is 3; a page with ink but no text is named, no failure.\n"
       "SIGINT or SIGTERM ends the engines and writes nothing (exit status 130, 143).\n"
       "A PDF file IN keeps its pages with --pdf OUT, byte for byte where it can: the\n"
       "words are added invisibly over each page that shows no text yet (--deskew does not\n"
       "apply); pages that do are left as they are and named, unless --force (their\n"
       "invisible text is then replaced).\n"
       "--output-dir DIR takes several inputs and writes DIR/NAME.pdf for each (NAME.txt\n"
       "with --text-files); an input whose output exists and is newer is passed over unless\n"
       "--force, so an interrupted batch goes on where it stopped. A failed input is\n"
       "reported and the batch goes on; the exit status is then 1 (3 when inputs were\n"
       "written with pages the engine failed on). A stop signal ends the batch."),
    OcrOptionRows, RunOcr};

}  // namespace pagimo::app::cli
