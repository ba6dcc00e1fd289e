/*
 * Maps a TWAIN condition code to what a caller is told when a page fails: the kind of batch end
 * and a phrase for the user. The two functions are independent switches without shared state, and
 * their defaults give an answer for codes they do not list.
 */
#include "scan/batch_end.h"

namespace pagimo::scan {

BatchEnd EndForCondition(TW_UINT16 condition, int page) {
    switch (condition) {
    case TWCC_PAPERJAM:
    case TWCC_PAPERDOUBLEFEED: return BatchEnd::Jammed;
    // The same code at page 1 gives FeederEmpty, which counts as failed(), but at page 4 gives
    // Completed, which does not.
    case TWCC_NOMEDIA: return page <= 1 ? BatchEnd::FeederEmpty : BatchEnd::Completed;
    default: return BatchEnd::DeviceFailed;
    }
}

std::string ConditionReason(TW_UINT16 condition) {
    switch (condition) {
    case TWCC_PAPERJAM: return "the document feeder is jammed";
    case TWCC_PAPERDOUBLEFEED: return "the document feeder took two sheets at once";
    case TWCC_NOMEDIA: return "the feeder is empty";
    case TWCC_BUMMER: return "the scanner reported an input/output error";
    case TWCC_LOWMEMORY: return "the scanner ran out of memory";
    case TWCC_OPERATIONERROR: return "the scanner reported an error and stopped";
    case TWCC_CHECKDEVICEONLINE: return "the scanner is not connected or not switched on";
    case TWCC_DENIED: return "the scanner refused access";
    case TWCC_FILEWRITEERROR: return "the scanner could not write the page's file";
    case TWCC_SEQERROR: return "the scanner was not ready for the page";
    default: return "the scanner failed (condition " + std::to_string(condition) + ")";
    }
}

}  // namespace pagimo::scan
