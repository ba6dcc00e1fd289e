/*
 * Appends time-stamped lines to a log file whose path is shared by the whole process, and turns
 * condition codes and numbers into text for such lines. Nothing is written until SetTwainLogFile
 * has supplied a path.
 */
#include "scan/twain_log.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace pagimo::scan {

namespace {

// A static inside a function is built at first use, so the path is available even to code that
// runs during static initialisation.
std::string& logPath() {
    static std::string path;
    return path;
}

}  // namespace

void SetTwainLogFile(std::string path) { logPath() = std::move(path); }
const std::string& TwainLogFile() { return logPath(); }

void TwainLog(std::string_view message) {
    // An empty path switches logging off.
    if (logPath().empty()) return;
    // Opened and closed for each message, so a line has left the stream before the next TWAIN call
    // and survives a crash there. If the file cannot be opened, the message is dropped without an
    // error.
    std::ofstream out(logPath(), std::ios::app);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 64> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%x %X", &local);
    out << stamp.data() << " : " << message << '\n';
}

std::string ConditionCodeText(unsigned code) {
    switch (code) {
    case 0: return "Operation worked.";
    case 1: return "General failure. Unload Source immediately.";
    case 2: return "Not enough memory to complete operation.";
    case 3: return "Source Manager unable to find the specified Source.";
    case 4: return "Source is connected to maximum supported number of applications.";
    case 5:
        return "Source or Source Manager reported an error to the user and handled the error; "
               "no application action required.";
    case 6:
        return "Capability not supported by Source or operation (get,set) is not supported on "
               "capability, or capability had dependencies on other capabilities and cannot be "
               "operated upon at this time";
    case 9: return "Unrecognized operation triplet.";
    case 10: return "Data parameter out of supported range.";
    case 11: return "Illegal operation for current Source Manager Source state.";
    case 12: return "Unknown destination in DSM_Entry.";
    case 13: return "Capability not supported by Source.";
    case 14: return "Operation not supported on capability.";
    case 15:
        return "Capability has dependencies on other capabilities and cannot be operated upon at "
               "this time.";
    case 16: return "File System operation is denied (file is protected).";
    case 17: return "Operation failed because file already exists.";
    case 18: return "File not found.";
    case 19: return "Operation failed because directory is not empty.";
    case 20:
    case 21: return "Transfer failed because of a feeder error";
    // Codes without a text of their own keep their number: 7 gives "Unknown Condition 7".
    default: return "Unknown Condition " + std::to_string(code);
    }
}

std::string Hex4(std::uint32_t value) {
    std::array<char, 16> text{};
    // Only the low 16 bits are shown, padded to four digits: 0x12345 gives 2345 and 0x1F gives
    // 001F.
    std::snprintf(text.data(), text.size(), "%04X", value & 0xFFFFu);
    return text.data();
}

}  // namespace pagimo::scan
