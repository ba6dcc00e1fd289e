/*
 * Turns a work folder and options into one engine process, waits for it to end and reduces the
 * result to an outcome with a code. RunTesseract checks the folder, has engineRequest build the
 * request, passes it to the process runner and translates what comes back; engineFailureText words
 * that pair for a message. The code's meaning depends on the outcome, so the two must be kept
 * together.
 */
#include "ocr/tesseract_ocr.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "ocr/engine_location.h"

namespace pagimo::ocr {

platform::ProcessRequest engineRequest(const platform::WorkFolder& workFolder, const std::string& engineFolder,
                                       std::chrono::milliseconds wait, const EngineOptions& options) {
    const EngineLanguages& languages = options.languages;
    const EngineLocation engine = findEngine(engineFolder);
    platform::ProcessRequest request;
    request.program = engine.program;
    // The first entry is the process's own name (argv[0]); the real arguments follow it. Both file
    // names are relative, so they depend on the working directory set below.
    request.arguments = {"tesseract", "input.bmp", "output"};
    if (!languages.codes.empty()) {
        request.arguments.push_back("-l");
        request.arguments.push_back(languages.codes);
    }
    request.workingDirectoryFd = workFolder.fd();
    // A data folder from the caller wins over the engine's own, even when no codes are given.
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
    request.stop = options.stop;
    return request;
}

EngineRun RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                       std::chrono::milliseconds wait, const EngineOptions& options) {
    if (!workFolder.reverify()) return {EngineOutcome::CouldNotStart, ENOENT};
    const platform::ProcessResult result =
        platform::runProcess(engineRequest(workFolder, engineFolder, wait, options));
    // Only Exited leaves a status to decode; the other outcomes return at once.
    switch (result.outcome) {
    case platform::ProcessOutcome::Exited: break;
    case platform::ProcessOutcome::TimedOut: return {EngineOutcome::TimedOut, 0};
    case platform::ProcessOutcome::Stopped: return {EngineOutcome::Stopped, 0};
    case platform::ProcessOutcome::CouldNotStart: return {EngineOutcome::CouldNotStart, result.error};
    }
    // A raw wait status: on Linux 256 decodes to exit status 1 (Failed, 1) and 11 to signal 11
    // (Crashed, 11).
    const int status = result.exitStatus;
    if (status >= 0 && WIFEXITED(status))
        return {WEXITSTATUS(status) == 0 ? EngineOutcome::Done : EngineOutcome::Failed, WEXITSTATUS(status)};
    if (status >= 0 && WIFSIGNALED(status)) return {EngineOutcome::Crashed, WTERMSIG(status)};
    return {EngineOutcome::Failed, -1};  // reaped elsewhere: how it ended is not known
}

std::string engineFailureText(const EngineRun& run, std::chrono::milliseconds wait) {
    switch (run.outcome) {
    case EngineOutcome::Done: break;
    case EngineOutcome::CouldNotStart:
        return "the OCR engine could not be started (" + std::string(std::strerror(run.code)) + ")";
    case EngineOutcome::TimedOut:
        // 100000 ms reads "100 seconds", while 1500 ms stays "1500 ms" rather than being rounded.
        return "the engine ran longer than " +
               (wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " seconds"
                                         : std::to_string(wait.count()) + " ms") +
               " and was stopped";
    case EngineOutcome::Failed:
        // A negative code is RunTesseract's mark for an unknown ending, so no number is shown.
        return run.code < 0 ? std::string("the engine failed")
                            : "the engine failed (exit status " + std::to_string(run.code) + ")";
    case EngineOutcome::Crashed:
        return "the engine crashed (signal " + std::to_string(run.code) + ", " +
               std::string(::strsignal(run.code)) + ")";
    case EngineOutcome::Stopped: return "the run was stopped";
    }
    return "the engine gave no text";
}

}  // namespace pagimo::ocr
