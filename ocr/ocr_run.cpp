#include "ocr/ocr_run.h"

#include <string_view>

#include "formats/stream.h"
#include "ocr/bmp_writer.h"
#include "ocr/margins.h"
#include "ocr/text_cleanup.h"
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

OcrResult runOcr(formats::TIEBitmap page, formats::TIOParamsVals params,
                 const OcrSettings& settings, platform::WorkFolder& workFolder) {
    if (settings.cleanupLevel > 0) {
        applyMargins(page, settings.selection);
        TImageEnProc proc(&page);
        proc.SetAutoUndo(false);
        cleanupStep(proc, settings.cleanupLevel);
    }
    writeEngineInput(workFolder, page, params);
    OcrResult result;
    result.engine = RunTesseract(workFolder, settings.engineFolder, settings.engineWait, settings.engine);
    try {
        result.lines = readEngineText(workFolder, settings.rejectionLevel);
    } catch (const Error&) {
        // No "output.txt": the engine did not start, ran too long or failed.
    }
    return result;
}

}  // namespace pagimo::ocr
