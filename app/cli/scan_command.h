// The scan command of pagimo-cli: an acquisition through the source manager, the pages
// prepared as the scan window saves them, written as TIFF or PDF.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/messages.h"

namespace pagimo::app::cli {

// Runs "scan OUT [--list] [--source NAME] [--resolution DPI] [--mode bw|grey|colour]
// [--area L,T,R,B] [--feeder] [--pages N] [--show-ui] [--transfer native|memory|file]
// [--inverse] [--keep-grey]".
// --list prints one source name a line and scans nothing. Otherwise one acquisition from the source (the
// first whose name is NAME, else the first whose name starts with NAME without regard to
// case; by default the first source); pages that a source named like "WIA" delivers
// black are dropped, --inverse inverts bilevel pages; grey-only pages are stored as
// bilevel Group 4 (with --keep-grey as 8-bit grey), colour pages as LZW, in OUT (.tif, .tiff or .pdf), each coded as it
// arrives. Returns 3 when the batch ended early (a fault of the source after a page, or
// SIGINT/SIGTERM, which stop it after the page in flight) and writes the pages it has,
// saying why on standard error. Throws UsageError for a bad command line and
// pagimo::Error when nothing was scanned or OUT cannot be written (no file is written
// then, an old OUT stays).
int RunScan(const std::vector<std::string>& args, std::ostream& out);

// The rows of the scan command's option table.
std::vector<const OptionRow*> ScanOptionRows();

inline constexpr Command kScanCommand{
    "scan",
    "OUT [--list] [--source NAME] [--resolution DPI] [--mode bw|grey|colour] [--area L,T,R,B] "
    "[--feeder] [--pages N] [--show-ui] "
    "[--transfer native|memory|file] [--inverse] [--keep-grey]",
    N_("Scans pages from a scanner source and writes them to OUT (.tif, .tiff or .pdf):\n"
       "grey-only pages as bilevel Group 4, colour pages as LZW. --keep-grey keeps grey\n"
       "pages as 8-bit grey (TIFF: LZW with predictor; PDF: Flate). --list prints the\n"
       "sources, one name a line, and needs no OUT. --source picks a source by name\n"
       "(default: the first); --resolution sets the dots per inch (default 200); --mode bw\n"
       "(default), grey or colour; --area the scan area in millimetres from the surface's\n"
       "corner (default: the source's); --feeder scans from the document feeder until it is empty;\n"
       "--pages stops the batch after N pages;\n"
       "--show-ui lets the source show its own dialog; --transfer chooses how the pages\n"
       "come over (default native); --inverse inverts bilevel pages. Pages that a source\n"
       "named like \"WIA\" delivers all black are dropped. NAME may also be the device\n"
       "name (as scanimage -L shows it, \"test:1\"). An area partly outside the scan\n"
       "surface is clipped, one wholly outside it is an error.\n"
       "Each page is written as it arrives. When the batch ends early (the feeder jams\n"
       "at page 4, or SIGINT or SIGTERM stops it after the page in flight) the pages\n"
       "scanned are written, standard error says why, and the exit status is 3\n"
       "(incomplete); a second signal ends it at once, leaving an old OUT as it was. A\n"
       "fault before the first page writes no file (exit status 1)."),
    ScanOptionRows, RunScan};

}  // namespace pagimo::app::cli
