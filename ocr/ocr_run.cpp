#include "ocr/ocr_run.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "formats/stream.h"
#include "ocr/angle_rotation.h"
#include "ocr/bmp_writer.h"
#include "ocr/engine_text.h"
#include "ocr/margins.h"
#include "ocr/text_cleanup.h"
#include "platform/error.h"

namespace pagimo::ocr {

namespace {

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

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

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
    const std::optional<std::vector<std::uint8_t>> bytes =
        readEngineOutput(workFolder, kEngineOutputName, kMaxEngineTextBytes, &failure);
    if (!bytes) throw Error(failure);
    std::vector<std::string> lines = splitLines(
        cleanEngineText({reinterpret_cast<const char*>(bytes->data()), bytes->size()}));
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
    if (settings.straighten) straightenForEngine(page, *settings.straighten, settings.selection);
    if (settings.cleanupLevel > 0) {
        applyMargins(page, settings.selection);
        cleanupCopy(page, settings.cleanupLevel);
    }
    writeEngineInput(workFolder, page, params);
    const LanguagePlan plan = planLanguages(settings.languages, settings.languageFolders, ::geteuid());
    OcrResult result;
    result.missingLanguages = plan.missing;
    const EngineRun run = RunTesseract(workFolder, settings.engineFolder, settings.engineWait,
                                       {engineLanguages(plan, workFolder), settings.wordBoxes,
                                        settings.singleThread, settings.stop});
    result.engine = run.outcome;
    result.engineCode = run.code;
    if (run.outcome != EngineOutcome::Done) {
        result.failure = engineFailureText(run, settings.engineWait);
    } else if (settings.readText) {
        try {
            result.lines = readEngineText(workFolder, settings.rejectionLevel);
        } catch (const Error& e) {
            result.failure = e.what();
        }
    }
    return result;
}

}  // namespace pagimo::ocr
