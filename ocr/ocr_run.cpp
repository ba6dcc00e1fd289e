#include "ocr/ocr_run.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <utility>

#include "formats/stream.h"
#include "ocr/angle_rotation.h"
#include "ocr/bmp_writer.h"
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

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Margins and clean-up at the level, on the engine's copy of the page.
void cleanForEngine(formats::TIEBitmap& page, const OcrSettings& settings) {
    if (settings.cleanupLevel > 0) {
        applyMargins(page, settings.selection);
        cleanupCopy(page, settings.cleanupLevel);
    }
}

// The engine's copy of the page: turned level when an angle is given, then cleaned.
void prepareEngineCopy(formats::TIEBitmap& page, std::optional<double> straighten,
                       const OcrSettings& settings) {
    if (straighten) straightenForEngine(page, *straighten, settings.selection);
    cleanForEngine(page, settings);
}

// Runs the orientation detection on the engine input in the folder; when the page lies
// turned, makes the input again from `given` (the page as handed to the run) turned
// upright. The quarter turns made and the straightening of the new input go to result.
void turnUprightWhenNeeded(const formats::TIEBitmap& given, formats::TIOParamsVals& params,
                           const OcrSettings& settings, platform::WorkFolder& workFolder,
                           OcrResult& result) {
    const int turns = uprightTurns(detectOrientation(workFolder, settings.engineFolder,
                                                     settings.engineWait, settings.singleThread));
    // Only the recognition's own run may leave the text and word files that are read.
    workFolder.removeFile(kEngineOutputName);
    workFolder.removeFile(kEngineWordsName);
    if (turns == 0) return;
    formats::TIEBitmap upright = rotateQuarterTurns(given, turns);
    if (upright.Empty()) return;
    std::optional<double> straighten = result.straightened;
    if (turns % 2 == 1)
        straighten = settings.straightenUpright ? straighteningAngle(upright) : std::nullopt;
    prepareEngineCopy(upright, straighten, settings);
    writeEngineInput(workFolder, upright, params);
    result.uprightTurns = turns;
    result.straightened = straighten;
}

// Removes the form feeds the engine writes after each page.
std::string withoutPageBreaks(std::string text) {
    std::erase(text, '\f');
    return text;
}

}  // namespace

void cleanupStep(TImageEnProc& proc, int cleanupLevel) {
    if (cleanupLevel <= 0) return;
    if (cleanupLevel > 2) proc.RemoveNoise(cleanupLevel - 2, false);
    for (int i = 0; i < cleanupLevel; ++i) proc.RemoveIsolatedPixels(0, cleanupLevel);
}

void writeEngineInput(platform::WorkFolder& workFolder, const formats::TIEBitmap& page,
                      formats::TIOParamsVals& params) {
    if (!workFolder.reverify())
        throw Error(cannotCreateText(kEngineInputName, "No private work folder could be made."));
    workFolder.removeFile(kEngineOutputName);
    workFolder.removeFile(kEngineWordsName);
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 1;
    const std::string path = workFolder.path() + "/" + kEngineInputName;
    formats::MemoryStream bmp;
    const formats::Status status = WriteBmpStream(bmp, page, params);
    if (status != formats::Status::Ok)
        throw Error(cannotCreateText(path, std::string(formats::statusText(status))));
    workFolder.writeFile(kEngineInputName, bmp.bytes());
    params.FileName = path;
}

std::vector<std::string> readEngineText(const platform::WorkFolder& workFolder, int rejectionLevel) {
    const std::vector<std::uint8_t> bytes = workFolder.readFile(kEngineOutputName);
    std::vector<std::string> lines =
        splitLines(withoutPageBreaks(std::string(bytes.begin(), bytes.end())));
    if (rejectionLevel > 0) lines = CleanupText(lines, rejectionLevel);
    return lines;
}

void applyMargins(formats::TIEBitmap& page, bool selection) {
    if (selection)
        page = withMarginsAround(page);
    else
        paintMargins(page);
}

EngineLanguages engineLanguages(const LanguagePlan& plan, const platform::WorkFolder& workFolder) {
    if (plan.defaultOnly()) return {};
    if (!plan.folder.empty()) return {joinLanguages(plan.codes), plan.folder};
    const std::string copies = workFolder.privateSubfolder("tessdata");
    if (copies.empty())
        throw Error(cannotCreateText(workFolder.path() + "/tessdata", "No private folder for the language data."));
    for (const std::string& file : plan.files) {
        const std::filesystem::path source(file);
        std::error_code error;
        std::filesystem::copy_file(source, std::filesystem::path(copies) / source.filename(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) throw Error(cannotCreateText(copies + "/" + source.filename().string(), error.message()));
    }
    // Relative to the engine's current folder, which it enters by the work folder's
    // descriptor: the copies made here, even should the path name another folder later.
    return {joinLanguages(plan.codes), "tessdata"};
}

void straightenForEngine(formats::TIEBitmap& page, double degrees, bool selection) {
    formats::TIEBitmap level =
        rotateByAngle(page, degrees, selection ? RotatedSize::WholeImage : RotatedSize::KeepSize);
    if (!level.Empty()) page = std::move(level);
}

void cleanupCopy(formats::TIEBitmap& page, int cleanupLevel) {
    TImageEnProc proc(&page);
    proc.SetAutoUndo(false);
    cleanupStep(proc, cleanupLevel);
}

OcrResult runOcr(formats::TIEBitmap page, formats::TIOParamsVals params,
                 const OcrSettings& settings, platform::WorkFolder& workFolder) {
    OcrResult result;
    result.hasInk = pageHasInk(page);
    result.straightened = settings.straighten;
    formats::TIEBitmap given = settings.detectOrientation ? page : formats::TIEBitmap();
    if (settings.straighten) straightenForEngine(page, *settings.straighten, settings.selection);
    // A page plainly standing upright is not put to the engine's orientation detection.
    if (!given.Empty() && looksUpright(page)) given = formats::TIEBitmap();
    cleanForEngine(page, settings);
    writeEngineInput(workFolder, page, params);
    if (!given.Empty()) turnUprightWhenNeeded(given, params, settings, workFolder, result);
    const LanguagePlan plan = planLanguages(settings.languages, settings.languageFolders, ::geteuid());
    result.missingLanguages = plan.missing;
    result.engine = RunTesseract(workFolder, settings.engineFolder, settings.engineWait,
                                 {engineLanguages(plan, workFolder), settings.wordBoxes,
                                  settings.singleThread});
    try {
        result.lines = readEngineText(workFolder, settings.rejectionLevel);
    } catch (const Error&) {
        // No "output.txt": the engine did not start, ran too long or failed.
    }
    return result;
}

}  // namespace pagimo::ocr
