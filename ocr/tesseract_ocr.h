// Starting the OCR engine on the work folder's "input.bmp".
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/process_runner.h"
#include "platform/work_folders.h"

namespace pagimo::ocr {

enum class EngineOutcome {
    Done,           // the engine ended with exit status 0; its text, if any, is in "output.txt"
    CouldNotStart,  // the engine program could not be executed
    TimedOut,       // still running after the wait: it was killed with everything it started
    Failed,         // it ended with an exit status other than 0: what it wrote is not used
    Crashed,        // a signal ended it (SIGSEGV, SIGKILL, ...): what it wrote is not used
    Stopped,        // the run was asked to stop: it was killed, or never started
};

// How one engine run ended.
struct EngineRun {
    EngineOutcome outcome = EngineOutcome::CouldNotStart;
    int code = 0;  // the exit status when Failed, the signal when Crashed, errno when CouldNotStart
};

// Why a run that did not end Done gives no text, as a clause for a message: "the engine
// crashed (signal 11, Segmentation fault)". wait is the time limit it had.
std::string engineFailureText(const EngineRun& run, std::chrono::milliseconds wait);

inline constexpr std::chrono::milliseconds kEngineWait{100000};

// The languages the engine is given. The default, empty, gives no language option and
// the installation's own data: the engine recognises English.
struct EngineLanguages {
    std::string codes;       // the "-l" value, e.g. "deu+eng"
    std::string dataFolder;  // TESSDATA_PREFIX for them: a folder only root or the user can change
};

// What a run asks of the engine. The default is the plain run: English text alone.
struct EngineOptions {
    EngineLanguages languages;
    bool wordBoxes = false;     // also write "output.tsv" (tessedit_create_tsv)
    bool singleThread = false;  // OMP_THREAD_LIMIT=1, for engines run side by side
    // Asked while the engine runs, from the waiting thread; true kills it (Stopped).
    std::function<bool()> stop = {};
};

// The engine's start: the program findEngine gives for engineFolder (the program folder's
// "ocr", which other users cannot write, else the system's engine that only root can
// change) with the arguments "input.bmp" "output", followed by "-l"
// and the codes when languages are given and by "-c" variables for word boxes;
// TESSDATA_PREFIX names languages.dataFolder, or the engine's own data by default;
// the thread limit joins the environment; the current directory is the work folder's
// descriptor; options.stop is asked while it runs.
platform::ProcessRequest engineRequest(const platform::WorkFolder& workFolder, const std::string& engineFolder,
                                       std::chrono::milliseconds wait, const EngineOptions& options = {});

// Runs engineRequest in the work folder, entered through the folder's descriptor right
// after the folder was checked again (reverify), so the engine works in the folder that
// was checked even when its path names another one meanwhile. Waits at most `wait`
// without handling events. No shell is involved. No private work folder: nothing
// starts, CouldNotStart. The engine and whatever it started are never left running.
EngineRun RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                       std::chrono::milliseconds wait = kEngineWait, const EngineOptions& options = {});

}  // namespace pagimo::ocr
