// The operations of the scanner parameters, each on a session of its own that ends in
// state 1: listing the sources, choosing one in the manager's dialog, acquiring.
#pragma once

#include <string>

#include "formats/progress.h"
#include "scan/acquire_result.h"
#include "scan/twain_params.h"
#include "scan/twain_session.h"

namespace pagimo::scan {

// Reads the installed sources into SourceNames (kept empty when the manager cannot be
// loaded or opened) and marks the list as read.
void ListSources(TIETWainParams& params);

// ProductName of source i, reading the list the first time; empty when i is not below
// the count.
std::string SourceName(TIETWainParams& params, int i);
int SourceCount(TIETWainParams& params);

// Index of the first source whose name starts with prefix, compared without regard to
// case (reading the list the first time); -1 when none does.
int SourceIndexStartingWith(TIETWainParams& params, const std::string& prefix);

// The manager's selection dialog. The name it returns (empty when cancelled) selects the
// first source whose name starts with it, compared without regard to case; a change of
// source reads the new source's capabilities at once. Returns the dialog's success.
bool ChooseSource(TIETWainParams& params);

struct AcquireOptions {
    bool keepNativeFormat = false;
    PageCallback pageCallback;
    formats::ProgressRecord progress;
};

// What one acquisition gave: whether a page was transferred (false also when a fault
// raised by the page callback ended it), how it ended (pages left to the callback's
// owner to count) and, when the first page was ready, what the source scanned with.
struct AcquireOutcome {
    bool transferred = false;
    AcquireResult result;
    ScannerChoice choice;
    bool choiceRead = false;
};

// One acquisition. A fault raised by the page callback (a sink that cannot store a
// page) ends it cleanly as DeviceFailed with the fault's text.
AcquireOutcome IETW_Acquire(TIETWainParams& params, const AcquireOptions& options);

}  // namespace pagimo::scan
