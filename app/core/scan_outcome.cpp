/*
 * Decides from a batch's ending whether the scanner list is stale.
 */
#include "app/core/scan_outcome.h"

namespace pagimo::app {

bool RereadSourcesAfter(const scan::AcquireResult& result) {
    return result.end == scan::BatchEnd::DeviceFailed || result.end == scan::BatchEnd::NoSource;
}

}  // namespace pagimo::app
