// Progress and failure reporting of the TIFF reader and writer.
#pragma once

#include <functional>

namespace pagimo::formats {

// The caller owns the abort flag; the reader and writer set it to report failure and
// stop when they find it set. The callback, when given, receives a percentage.
struct ProgressRecord {
    std::function<void(int percent)> onProgress;
    bool* abort = nullptr;

    void report(int percent) const {
        if (onProgress) onProgress(percent);
    }
    void fail() const {
        if (abort) *abort = true;
    }
    bool aborted() const { return abort && *abort; }
};

}  // namespace pagimo::formats
