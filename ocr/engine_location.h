// Where the OCR engine program and its own language data are found. The program folder's
// "ocr" holds them in the build tree and in an installation that carries its own copy;
// an installation without that folder runs the system's engine and data in place, as
// long as only root can change them.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace pagimo::ocr {

// The system's engine and language data, fixed when the build is configured (Debian's
// /usr/bin/tesseract and /usr/share/tesseract-ocr/5/tessdata unless told otherwise).
inline constexpr const char* kSystemEngineProgram = PAGIMO_SYSTEM_ENGINE;
inline constexpr const char* kSystemEngineData = PAGIMO_SYSTEM_TESSDATA;

struct EngineLocation {
    std::string program;     // full path of the engine program
    std::string dataFolder;  // its default language data, for TESSDATA_PREFIX
};

// The engine as it is run: program and dataFolder with their links resolved, when
// nobody but root (or trustedOwner, who defaults to root) can change them: program is an
// executable regular file that neither group nor others can write, every link on the
// way to it and the file itself lie in folders that only root or trustedOwner can
// change, and so does dataFolder. Nothing when any of that fails. Running the resolved
// path means that what was checked is what runs, however the links change meanwhile.
std::optional<EngineLocation> trustedEngine(const EngineLocation& engine, uid_t trustedOwner = 0);

// The engine for the program folder's engineFolder ("ocr"): while that folder exists,
// its "tesseract" and "tessdata", as always. Without it, the system engine as trustedEngine
// gives it, checked at every call so that a change of the system's files between runs is
// seen; when it gives nothing, engineFolder's, which then fails to start as a missing
// engine does.
EngineLocation findEngine(const std::string& engineFolder,
                          const EngineLocation& system = {kSystemEngineProgram, kSystemEngineData},
                          uid_t trustedOwner = 0);

}  // namespace pagimo::ocr
