// The steps of an OCR run that do not involve a window: cleaning the page, writing the
// engine's input, running the engine and reading its text. The main window interleaves
// them with its progress lines; the command line runs them in one go (runOcr).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// The most a page's engine output may hold. A dense A4 page is a few thousand words: a few
// kilobytes of text and some 45 bytes of word box a word. 4 MB of word boxes is some 90,000
// words, far more than a page holds; a page past either bound fails. The bound also bounds
// memory: pages are recognised ahead, two for each engine, and each keeps its words.
inline constexpr std::uint64_t kMaxEngineTextBytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMaxEngineWordsBytes = std::uint64_t{4} << 20;

// The highest clean-up level: "4 - Speckled".
inline constexpr int kMaxCleanupLevel = 4;

// The clean-up step on the page `proc` is attached to, scanned at `dpi` dots per inch:
// nothing at level 0; levels 1 and 2 RemoveIsolatedPixels for black pixels with limit
// `level`, `level` times in a row; level 3 first RemoveNoise with one pass, then the
// same with limit 3 three times. Level 3's sizes are those of a 300 dpi page: below 300
// dpi its limit (and count) is 3 x dpi / 300 rounded, at least 1, and the noise pass,
// which fills one-pixel holes, runs only from 200 dpi. Level 4 runs level 2's step,
// then RemoveSpecks with about 12 pixels at 300 dpi, scaled by the square of dpi / 300
// (at least 2): the specks of a dirty copy, larger than single pixels, go, while a full
// stop stays. A resolution outside 10 to 10000 dpi counts as 300.
void cleanupStep(TImageEnProc& proc, int cleanupLevel, int dpi = 300);

// The resolution the clean-up sizes go by: the finer of the page's two (300 when the
// record gives none that is plausible).
int cleanupResolution(const formats::TIOParamsVals& params);

// Checks the work folder again (reverify), deletes its previous "output.txt" and
// "output.tsv" and writes
// `page` as its 1-bit "input.bmp" through the folder's descriptor (params get
// SamplesPerPixel 1 and BitsPerSample 1). Throws pagimo::Error "Cannot create file ..."
// when the file cannot be written or no private work folder could be had.
void writeEngineInput(platform::WorkFolder& workFolder, const formats::TIEBitmap& page,
                      formats::TIOParamsVals& params);

// The engine's output file `name` in the work folder, read through the descriptor the
// engine ran in (without blocking, never through a link), at most maxBytes. nullopt when
// it is missing, not a regular file, larger or unreadable, with *failure saying so as a
// clause for a message ("the engine's output.txt is not a regular file").
std::optional<std::vector<std::uint8_t>> readEngineOutput(const platform::WorkFolder& workFolder,
                                                          const char* name, std::uint64_t maxBytes,
                                                          std::string* failure);

// The lines of the work folder's "output.txt" (at most kMaxEngineTextBytes) as
// cleanEngineText leaves them, so the engine's page separator (a form feed) and CRs are
// gone, filtered by CleanupText when rejectionLevel is above 0. Throws pagimo::Error with
// readEngineOutput's clause when the file cannot be had.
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
    bool selection = false;  // a rectangle cut from a page: margins go around it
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
    bool wordBoxes = false;                    // the engine also writes kEngineWordsName
    // Whether the run reads "output.txt" into OcrResult::lines; a PDF needs only the word
    // boxes, which its caller reads.
    bool readText = true;
    bool singleThread = false;  // the engine keeps to one thread (engines run side by side)
    // Asked while the engine runs, from the running thread; true kills it (Stopped).
    std::function<bool()> stop = {};
};

struct OcrResult {
    EngineOutcome engine = EngineOutcome::CouldNotStart;
    int engineCode = 0;  // EngineRun::code
    // The text, when the engine ended Done and its text could be read. Whatever an engine
    // that did not end Done left behind is never read.
    std::optional<std::vector<std::string>> lines;
    std::string failure;                        // why there are no lines, as a clause for a message; else empty
    std::vector<std::string> missingLanguages;  // asked for without data: English instead
    // The engine read a copy of the page turned counter-clockwise by uprightTurns quarter
    // turns, then by `straightened` degrees about its middle (ocr/angle_rotation.h, the
    // size of a whole page kept); its word boxes lie on that copy.
    int uprightTurns = 0;
    std::optional<double> straightened;
    bool hasInk = false;  // the page held ink (pageHasInk), so no text is worth saying
};

// Makes a grey or colour page bilevel for the engine by the local threshold
// (ocr/local_threshold.h) at the resolution of params; a bilevel page is left as it is,
// and so is a page the threshold cannot take (the engine input's own conversion then
// makes it bilevel). A selection is cut after this, from the thresholded page, so that
// its pixels are judged against the paper around them.
void thresholdForEngine(formats::TIEBitmap& page, const formats::TIOParamsVals& params);

// The margins of the clean-up: painted over a whole page where its edge is dark
// (paintMarginsWhereDark), added around a selection (withMarginsAround).
void applyMargins(formats::TIEBitmap& page, bool selection);

// Turns the engine's copy of a page level by `degrees` (counter-clockwise) before its
// clean-up: a whole page keeps its size, a selection grows so that none of it is cut off.
// The corners turned in are white. A page that cannot be turned is left as it is.
void straightenForEngine(formats::TIEBitmap& page, double degrees, bool selection);

// The clean-up step at `cleanupLevel` on a page of its own at `dpi`, keeping no undo
// snapshot.
void cleanupCopy(formats::TIEBitmap& page, int cleanupLevel, int dpi = 300);

// The whole run on a copy of the page in workFolder: thresholdForEngine, the turn that
// makes it level when one is given, margins and clean-up when the level is above 0, the
// engine input, the orientation detection when asked for (and the input made again from
// the page turned upright when it is needed), the engine with the planned languages, and
// its text.
OcrResult runOcr(formats::TIEBitmap page, formats::TIOParamsVals params, const OcrSettings& settings,
                 platform::WorkFolder& workFolder);

}  // namespace pagimo::ocr
