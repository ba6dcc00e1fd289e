// Finding whether a page lies on its side or upside down, with the engine's own
// orientation detection run on the engine's input: a sheet fed the wrong way round reads
// as nothing until it is turned upright.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_runner.h"
#include "platform/work_folders.h"

namespace pagimo::ocr {

// The engine's report, written beside its input as "orientation.osd".
inline constexpr const char* kOrientationReportName = "orientation.osd";
// A report is a few short lines; anything longer is not one.
inline constexpr std::uint64_t kMaxOrientationReportBytes = 4096;
// The engine's confidence at or above which a page is turned. A paragraph or a page of
// text, either way up, gives 15 to 40; a single line 2 to 3, too little to turn a page on.
inline constexpr double kMinOrientationConfidence = 5.0;

struct PageOrientation {
    // Counter-clockwise quarter turns (0 to 3) that make the page upright: 1 for a page
    // lying with its top edge to the right.
    int quarterTurns = 0;
    double confidence = 0;  // the engine's "Orientation confidence"
};

// Reads the engine's report ("Orientation in degrees: 90", "Orientation confidence:
// 15.2", one per line among others). nullopt when either line is missing, does not parse,
// or the degrees are not 0, 90, 180 or 270.
std::optional<PageOrientation> parseOrientationReport(std::string_view report);

// The engine's start for orientation detection: engineFolder + "/tesseract" with
// "input.bmp" "orientation" "--psm" "0", its data from the installation's own
// engineFolder + "/tessdata" (which holds the orientation data whatever the languages),
// one thread when singleThread, in the work folder's descriptor, waiting at most `wait`
// and killed when `stop` says so.
platform::ProcessRequest orientationRequest(const platform::WorkFolder& workFolder,
                                            const std::string& engineFolder, std::chrono::milliseconds wait,
                                            bool singleThread, std::function<bool()> stop = {});

// Runs the orientation detection on the work folder's "input.bmp" (the folder checked
// again first, no shell, as the engine itself runs) and reads its report. nullopt when the
// engine cannot start, runs too long, ends with a failure (a page with too few letters to
// tell), is stopped, or writes no report or a damaged one. The report is removed
// afterwards.
std::optional<PageOrientation> detectOrientation(platform::WorkFolder& workFolder,
                                                 const std::string& engineFolder,
                                                 std::chrono::milliseconds wait, bool singleThread = false,
                                                 std::function<bool()> stop = {});

// The quarter turns to make: those of the orientation when its confidence reaches
// kMinOrientationConfidence, else 0 (the page is read as it lies).
int uprightTurns(const std::optional<PageOrientation>& orientation);

}  // namespace pagimo::ocr
