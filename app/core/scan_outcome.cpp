#include "app/core/scan_outcome.h"

#include <cctype>

namespace pagimo::app {
namespace {

// The reason starts the sentence.
std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::string ScannedPagesText(int pages) {
    if (pages <= 0) return "no page was scanned";
    if (pages == 1) return "1 page was scanned";
    return std::to_string(pages) + " pages were scanned";
}

std::string BatchEndText(const scan::AcquireResult& result) {
    const std::string count = ScannedPagesText(result.pages);
    switch (result.end) {
        case scan::BatchEnd::Completed:
            return result.pages > 0 ? std::string() : capitalised(count) + ".";
        case scan::BatchEnd::Stopped:
            return "Stopped: " + count + ".";
        case scan::BatchEnd::Jammed:
            return "The document feeder is jammed: " + count + ".";
        case scan::BatchEnd::FeederEmpty:
            return result.pages > 0 ? "The feeder is empty: " + count + "." : "The feeder is empty.";
        case scan::BatchEnd::NoSource:
            return kNoScannerText;
        case scan::BatchEnd::DeviceFailed:
            break;
    }
    const std::string reason = result.reason.empty() ? "the scanner failed" : result.reason;
    return capitalised(reason) + ": " + count + ".";
}

bool RereadSourcesAfter(const scan::AcquireResult& result) {
    return result.end == scan::BatchEnd::DeviceFailed || result.end == scan::BatchEnd::NoSource;
}

}  // namespace pagimo::app
