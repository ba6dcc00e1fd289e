#include "app/cli/ocr_command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/core/bitmap_transform.h"
#include "app/cli/messages.h"
#include "app/cli/ocr_documents.h"
#include "app/cli/standard_streams.h"
#include "app/core/document_io.h"
#include "app/core/pdf_load.h"
#include "app/core/searchable_pdf.h"
#include "ocr/engine_location.h"
#include "ocr/ocr_run.h"
#include "ocr/page_ink.h"
#include "ocr/skew.h"
#include "platform/error.h"
#include "platform/stop_signals.h"
#include "platform/work_folders.h"

namespace pagimo::app::cli {

namespace {

struct OcrOptions {
    std::string input;
    int page = 1;
    int cleanupLevel = 1;
    int rejectionLevel = 1;
    std::optional<std::array<int, 4>> rect;  // x, y, width, height
    std::string pdf;                         // --pdf: every page into a searchable PDF
    std::string text;                        // --text: every page's text
    int jobs = 0;                            // engines side by side; 0: one per core
    bool rejectionGiven = false;
    std::vector<std::string> languages;   // empty: English
    bool deskew = false;                  // --deskew: a PDF stores its pages turned level too
    bool noDeskew = false;                // --no-deskew: the engine reads the pages as they lie
    bool rotatePages = false;             // --rotate-pages: pages found turned are read upright
    GreyPages grey = GreyPages::Bilevel;  // --keep-grey: a PDF stores grey pages as 8-bit grey
    std::vector<std::string> inputs;      // several with --output-dir
    std::string outputDir;                // --output-dir: one output per input there
    bool textFiles = false;               // --text-files: text, not PDFs, into the folder
    bool force = false;                   // --force: outputs up to date, pages with text too
};

// The whole of text as an integer from min to max, or nullopt.
std::optional<int> parseInt(std::string_view text, int min, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

int parseLevel(const std::string& option, const std::string& text, int highest) {
    const std::optional<int> level = parseInt(text, 0, highest);
    if (!level)
        throw UsageError(
            Tr("%1 needs a level from 0 to %2, not \"%3\"", {option, std::to_string(highest), text}));
    return *level;
}

std::array<int, 4> parseRect(const std::string& text) {
    std::array<int, 4> rect{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < rect.size(); ++i) {
        const std::size_t comma = i + 1 < rect.size() ? rest.find(',') : rest.size();
        const std::optional<int> value = comma == std::string_view::npos
                                             ? std::nullopt
                                             : parseInt(rest.substr(0, comma), i < 2 ? 0 : 1,
                                                        std::numeric_limits<int>::max());
        if (!value)
            throw UsageError(Tr("--rect needs X,Y,W,H (X and Y from 0, W and H from 1), not \"%1\"", {text}));
        rect[i] = *value;
        rest.remove_prefix(std::min(rest.size(), comma + 1));
    }
    return rect;
}

std::vector<std::string> parseLanguages(const std::string& text) {
    std::vector<std::string> codes = ocr::splitLanguages(text);
    if (codes.empty() || !std::all_of(codes.begin(), codes.end(), ocr::validLanguageCode))
        throw UsageError(Tr("--lang needs language codes joined by \"+\" (deu+eng), not \"%1\"", {text}));
    return codes;
}

void setPage(OcrOptions& o, const std::string& value) {
    const std::optional<int> page = parseInt(value, 1, std::numeric_limits<int>::max());
    if (!page) throw UsageError(Tr("--page needs a page number from 1, not \"%1\"", {value}));
    o.page = *page;
}

void setJobs(OcrOptions& o, const std::string& value) {
    const std::optional<int> jobs = parseInt(value, 1, 1024);
    if (!jobs) throw UsageError(Tr("--jobs needs a count from 1 to 1024, not \"%1\"", {value}));
    o.jobs = *jobs;
}

// The file or folder an option names: never empty.
void setName(std::string& target, const std::string& value, const char* option, const char* what) {
    if (value.empty()) throw UsageError(Tr(what, {option}));
    target = value;
}

// One row an option; the count follows the rows.
constexpr auto kOcrOptions = std::to_array<Option<OcrOptions>>({
    {{"--page", "N", N_("the page to recognise, from 1 (default 1)")}, setPage},
    {{"--cleanup", "0-4", N_("the image clean-up level (default 1)")},
     [](OcrOptions& o, const std::string& v) {
         o.cleanupLevel = parseLevel("--cleanup", v, ocr::kMaxCleanupLevel);
     }},
    {{"--rejection", "0-3", N_("the character rejection level (default 1)")},
     [](OcrOptions& o, const std::string& v) {
         o.rejectionLevel = parseLevel("--rejection", v, 3);
         o.rejectionGiven = true;
     }},
    {{"--rect", "X,Y,W,H", N_("recognise only this rectangle of the page, in pixels")},
     [](OcrOptions& o, const std::string& v) { o.rect = parseRect(v); }},
    {{"--pdf", "OUT", N_("recognise every page into a searchable PDF")},
     [](OcrOptions& o, const std::string& v) { setName(o.pdf, v, "--pdf", N_("%1 needs a file name")); }},
    {{"--text", "OUT", N_("recognise every page into a text file (\"-\": standard output)")},
     [](OcrOptions& o, const std::string& v) { setName(o.text, v, "--text", N_("%1 needs a file name")); }},
    {{"--jobs", "N", N_("engines side by side (default one per core)")}, setJobs},
    {{"--lang", "L+L", N_("the languages to recognise (default eng)")},
     [](OcrOptions& o, const std::string& v) { o.languages = parseLanguages(v); }},
    {{"--output-dir", "DIR", N_("one output for each input, into DIR")},
     [](OcrOptions& o, const std::string& v) {
         setName(o.outputDir, v, "--output-dir", N_("%1 needs a folder"));
     }},
    {{"--deskew", "", N_("a PDF stores its pages turned level")},
     [](OcrOptions& o, const std::string&) { o.deskew = true; }},
    {{"--no-deskew", "", N_("read the pages as they lie")},
     [](OcrOptions& o, const std::string&) { o.noDeskew = true; }},
    {{"--rotate-pages", "", N_("read pages lying on their side or upside down upright")},
     [](OcrOptions& o, const std::string&) { o.rotatePages = true; }},
    {{"--keep-grey", "", N_("a PDF stores grey pages as 8-bit grey")},
     [](OcrOptions& o, const std::string&) { o.grey = GreyPages::Keep; }},
    {{"--text-files", "", N_("with --output-dir: text files, not PDFs")},
     [](OcrOptions& o, const std::string&) { o.textFiles = true; }},
    {{"--force", "", N_("also outputs that are up to date, pages that show text")},
     [](OcrOptions& o, const std::string&) { o.force = true; }},
});

OcrOptions parseOcr(const std::vector<std::string>& args) {
    OcrOptions o;
    const std::vector<std::string> files = ParseOptions(kOcrOptions, args, o);
    if (files.empty() || (files.size() > 1 && o.outputDir.empty()))
        throw UsageError(Tr("ocr takes one input file, or several with --output-dir"));
    if (!o.outputDir.empty() && (!o.pdf.empty() || !o.text.empty()))
        throw UsageError(Tr("--output-dir names the outputs itself: no --pdf or --text"));
    if (o.textFiles && o.outputDir.empty()) throw UsageError(Tr("--text-files goes with --output-dir"));
    if (!o.outputDir.empty() && std::find(files.begin(), files.end(), "-") != files.end())
        throw UsageError(Tr("--output-dir takes files, not standard input (\"-\")"));
    o.input = files[0];
    o.inputs = files;
    const bool whole = !o.pdf.empty() || !o.text.empty() || !o.outputDir.empty();
    if (!o.pdf.empty() && !o.text.empty()) throw UsageError(Tr("--pdf and --text go one at a time"));
    if (whole && (o.page != 1 || o.rect))
        throw UsageError(Tr("--pdf and --text recognise every page: no --page or --rect"));
    // The words are kept as the engine read them, so that they match their boxes.
    if (whole && o.rejectionGiven) throw UsageError(Tr("--rejection does not go with --pdf or --text"));
    if (!whole && o.jobs != 0) throw UsageError(Tr("--jobs goes with --pdf or --text"));
    if (o.deskew && o.noDeskew) throw UsageError(Tr("--deskew and --no-deskew go one at a time"));
    return o;
}

// The folder of the running program, with a trailing "/".
std::string programFolder() {
    std::error_code error;
    // The link leads to the program file itself, so the engine folder is found whatever the
    // current directory is. If it cannot be read, the current directory is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : self.parent_path().string() + "/";
}

// How long each engine may run: 100 seconds, or for tests the milliseconds that
// PAGIMO_TEST_ENGINE_WAIT_MS gives (1 to 100000).
std::chrono::milliseconds engineWait() {
    const char* value = std::getenv("PAGIMO_TEST_ENGINE_WAIT_MS");
    const std::optional<int> wait = value ? parseInt(value, 1, static_cast<int>(ocr::kEngineWait.count()))
                                          : std::nullopt;
    return wait ? std::chrono::milliseconds(*wait) : ocr::kEngineWait;
}

// Where this run's work folders go. Folders that earlier runs left behind (killed with
// SIGKILL, say) are removed first.
platform::WorkFolderPlaces runFolderPlaces() {
    const platform::WorkFolderPlaces places = platform::workFolderPlaces(
        std::getenv("TEMP"), std::getenv("TMPDIR"), std::getenv("XDG_RUNTIME_DIR"));
    platform::removeStaleRunFolders(places, ::geteuid());
    return places;
}

// A private work folder for this run only, removed when the run ends however it ends.
platform::WorkFolder oneRunFolder(const platform::WorkFolderPlaces& places) {
    platform::WorkFolder folder = platform::WorkFolder::forOneRun(places, ::geteuid());
    if (!folder.valid()) throw Error(Tr("OCR Error: no private work folder for the OCR engine could be made"));
    return folder;
}

// A run a signal stopped: its engines were killed and its work folders are removed by
// the time this is called. Nothing was written.
int StoppedBySignal(const platform::StopSignals& signals) {
    std::cerr << "pagimo-cli: "
              << Tr("stopped by %1; nothing was written", {signals.Signal() == SIGINT ? "SIGINT" : "SIGTERM"})
              << '\n';
    return 128 + signals.Signal();
}

// Every page of the document into a searchable PDF or a text file; reports how many pages
// got text, and names each page that got none with its reason on standard error.
int RunWholeDocument(const OcrOptions& o, std::ostream& out, const platform::StopSignals& signals) {
    RecogniseOptions options;
    options.cleanupLevel = o.cleanupLevel;
    options.engineFolder = programFolder() + "ocr";
    options.jobs = o.jobs;
    options.languages = o.languages;
    options.languageFolders = ocr::languageFolders(options.engineFolder);
    options.straighten = !o.noDeskew;
    options.keepStraightened = o.deskew;
    options.detectOrientation = o.rotatePages;
    options.grey = o.grey;
    options.engineWait = engineWait();
    options.progress = [&signals](int, int) { return !signals.Requested(); };
    const std::vector<std::string> missing =
        ocr::planLanguages(options.languages, options.languageFolders, ::geteuid()).missing;
    if (!missing.empty()) std::cerr << "pagimo-cli: " << ocr::missingLanguagesText(missing) << '\n';
    // A PDF keeps its pages; the words go over the pages that have none.
    if (!o.pdf.empty() && IsPdfName(o.input)) {
        if (o.deskew)
            std::cerr << "pagimo-cli: " << Tr("--deskew is passed over: a PDF's pages are kept as they are")
                      << '\n';
        const PdfRecognitionSummary kept = SaveSearchablePdfKeepingPages(o.input, o.pdf, options, o.force);
        if (kept.recognised.cancelled) return StoppedBySignal(signals);
        for (const std::string& line : FailureLines(kept.recognised))
            std::cerr << "pagimo-cli: " << line << '\n';
        const BrokenPipeIgnored noSignal;
        PrintKeptPagesSummary(kept, out);
        out.flush();
        return kept.recognised.engineFailed() ? kIncomplete : 0;
    }
    DocumentPages document(o.input);
    if (document.PageCount() == 0) throw Error(cannotOpenText(o.input, "No reader for this kind of file."));
    // "--text -": the text is written privately, then to standard output once it is whole.
    const bool textOut = o.pdf.empty() && o.text == "-";
    std::optional<ScratchFolder> scratch;
    if (textOut) scratch.emplace();
    const std::string textPath = textOut ? scratch->path("text.txt") : o.text;
    const RecognitionSummary summary = o.pdf.empty() ? SaveRecognisedText(document, textPath, options)
                                                     : SaveSearchablePdf(document, o.pdf, options);
    if (summary.cancelled) return StoppedBySignal(signals);
    for (const std::string& line : FailureLines(summary)) std::cerr << "pagimo-cli: " << line << '\n';
    const BrokenPipeIgnored noSignal;  // the engines are done
    if (textOut) CopyFileTo(textPath, out);
    const std::string recognised = Tr("%1 of %2 pages recognised",
                                      {std::to_string(summary.pagesWithText), std::to_string(summary.pages)});
    if (textOut) std::cerr << "pagimo-cli: " << recognised << '\n';
    else out << recognised << '\n';
    out.flush();
    return summary.engineFailed() ? kIncomplete : 0;
}

// The ocr command on its options, IN being a file.
int RunOcrOn(const OcrOptions& o, std::ostream& out) {
    const platform::StopSignals signals;
    const platform::WorkFolderPlaces places = runFolderPlaces();
    if (!o.outputDir.empty()) {
        return RunBatch({o.inputs, o.outputDir, o.textFiles, o.force}, out, std::cerr,
                        [&](const std::string& input, const std::string& output) {
                            OcrOptions each = o;
                            each.input = input;
                            (o.textFiles ? each.text : each.pdf) = output;
                            return RunWholeDocument(each, out, signals);
                        });
    }
    if (!o.pdf.empty() || !o.text.empty()) return RunWholeDocument(o, out, signals);
    formats::TIEBitmap page;
    formats::TIOParamsVals params;
    params.ImageIndex = o.page - 1;
    if (!LoadImageFile(o.input, page, params))
        throw Error(cannotOpenText(o.input, "No reader for this kind of file."));
    // Thresholded whole, so that a rectangle is judged against the paper around it.
    ocr::thresholdForEngine(page, params);
    ocr::OcrSettings settings;
    // Measured on the whole page, which has more lines to go by than a rectangle of it.
    if (!o.noDeskew) settings.straighten = ocr::straighteningAngle(page);
    settings.straightenUpright = !o.noDeskew;
    settings.detectOrientation = o.rotatePages;
    if (o.rect) {
        const auto [x, y, width, height] = *o.rect;
        if (x >= page.Width() || y >= page.Height())
            throw Error(
                cannotOpenText(o.input, Tr("The rectangle lies outside page %1.", {std::to_string(o.page)})));
        // Clipped here, so that x + width cannot overflow.
        page = CropBitmap(page, x, y, std::min(width, page.Width() - x), std::min(height, page.Height() - y));
    }
    settings.cleanupLevel = o.cleanupLevel;
    settings.rejectionLevel = o.rejectionLevel;
    settings.selection = o.rect.has_value();
    settings.engineFolder = programFolder() + "ocr";
    settings.languages = o.languages;
    settings.languageFolders = ocr::languageFolders(settings.engineFolder);
    settings.stop = [&signals] { return signals.Requested(); };
    settings.engineWait = engineWait();
    ocr::OcrResult result;
    {
        platform::WorkFolder folder = oneRunFolder(places);
        result = ocr::runOcr(std::move(page), params, settings, folder);
    }
    if (!result.missingLanguages.empty())
        std::cerr << "pagimo-cli: " << ocr::missingLanguagesText(result.missingLanguages) << '\n';
    if (result.engine == ocr::EngineOutcome::Stopped || signals.Requested()) return StoppedBySignal(signals);
    if (result.engine == ocr::EngineOutcome::CouldNotStart)
        throw Error(Tr("OCR Error: the OCR engine could not be started (%1: %2)",
                       {ocr::findEngine(settings.engineFolder).program, std::strerror(result.engineCode)}));
    if (!result.lines) throw Error(Tr("OCR Process Error: %1", {result.failure}));
    if (result.hasInk && !ocr::hasText(*result.lines))
        std::cerr << "pagimo-cli: " << Tr(ocr::kNoTextNotice) << '\n';
    const BrokenPipeIgnored noSignal;  // the engine is done
    for (const std::string& line : *result.lines) out << line << '\n';
    out.flush();
    return 0;
}

}  // namespace

std::vector<const OptionRow*> OcrOptionRows() { return Rows(kOcrOptions); }

int RunOcr(const std::vector<std::string>& args, std::ostream& out) {
    OcrOptions o = parseOcr(args);
    if (!o.outputDir.empty()) return RunOcrOn(o, out);
    return WithInputFile(o.input, [&](const std::string& path) {
        o.input = path;
        return RunOcrOn(o, out);
    });
}

}  // namespace pagimo::app::cli
