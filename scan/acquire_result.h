// How one acquisition ended, for the caller to tell the user: the pages it added and,
// when the batch ended early, why and at which page.
#pragma once

#include <string>

#include "scan/twain.h"

namespace pagimo::scan {

enum class BatchEnd {
    Completed,     // the source ended the batch: the page of a flatbed, the feeder ran out
                   // after at least one page, or the user closed the source's dialog
    Stopped,       // the caller stopped it (Stop, a signal) after the pages it has
    Jammed,        // the source reported a paper jam (TWCC_PAPERJAM or a double feed)
    FeederEmpty,   // the feeder had no paper for the first page (TWCC_NOMEDIA)
    DeviceFailed,  // any other failure of the source, the transfer or the page's storing
    NoSource,      // no manager, no source, or the source could not be opened or enabled
};

struct AcquireResult {
    BatchEnd end = BatchEnd::Completed;
    int pages = 0;                       // pages added by this acquisition
    int failedPage = 0;                  // 1-based number, within this acquisition, of the page that failed
    TW_UINT16 condition = TWCC_SUCCESS;  // the source's condition code for a failure
    std::string reason;                  // what went wrong, in words ("the document feeder is jammed")

    // Ended early by a fault (not by the source's own end or by the caller's stop).
    bool failed() const {
        return end == BatchEnd::Jammed || end == BatchEnd::FeederEmpty || end == BatchEnd::DeviceFailed ||
               end == BatchEnd::NoSource;
    }
};

// The settings the source scanned with, read back from it once the first page was
// ready (after its own dialog, when shown), so that the application can offer them the
// next time. A member the source does not report keeps its "unknown" value.
struct ScannerChoice {
    int pixelType = -1;     // TWPT_BW, TWPT_GRAY, TWPT_RGB; -1 unknown
    double resolution = 0;  // dots per inch; 0 unknown
    int feeder = -1;        // CAP_FEEDERENABLED: 1 feeder, 0 flatbed, -1 unknown
    int duplex = -1;        // CAP_DUPLEXENABLED: 1 both sides, 0 one, -1 unknown
    bool hasFrame = false;  // the scan area, inches from the surface's corner
    double left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace pagimo::scan
