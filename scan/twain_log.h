// The acquisition's diagnostic log: off (empty path) unless a log file is set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagimo::scan {

// Process-wide log file; empty (the default) writes nothing.
void SetTwainLogFile(std::string path);
const std::string& TwainLogFile();

// Whether a log file is set: callers skip building costly messages otherwise.
inline bool TwainLogging() { return !TwainLogFile().empty(); }

// Appends "date time : message" to the log file when one is set.
void TwainLog(std::string_view message);

// The text for a condition code, as the log writes it after a failed call.
std::string ConditionCodeText(unsigned code);

// value as four upper-case hexadecimal digits.
std::string Hex4(std::uint32_t value);

}  // namespace pagimo::scan
