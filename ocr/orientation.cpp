/*
 * Runs the engine in its orientation-only mode on the image already in the work folder and turns
 * the short text report it writes into a count of quarter turns. detectOrientation drives this: it
 * builds the process request, runs it, and hands the report's bytes to the parser, which looks up
 * two lines by name. A failed run or an unusable report comes out as nullopt, which uprightTurns
 * maps to 0, so its result can be passed on unchecked.
 */
#include "ocr/orientation.h"

#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "ocr/tesseract_ocr.h"
#include "platform/error.h"

namespace pagimo::ocr {

namespace {

// The value after "name:" on a line of its own, spaces trimmed; nullopt when no line
// starts with the name.
std::optional<std::string_view> reportValue(std::string_view report, std::string_view name) {
    // Each round cuts one line off the front. A last line without a newline is taken whole and
    // empties the report, which ends the loop.
    while (!report.empty()) {
        const std::size_t end = report.find('\n');
        std::string_view line = report.substr(0, end);
        report.remove_prefix(end == std::string_view::npos ? report.size() : end + 1);
        // The name test must come first: once it has passed, the line is at least as long as the
        // name, so the second substr cannot throw. Requiring the colon right after keeps a longer
        // label from matching a shorter name.
        if (line.substr(0, name.size()) != name || line.substr(name.size(), 1) != ":") continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
        return line;
    }
    return std::nullopt;
}

template <typename Number>
std::optional<Number> wholeNumber(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    Number value{};
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops quietly at the first character it cannot use, so "90x" would give 90
    // without the check on `end`.
    if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<PageOrientation> parseOrientationReport(std::string_view report) {
    const std::optional<int> degrees = wholeNumber<int>(reportValue(report, "Orientation in degrees"));
    const std::optional<double> confidence = wholeNumber<double>(reportValue(report, "Orientation confidence"));
    // from_chars reads "inf" and "nan" as valid doubles, and an infinite confidence would pass any
    // minimum.
    if (!degrees || !confidence || !std::isfinite(*confidence)) return std::nullopt;
    if (*degrees < 0 || *degrees > 270 || *degrees % 90 != 0) return std::nullopt;
    return PageOrientation{*degrees / 90, *confidence};
}

platform::ProcessRequest orientationRequest(const platform::WorkFolder& workFolder,
                                            const std::string& engineFolder, std::chrono::milliseconds wait,
                                            bool singleThread, std::function<bool()> stop) {
    EngineOptions options;
    options.singleThread = singleThread;
    options.stop = std::move(stop);
    platform::ProcessRequest request = engineRequest(workFolder, engineFolder, wait, options);
    // Replaces the recognition arguments and keeps the rest of the request. The engine appends
    // ".osd" to the output base "orientation", which gives kOrientationReportName.
    request.arguments = {"tesseract", "input.bmp", "orientation", "--psm", "0"};
    return request;
}

std::optional<PageOrientation> detectOrientation(platform::WorkFolder& workFolder,
                                                 const std::string& engineFolder,
                                                 std::chrono::milliseconds wait, bool singleThread,
                                                 std::function<bool()> stop) {
    if (!workFolder.reverify()) return std::nullopt;
    // Otherwise a report left by an earlier run could be taken for this one's.
    workFolder.removeFile(kOrientationReportName);
    const platform::ProcessResult run =
        platform::runProcess(orientationRequest(workFolder, engineFolder, wait, singleThread, std::move(stop)));
    std::optional<PageOrientation> orientation;
    if (run.outcome == platform::ProcessOutcome::Exited && run.exitStatus >= 0 && WIFEXITED(run.exitStatus) &&
        WEXITSTATUS(run.exitStatus) == 0) {
        try {
            const std::vector<std::uint8_t> bytes = workFolder.readFile(kOrientationReportName,
                                                                        kMaxOrientationReportBytes);
            orientation = parseOrientationReport({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        } catch (const Error&) {
            // No report, or one too long to be a report.
        }
    }
    workFolder.removeFile(kOrientationReportName);
    return orientation;
}

int uprightTurns(const std::optional<PageOrientation>& orientation) {
    if (!orientation || orientation->confidence < kMinOrientationConfidence) return 0;
    return orientation->quarterTurns;
}

}  // namespace pagimo::ocr
