#include "ocr/tesseract_ocr.h"

#include "platform/process_runner.h"

namespace pagimo::ocr {

EngineOutcome RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                           std::chrono::milliseconds wait) {
    if (!workFolder.reverify()) return EngineOutcome::CouldNotStart;
    platform::ProcessRequest request;
    request.program = engineFolder + "/tesseract";
    request.arguments = {"tesseract", "input.bmp", "output"};
    request.workingDirectoryFd = workFolder.fd();
    request.environment = {{"TESSDATA_PREFIX", engineFolder + "/tessdata"}};
    request.timeout = wait;
    switch (platform::runProcess(request).outcome) {
    case platform::ProcessOutcome::Exited: return EngineOutcome::Done;
    case platform::ProcessOutcome::TimedOut: return EngineOutcome::TimedOut;
    case platform::ProcessOutcome::CouldNotStart: break;
    }
    return EngineOutcome::CouldNotStart;
}

}  // namespace pagimo::ocr
