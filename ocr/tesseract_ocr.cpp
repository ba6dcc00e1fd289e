#include "ocr/tesseract_ocr.h"

namespace pagimo::ocr {

platform::ProcessRequest engineRequest(const platform::WorkFolder& workFolder,
                                       const std::string& engineFolder,
                                       std::chrono::milliseconds wait,
                                       const EngineLanguages& languages) {
    platform::ProcessRequest request;
    request.program = engineFolder + "/tesseract";
    request.arguments = {"tesseract", "input.bmp", "output"};
    if (!languages.codes.empty()) {
        request.arguments.push_back("-l");
        request.arguments.push_back(languages.codes);
    }
    request.workingDirectoryFd = workFolder.fd();
    const std::string data =
        languages.dataFolder.empty() ? engineFolder + "/tessdata" : languages.dataFolder;
    request.environment = {{"TESSDATA_PREFIX", data}};
    request.timeout = wait;
    return request;
}

EngineOutcome RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                           std::chrono::milliseconds wait, const EngineLanguages& languages) {
    if (!workFolder.reverify()) return EngineOutcome::CouldNotStart;
    switch (platform::runProcess(engineRequest(workFolder, engineFolder, wait, languages)).outcome) {
    case platform::ProcessOutcome::Exited: return EngineOutcome::Done;
    case platform::ProcessOutcome::TimedOut: return EngineOutcome::TimedOut;
    case platform::ProcessOutcome::CouldNotStart: break;
    }
    return EngineOutcome::CouldNotStart;
}

}  // namespace pagimo::ocr
