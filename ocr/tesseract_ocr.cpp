#include "ocr/tesseract_ocr.h"

#include "ocr/engine_location.h"

namespace pagimo::ocr {

platform::ProcessRequest engineRequest(const platform::WorkFolder& workFolder,
                                       const std::string& engineFolder,
                                       std::chrono::milliseconds wait,
                                       const EngineOptions& options) {
    const EngineLanguages& languages = options.languages;
    const EngineLocation engine = findEngine(engineFolder);
    platform::ProcessRequest request;
    request.program = engine.program;
    request.arguments = {"tesseract", "input.bmp", "output"};
    if (!languages.codes.empty()) {
        request.arguments.push_back("-l");
        request.arguments.push_back(languages.codes);
    }
    request.workingDirectoryFd = workFolder.fd();
    const std::string data = languages.dataFolder.empty() ? engine.dataFolder : languages.dataFolder;
    request.environment = {{"TESSDATA_PREFIX", data}};
    // Variables rather than the "txt" and "tsv" config files, which the language data
    // folder need not hold.
    if (options.wordBoxes) {
        for (const char* variable : {"tessedit_create_txt=1", "tessedit_create_tsv=1"}) {
            request.arguments.push_back("-c");
            request.arguments.push_back(variable);
        }
    }
    if (options.singleThread) request.environment.push_back({"OMP_THREAD_LIMIT", "1"});
    request.timeout = wait;
    return request;
}

EngineOutcome RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                           std::chrono::milliseconds wait, const EngineOptions& options) {
    if (!workFolder.reverify()) return EngineOutcome::CouldNotStart;
    switch (platform::runProcess(engineRequest(workFolder, engineFolder, wait, options)).outcome) {
    case platform::ProcessOutcome::Exited: return EngineOutcome::Done;
    case platform::ProcessOutcome::TimedOut: return EngineOutcome::TimedOut;
    case platform::ProcessOutcome::CouldNotStart: break;
    }
    return EngineOutcome::CouldNotStart;
}

}  // namespace pagimo::ocr
