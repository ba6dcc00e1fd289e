#include "ocr/tesseract_ocr.h"

#include "platform/process_runner.h"

namespace pagimo::ocr {

EngineOutcome RunTesseract(const std::string& workFolder, std::chrono::milliseconds wait) {
    if (workFolder.empty()) return EngineOutcome::CouldNotStart;  // never "/tesseract"
    platform::ProcessRequest request;
    request.program = workFolder + "/tesseract";
    request.arguments = {"tesseract", "input.bmp", "output"};
    request.workingDirectory = workFolder;
    request.environment = {{"TESSDATA_PREFIX", workFolder + "/tessdata"}};
    request.timeout = wait;
    switch (platform::runProcess(request).outcome) {
    case platform::ProcessOutcome::Exited: return EngineOutcome::Done;
    case platform::ProcessOutcome::TimedOut: return EngineOutcome::TimedOut;
    case platform::ProcessOutcome::CouldNotStart: break;
    }
    return EngineOutcome::CouldNotStart;
}

}  // namespace pagimo::ocr
