// The steps of an OCR run that do not involve a window: cleaning the page, writing the
// engine's input, running the engine and reading its text. The main window interleaves
// them with its progress lines; the command line runs them in one go (runOcr).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "ocr/image_proc.h"
#include "ocr/languages.h"
#include "ocr/tesseract_ocr.h"

namespace pagimo::ocr {

inline constexpr const char* kEngineInputName = "input.bmp";
inline constexpr const char* kEngineOutputName = "output.txt";
inline constexpr const char* kEngineWordsName = "output.tsv";  // with OcrSettings::wordBoxes

// The clean-up step on the page `proc` is attached to: nothing at level 0; above level 2
// RemoveNoise with a budget of level - 2 passes; then RemoveIsolatedPixels for black
// pixels with limit `level`, `level` times in a row.
void cleanupStep(TImageEnProc& proc, int cleanupLevel);

// Checks the work folder again (reverify), deletes its previous "output.txt" and
// "output.tsv" and writes
// `page` as its 1-bit "input.bmp" through the folder's descriptor (params get
// SamplesPerPixel 1 and BitsPerSample 1). Throws pagimo::Error "Cannot create file ..."
// when the file cannot be written or no private work folder could be had.
void writeEngineInput(platform::WorkFolder& workFolder, const formats::TIEBitmap& page,
                      formats::TIOParamsVals& params);

// The lines of the work folder's "output.txt", read through the descriptor the engine
// ran in, filtered by CleanupText when rejectionLevel is above 0. The engine's page
// separator (a form feed) is not text and is dropped. Throws pagimo::Error "Cannot open
// file ..." when the file is missing.
std::vector<std::string> readEngineText(const platform::WorkFolder& workFolder, int rejectionLevel);

// What the engine is given for plan: nothing for English alone; the plan's folder when
// one holds every language; else copies of the data files in the work folder's private
// "tessdata", named relative to the work folder (the engine's current folder, entered
// by descriptor). Throws pagimo::Error "Cannot
// create file ..." when a copy cannot be made.
EngineLanguages engineLanguages(const LanguagePlan& plan, const platform::WorkFolder& workFolder);

struct OcrSettings {
    int cleanupLevel = 1;
    int rejectionLevel = 1;
    bool selection = false;   // a rectangle cut from a page: margins go around it
    // Counter-clockwise turn, in degrees, that makes the page's lines level
    // (straighteningAngle of ocr/skew.h, measured on the whole page); none leaves it as it is.
    std::optional<double> straighten;
    // Unless the page plainly stands upright (looksUpright of ocr/upright_check.h), the
    // engine's orientation detection is run on the engine input first: a page found lying
    // on its side or upside down is turned upright (ocr/orientation.h) and its engine
    // input made again, so that it is read the right way up.
    bool detectOrientation = false;
    // A quarter or three-quarter turn upright makes `straighten`, measured on the page as
    // it lay, meaningless: with this set the skew is measured again on the upright page,
    // else that page is read as it is. (A half turn keeps the angle of the lines.)
    bool straightenUpright = false;
    std::string engineFolder;  // the installation's "ocr": "tesseract" and "tessdata"
    std::chrono::milliseconds engineWait = kEngineWait;
    std::vector<std::string> languages;        // recognition languages; empty: English
    std::vector<std::string> languageFolders;  // where their data may come from (languageFolders())
    bool wordBoxes = false;     // the engine also writes kEngineWordsName
    bool singleThread = false;  // the engine keeps to one thread (engines run side by side)
};

struct OcrResult {
    EngineOutcome engine = EngineOutcome::CouldNotStart;
    std::optional<std::vector<std::string>> lines;  // empty when "output.txt" was missing
    std::vector<std::string> missingLanguages;      // asked for without data: English instead
    // The engine read a copy of the page turned counter-clockwise by uprightTurns quarter
    // turns, then by `straightened` degrees about its middle (ocr/angle_rotation.h, the
    // size of a whole page kept); its word boxes lie on that copy.
    int uprightTurns = 0;
    std::optional<double> straightened;
    bool hasInk = false;  // the page held ink (pageHasInk), so no text is worth saying
};

// The margins of the clean-up: painted over a whole page, added around a selection.
void applyMargins(formats::TIEBitmap& page, bool selection);

// Turns the engine's copy of a page level by `degrees` (counter-clockwise) before its
// clean-up: a whole page keeps its size, a selection grows so that none of it is cut off.
// The corners turned in are white. A page that cannot be turned is left as it is.
void straightenForEngine(formats::TIEBitmap& page, double degrees, bool selection);

// The clean-up step at `cleanupLevel` on a page of its own, keeping no undo snapshot.
void cleanupCopy(formats::TIEBitmap& page, int cleanupLevel);

// The whole run on a copy of the page in workFolder: the turn that makes it level when
// one is given, margins and clean-up when the level is above 0, the engine input, the
// orientation detection when asked for (and the input made again from the page turned
// upright when it is needed), the engine with the planned languages, and its text.
OcrResult runOcr(formats::TIEBitmap page, formats::TIOParamsVals params,
                 const OcrSettings& settings, platform::WorkFolder& workFolder);

}  // namespace pagimo::ocr
