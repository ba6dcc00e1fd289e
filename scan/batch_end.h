// How a failed page ends a batch: the source's condition code as the end the caller
// is told and the words for it.
#pragma once

#include <string>

#include "scan/acquire_result.h"
#include "scan/twain.h"

namespace pagimo::scan {

// A jam or double feed: Jammed. No paper: FeederEmpty at the first page (page 1 of the
// acquisition), the feeder's normal end (Completed) after it. Anything else:
// DeviceFailed.
BatchEnd EndForCondition(TW_UINT16 condition, int page);

// What went wrong, for the user ("the document feeder is jammed").
std::string ConditionReason(TW_UINT16 condition);

}  // namespace pagimo::scan
