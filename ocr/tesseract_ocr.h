// Starting the OCR engine on the work folder's "input.bmp".
#pragma once

#include <chrono>
#include <string>

namespace pagimo::ocr {

enum class EngineOutcome {
    Done,           // the engine ended; its text, if any, is in "output.txt"
    CouldNotStart,  // the engine program could not be executed
    TimedOut,       // still running after the wait; it is left running
};

inline constexpr std::chrono::milliseconds kEngineWait{100000};

// Runs workFolder + "/tesseract" with the fixed arguments "input.bmp" "output", the
// work folder as its current directory and TESSDATA_PREFIX naming the work folder's
// "tessdata", and waits at most `wait` without handling events. No shell is involved.
// An empty workFolder (no private work folder) starts nothing: CouldNotStart.
EngineOutcome RunTesseract(const std::string& workFolder,
                           std::chrono::milliseconds wait = kEngineWait);

}  // namespace pagimo::ocr
