/*
 * Turns a page image into the input of an external text engine, runs the engine in a work folder
 * and collects the text it leaves there. runOcr drives the sequence: the page is made bilevel,
 * levelled, given margins, cleaned and written as a BMP, and an optional orientation run may then
 * replace that input with a turned one before recognition. The work folder is the shared state:
 * input and output have fixed names in it, so stale outputs must go before each recognition. Image
 * steps that fail keep the page they were given, while failures to write the input or copy
 * language data are thrown.
 */
#include "ocr/ocr_run.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "formats/stream.h"
#include "ocr/angle_rotation.h"
#include "ocr/bmp_writer.h"
#include "ocr/engine_text.h"
#include "ocr/local_threshold.h"
#include "ocr/margins.h"
#include "ocr/orientation.h"
#include "ocr/page_ink.h"
#include "ocr/rotation.h"
#include "ocr/skew.h"
#include "ocr/text_cleanup.h"
#include "ocr/upright_check.h"
#include "platform/error.h"

namespace pagimo::ocr {

namespace {

// A final newline adds no empty line, but empty lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b". Empty text gives no lines at all.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The shift rounds down, so a size below 1048576 bytes reads as 0 MB.
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

constexpr int kReferenceDpi = 300;
// The largest speck level 4 removes at 300 dpi: a 3 x 4 block; a full stop of small
// print is twice that.
constexpr int kSpeckPixels = 12;
// Below this the one-pixel holes the noise pass fills are the gaps inside letters.
constexpr int kNoisePassDpi = 200;

int plausibleDpi(int dpi) { return dpi < 10 || dpi > 10000 ? kReferenceDpi : dpi; }

// A size in pixels at 300 dpi, at `dpi` (never above its 300 dpi value), rounded, at least 1.
int scaledBelow300(int size, int dpi) {
    if (dpi >= kReferenceDpi) return size;
    // Adding half the divisor rounds to nearest: size 3 gives (600 + 150) / 300 = 2 at 200 dpi and
    // (300 + 150) / 300 = 1 at 100 dpi.
    return std::max(1, (size * dpi + kReferenceDpi / 2) / kReferenceDpi);
}

// Margins and clean-up at the level, on the engine's copy of the page.
void cleanForEngine(formats::TIEBitmap& page, const OcrSettings& settings, int dpi) {
    // Level 0 skips the margins too, so a selection then reaches the engine without its white
    // frame.
    if (settings.cleanupLevel > 0) {
        applyMargins(page, settings.selection);
        cleanupCopy(page, settings.cleanupLevel, dpi);
    }
}

// The engine's copy of the page: turned level when an angle is given, then cleaned.
void prepareEngineCopy(formats::TIEBitmap& page, std::optional<double> straighten, const OcrSettings& settings,
                       int dpi) {
    // Turning comes first: margins painted before it would turn with the page and no longer lie
    // along its edges.
    if (straighten) straightenForEngine(page, *straighten, settings.selection);
    cleanForEngine(page, settings, dpi);
}

// Runs the orientation detection on the engine input in the folder; when the page lies
// turned, makes the input again from `given` (the page as handed to the run) turned
// upright. The quarter turns made and the straightening of the new input go to result.
void turnUprightWhenNeeded(const formats::TIEBitmap& given, formats::TIOParamsVals& params,
                           const OcrSettings& settings, platform::WorkFolder& workFolder, OcrResult& result) {
    const int turns = uprightTurns(detectOrientation(workFolder, settings.engineFolder, settings.engineWait,
                                                     settings.singleThread, settings.stop));
    // Only the recognition's own run may leave the text and word files that are read.
    workFolder.removeFile(kEngineOutputName);
    workFolder.removeFile(kEngineWordsName);
    // The input already in the folder stays valid, and result keeps its values.
    if (turns == 0) return;
    // Starts from the page before straightening, margins and clean-up, so that none of them is
    // applied twice. If the rotation fails, recognition goes on with the input written earlier.
    formats::TIEBitmap upright = rotateQuarterTurns(given, turns);
    if (upright.Empty()) return;
    std::optional<double> straighten = result.straightened;
    // A half turn leaves the slope of the text lines as it was, so the known angle still holds.
    // After one or three quarter turns the angle must be measured anew, or dropped when
    // straightenUpright is off.
    if (turns % 2 == 1) straighten = settings.straightenUpright ? straighteningAngle(upright) : std::nullopt;
    prepareEngineCopy(upright, straighten, settings, cleanupResolution(params));
    writeEngineInput(workFolder, upright, params);
    result.uprightTurns = turns;
    result.straightened = straighten;
}

}  // namespace

// Levels 1 and 2 run that many rounds of isolated pixel removal; level 3 puts a noise pass before
// them and scales the rounds to the resolution; from kMaxCleanupLevel on, the level 2 rounds are
// followed by speck removal.
void cleanupStep(TImageEnProc& proc, int cleanupLevel, int dpi) {
    if (cleanupLevel <= 0) return;
    dpi = plausibleDpi(dpi);
    if (cleanupLevel >= kMaxCleanupLevel) {
        cleanupStep(proc, 2, dpi);
        const double scale = static_cast<double>(dpi) / kReferenceDpi;
        // A speck's area goes with the square of the resolution: 12 pixels at 300 dpi become 12 x
        // 0.25 = 3 at 150 dpi and 48 at 600. At 100 dpi the result, 1, is raised to 2.
        proc.RemoveSpecks(std::max(2, static_cast<int>(std::lround(kSpeckPixels * scale * scale))));
        return;
    }
    int limit = cleanupLevel;
    if (cleanupLevel == 3) {
        if (dpi >= kNoisePassDpi) proc.RemoveNoise(1, false);
        limit = scaledBelow300(3, dpi);
    }
    // The limit is both the number of rounds and the argument of each: level 3 makes three calls
    // with 3 at 300 dpi, but two with 2 at 200 dpi.
    for (int i = 0; i < limit; ++i) proc.RemoveIsolatedPixels(0, limit);
}

int cleanupResolution(const formats::TIOParamsVals& params) {
    // The lower axis decides, so limits scaled from it stay small where the axes differ: 300 x 150
    // counts as 150. An implausible axis enters as 300, so 0 x 200 gives 200.
    return std::min(plausibleDpi(params.DpiX), plausibleDpi(params.DpiY));
}

// Changes params as well: they describe a 1-bit, one-sample image afterwards, and FileName names
// the written file once writing has succeeded.
void writeEngineInput(platform::WorkFolder& workFolder, const formats::TIEBitmap& page,
                      formats::TIOParamsVals& params) {
    if (!workFolder.reverify())
        throw Error(cannotCreateText(kEngineInputName, "No private work folder could be made."));
    // Output of an earlier run must not be taken for this page's text should the engine fail to
    // write any.
    workFolder.removeFile(kEngineOutputName);
    workFolder.removeFile(kEngineWordsName);
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 1;
    const std::string path = workFolder.path() + "/" + kEngineInputName;
    // The BMP is built in memory first, so a conversion error leaves no partial input file behind.
    formats::MemoryStream bmp;
    const formats::Status status = WriteBmpStream(bmp, page, params);
    if (status != formats::Status::Ok)
        throw Error(cannotCreateText(path, std::string(formats::statusText(status))));
    workFolder.writeFile(kEngineInputName, bmp.bytes());
    params.FileName = path;
}

// Gives the bytes, or nullopt with the reason in *failure, which must not be null and is left
// untouched on success.
std::optional<std::vector<std::uint8_t>> readEngineOutput(const platform::WorkFolder& workFolder,
                                                          const char* name, std::uint64_t maxBytes,
                                                          std::string* failure) {
    platform::FileRead read = workFolder.readRegularFile(name, maxBytes);
    const std::string file = "the engine's " + std::string(name);
    switch (read.outcome) {
    case platform::ReadOutcome::Ok: return std::move(read.bytes);
    case platform::ReadOutcome::Missing:
        *failure = std::string("the engine wrote no ") +
                   (std::strcmp(name, kEngineWordsName) == 0 ? "word boxes" : "text");
        break;
    case platform::ReadOutcome::NotRegular: *failure = file + " is not a regular file"; break;
    case platform::ReadOutcome::TooLarge:
        *failure = file + " is larger than " + megabytes(maxBytes) + ", more than a page holds";
        break;
    case platform::ReadOutcome::Failed:
        *failure = file + " cannot be read (" + std::strerror(read.error) + ")";
        break;
    }
    return std::nullopt;
}

std::vector<std::string> readEngineText(const platform::WorkFolder& workFolder, int rejectionLevel) {
    std::string failure;
    const std::optional<std::vector<std::uint8_t>> bytes = readEngineOutput(workFolder, kEngineOutputName,
                                                                            kMaxEngineTextBytes, &failure);
    // Missing output is an error here, unlike an output file without text, which is a valid
    // result.
    if (!bytes) throw Error(failure);
    std::vector<std::string> lines =
        splitLines(cleanEngineText({reinterpret_cast<const char*>(bytes->data()), bytes->size()}));
    // Runs on separate lines, after cleanEngineText has seen the whole text.
    if (rejectionLevel > 0) lines = CleanupText(lines, rejectionLevel);
    return lines;
}

void thresholdForEngine(formats::TIEBitmap& page, const formats::TIOParamsVals& params) {
    if (page.PixelFormat() == formats::TIEPixelFormat::ie1g) return;
    formats::TIEBitmap bilevel = localThreshold(page, params.DpiX, params.DpiY);
    // On failure the page goes on in its own format; paintMarginsWhereDark then paints the full
    // frame instead of judging bands.
    if (!bilevel.Empty()) page = std::move(bilevel);
}

void applyMargins(formats::TIEBitmap& page, bool selection) {
    // This enlarges the page: a crop 400 pixels wide gains 27 columns on the left and 26 on the
    // right, giving 453.
    if (selection) page = withMarginsAround(page);
    else paintMarginsWhereDark(page);
}

EngineLanguages engineLanguages(const LanguagePlan& plan, const platform::WorkFolder& workFolder) {
    if (plan.defaultOnly()) return {};
    if (!plan.folder.empty()) return {joinLanguages(plan.codes), plan.folder};
    const std::string copies = workFolder.privateSubfolder("tessdata");
    if (copies.empty())
        throw Error(
            cannotCreateText(workFolder.path() + "/tessdata", "No private folder for the language data."));
    for (const std::string& file : plan.files) {
        const std::filesystem::path source(file);
        std::error_code error;
        std::filesystem::copy_file(source, std::filesystem::path(copies) / source.filename(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        // One failed copy ends the run, because the joined codes would still name the language
        // whose data was not copied.
        if (error) throw Error(cannotCreateText(copies + "/" + source.filename().string(), error.message()));
    }
    // Relative to the engine's current folder, which it enters by the work folder's
    // descriptor: the copies made here, even should the path name another folder later.
    return {joinLanguages(plan.codes), "tessdata"};
}

void straightenForEngine(formats::TIEBitmap& page, double degrees, bool selection) {
    // A selection may grow so that its turned corners are not cut off; a whole page keeps its
    // size. An empty result leaves the page unturned.
    formats::TIEBitmap level = rotateByAngle(page, degrees,
                                             selection ? RotatedSize::WholeImage : RotatedSize::KeepSize);
    if (!level.Empty()) page = std::move(level);
}

void cleanupCopy(formats::TIEBitmap& page, int cleanupLevel, int dpi) {
    TImageEnProc proc(&page);
    proc.SetAutoUndo(false);
    cleanupStep(proc, cleanupLevel, dpi);
}

// Page and params are taken by value, so the caller's own stay unchanged.
OcrResult runOcr(formats::TIEBitmap page, formats::TIOParamsVals params, const OcrSettings& settings,
                 platform::WorkFolder& workFolder) {
    thresholdForEngine(page, params);
    OcrResult result;
    // Must come before the margins are painted, whose black would count as ink.
    result.hasInk = pageHasInk(page);
    result.straightened = settings.straighten;
    // Kept from before straightening for turnUprightWhenNeeded; an empty bitmap means that no
    // orientation detection is made.
    formats::TIEBitmap given = settings.detectOrientation ? page : formats::TIEBitmap();
    if (settings.straighten) straightenForEngine(page, *settings.straighten, settings.selection);
    // A page plainly standing upright is not put to the engine's orientation detection.
    if (!given.Empty() && looksUpright(page)) given = formats::TIEBitmap();
    cleanForEngine(page, settings, cleanupResolution(params));
    writeEngineInput(workFolder, page, params);
    // Needs the input written above, and must finish before the recognition, which reads whichever
    // input is then in the folder.
    if (!given.Empty()) turnUprightWhenNeeded(given, params, settings, workFolder, result);
    const LanguagePlan plan = planLanguages(settings.languages, settings.languageFolders, ::geteuid());
    result.missingLanguages = plan.missing;
    const EngineRun run = RunTesseract(
        workFolder, settings.engineFolder, settings.engineWait,
        {engineLanguages(plan, workFolder), settings.wordBoxes, settings.singleThread, settings.stop});
    result.engine = run.outcome;
    result.engineCode = run.code;
    if (run.outcome != EngineOutcome::Done) {
        result.failure = engineFailureText(run, settings.engineWait);
    } else if (settings.readText) {
        try {
            result.lines = readEngineText(workFolder, settings.rejectionLevel);
        } catch (const Error& e) {
            // The outcome stays Done here: the engine ran, and only failure tells that its text
            // could not be read.
            result.failure = e.what();
        }
    }
    return result;
}

}  // namespace pagimo::ocr
