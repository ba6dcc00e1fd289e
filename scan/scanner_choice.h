// Reading back what the enabled source scans with, once its first page is ready.
#pragma once

#include "scan/acquire_result.h"
#include "scan/twain_session.h"

namespace pagimo::scan {

// The current pixel type, horizontal resolution, feeder and duplex (MSG_GETCURRENT)
// and the scan area (DAT_IMAGELAYOUT); what the source does not report stays unknown.
ScannerChoice ReadScannerChoice(TwainSession& s);

}  // namespace pagimo::scan
