// Starting the OCR engine on the work folder's "input.bmp".
#pragma once

#include <chrono>
#include <string>

#include "platform/work_folders.h"

namespace pagimo::ocr {

enum class EngineOutcome {
    Done,           // the engine ended; its text, if any, is in "output.txt"
    CouldNotStart,  // the engine program could not be executed
    TimedOut,       // still running after the wait; it is left running
};

inline constexpr std::chrono::milliseconds kEngineWait{100000};

// What a run asks of the engine beyond its plain text.
struct EngineOptions {
    std::string language;     // "-l" value; empty: the engine's default language
    bool wordBoxes = false;   // also write "output.tsv" (tessedit_create_tsv)
    bool singleThread = false;  // OMP_THREAD_LIMIT=1, for engines run side by side
};

// Runs the installation's engine, engineFolder + "/tesseract" (the program folder's
// "ocr", which other users cannot write), with the fixed arguments "input.bmp" "output",
// TESSDATA_PREFIX naming engineFolder + "/tessdata", and the work folder as its current
// directory, entered through the folder's descriptor right after the folder was checked
// again (reverify), so the engine works in the folder that was checked even when its
// path names another one meanwhile. Waits at most `wait` without handling events. No
// shell is involved. No private work folder: nothing starts, CouldNotStart.
// options add "-l" and "-c" variables after the fixed arguments, and the thread limit to the
// environment.
EngineOutcome RunTesseract(platform::WorkFolder& workFolder, const std::string& engineFolder,
                           std::chrono::milliseconds wait = kEngineWait,
                           const EngineOptions& options = {});

}  // namespace pagimo::ocr
