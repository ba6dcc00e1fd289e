// What the scan window tells the user once a batch has ended: a plain sentence when it
// ended early or brought nothing, nothing when the source delivered its pages.
#pragma once

#include <string>

#include "scan/acquire_result.h"

namespace pagimo::app {

inline constexpr const char* kNoScannerText = "No scanner was found. Connect one and press Select Scanner.";

// "3 pages were scanned", "1 page was scanned", "no page was scanned".
std::string ScannedPagesText(int pages);

// The sentence for how the batch ended: "The document feeder is jammed: 3 pages were
// scanned.", "The feeder is empty.", kNoScannerText, "Stopped: 3 pages were scanned.",
// for another fault its reason and the page count; empty for a batch that completed
// with pages.
std::string BatchEndText(const scan::AcquireResult& result);

// Whether the list of scanners should be read again before the next scan: the device
// failed or none was found (it may have been unplugged or plugged in since).
bool RereadSourcesAfter(const scan::AcquireResult& result);

}  // namespace pagimo::app
