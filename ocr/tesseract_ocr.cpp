#include "ocr/tesseract_ocr.h"

#include "platform/process_runner.h"

namespace pagimo::ocr {

EngineOutcome RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                           std::chrono::milliseconds wait, const EngineOptions& options) {
    if (!workFolder.reverify()) return EngineOutcome::CouldNotStart;
    platform::ProcessRequest request;
    request.program = engineFolder + "/tesseract";
    request.arguments = {"tesseract", "input.bmp", "output"};
    request.workingDirectoryFd = workFolder.fd();
    request.environment = {{"TESSDATA_PREFIX", engineFolder + "/tessdata"}};
    if (!options.language.empty()) {
        request.arguments.push_back("-l");
        request.arguments.push_back(options.language);
    }
    // Variables rather than the "txt" and "tsv" config files, which the installation's
    // language data folder need not hold.
    if (options.wordBoxes) {
        for (const char* variable : {"tessedit_create_txt=1", "tessedit_create_tsv=1"}) {
            request.arguments.push_back("-c");
            request.arguments.push_back(variable);
        }
    }
    if (options.singleThread) request.environment.push_back({"OMP_THREAD_LIMIT", "1"});
    request.timeout = wait;
    switch (platform::runProcess(request).outcome) {
    case platform::ProcessOutcome::Exited: return EngineOutcome::Done;
    case platform::ProcessOutcome::TimedOut: return EngineOutcome::TimedOut;
    case platform::ProcessOutcome::CouldNotStart: break;
    }
    return EngineOutcome::CouldNotStart;
}

}  // namespace pagimo::ocr
