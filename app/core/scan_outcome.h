// What the scan window does once a batch has ended (the window words the sentence it shows,
// in the user's language).
#pragma once

#include "scan/acquire_result.h"

namespace pagimo::app {

inline constexpr const char* kNoScannerText = "No scanner was found. Connect one and press Select Scanner.";

// Whether the list of scanners should be read again before the next scan: the device
// failed or none was found (it may have been unplugged or plugged in since).
bool RereadSourcesAfter(const scan::AcquireResult& result);

}  // namespace pagimo::app
