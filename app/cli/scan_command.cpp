/*
 * Turns the scan command's arguments into options, runs one acquisition from a scanner source and
 * reports how the batch ended as an exit status. RunScan parses, opens the output, makes sure a
 * source exists, configures the session and hands control to AcquirePages, whose callbacks filter
 * pages, restart the one-minute deadline and stop the batch. BatchWatch is the state shared by the
 * acquisition's loop, the page callback and finish. A batch with no page throws Error unless a
 * signal stopped it; one that has pages is written even when it ended early.
 */
#include "app/cli/scan_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include "app/cli/messages.h"
#include "app/core/scan_file.h"
#include "app/core/scan_store.h"
#include "platform/error.h"
#include "platform/stop_signals.h"
#include "scan/dsm_loader.h"
#include "scan/page_checks.h"
#include "scan/twain_acquire.h"
#include "scan/twain_io.h"
#include "scan/twain_session.h"

namespace pagimo::app::cli {

namespace {

// Filled through the rows of kScanOptions; a field whose option is not given keeps the default
// here. parseScan sets output last, and it stays empty with --list.
struct ScanOptions {
    std::string output;
    bool list = false;
    std::optional<std::string> source;
    int resolution = 200;
    int pixelType = 0;                     // bw 0, grey 1, colour 2
    std::optional<scan::TwainFrame> area;  // inches
    int pages = 0;                         // the batch stops after this many pages; 0: when the source ends it
    bool feeder = false;
    bool showUI = false;
    bool inverse = false;
    GreyPages grey = GreyPages::Bilevel;
    scan::TransferMode transfer = scan::TransferMode::Native;
};

// The number must fill the whole text: "300dpi" yields 300 but leaves end at the "d", so it is
// refused. A number too large for int sets ec and fails the same way.
int parseResolution(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > 9600)
        throw UsageError(Tr("--resolution needs dots per inch from 1 to 9600, not \"%1\"", {text}));
    return value;
}

// Takes the whole text, as parseResolution does. 0 is refused because ScanOptions::pages uses it
// for "no limit".
int parsePages(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1)
        throw UsageError(Tr("--pages needs a count of at least 1, not \"%1\"", {text}));
    return value;
}

// "LEFT,TOP,RIGHT,BOTTOM" in millimetres from the scan surface's corner, as inches.
scan::TwainFrame parseArea(const std::string& text) {
    double mm[4];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto r = std::from_chars(at, end, mm[i]);
        // The first three numbers need a comma after them and the fourth the end of the text.
        // Testing for the end first keeps *r.ptr within the text: "0,0,210" fails at the third
        // number, where nothing follows.
        const bool separatorOk = i == 3 ? r.ptr == end : (r.ptr != end && *r.ptr == ',');
        if (r.ec != std::errc{} || !separatorOk || mm[i] < 0 || mm[i] > 10000)
            throw UsageError(Tr("--area needs LEFT,TOP,RIGHT,BOTTOM in millimetres, not \"%1\"", {text}));
        // Steps over the comma; after the fourth number the value is not used again.
        at = r.ptr + 1;
    }
    if (mm[2] <= mm[0] || mm[3] <= mm[1])
        throw UsageError(Tr("--area needs RIGHT above LEFT and BOTTOM above TOP, not \"%1\"", {text}));
    // 25.4 mm make an inch, so "0,0,210,297" gives a right edge of about 8.27 and a bottom edge of
    // about 11.69.
    return {mm[0] / 25.4, mm[1] / 25.4, mm[2] / 25.4, mm[3] / 25.4};
}

// The words are matched exactly, so "Native" is refused. configure turns the result into the
// session's two transfer flags.
scan::TransferMode parseTransfer(const std::string& text) {
    if (text == "native") return scan::TransferMode::Native;
    if (text == "memory") return scan::TransferMode::Memory;
    if (text == "file") return scan::TransferMode::File;
    throw UsageError(Tr("--transfer is native, memory or file, not \"%1\"", {text}));
}

int parseMode(const std::string& mode) {
    // Unknown words are refused first, so that the last branch below, 2, can only mean "colour".
    if (mode != "bw" && mode != "grey" && mode != "colour")
        throw UsageError(Tr("--mode is bw, grey or colour, not \"%1\"", {mode}));
    return mode == "bw" ? 0 : mode == "grey" ? 1 : 2;
}

// One row an option; the count follows the rows.
// The scanner layer's fixed reasons for a batch's end (scan/batch_end.cpp), marked so that
// the message catalogue carries them; Tr finds a reason whole.
[[maybe_unused]] constexpr const char* kScannerReasons[] = {
    N_("the document feeder is jammed"),
    N_("the document feeder took two sheets at once"),
    N_("the feeder is empty"),
    N_("the scanner reported an input/output error"),
    N_("the scanner ran out of memory"),
    N_("the scanner reported an error and stopped"),
    N_("the scanner is not connected or not switched on"),
    N_("the scanner refused access"),
    N_("the scanner could not write the page's file"),
    N_("the scanner was not ready for the page"),
};

// Each row joins an option's help texts to the function that stores its value, and ScanOptionRows
// hands out the same rows, so an option added here is both parsed and listed. The parse helpers
// throw UsageError from inside these functions, which ends the command before a scanner is
// touched.
constexpr auto kScanOptions = std::to_array<Option<ScanOptions>>({
    {{"--list", "", N_("print the scanner sources, one name a line")},
     [](ScanOptions& o, const std::string&) { o.list = true; }},
    {{"--source", "NAME", N_("the source to scan from (default the first)")},
     [](ScanOptions& o, const std::string& v) { o.source = v; }},
    {{"--resolution", "DPI", N_("dots per inch (default 200)")},
     [](ScanOptions& o, const std::string& v) { o.resolution = parseResolution(v); }},
    {{"--mode", "bw|grey|colour", N_("the pixel type (default bw)")},
     [](ScanOptions& o, const std::string& v) { o.pixelType = parseMode(v); }},
    {{"--area", "L,T,R,B", N_("the scan area in millimetres (default the source's)")},
     [](ScanOptions& o, const std::string& v) { o.area = parseArea(v); }},
    {{"--feeder", "", N_("scan from the document feeder until it is empty")},
     [](ScanOptions& o, const std::string&) { o.feeder = true; }},
    {{"--pages", "N", N_("stop the batch after N pages")},
     [](ScanOptions& o, const std::string& v) { o.pages = parsePages(v); }},
    {{"--show-ui", "", N_("let the source show its own dialog")},
     [](ScanOptions& o, const std::string&) { o.showUI = true; }},
    {{"--transfer", "native|memory|file", N_("how the pages come over (default native)")},
     [](ScanOptions& o, const std::string& v) { o.transfer = parseTransfer(v); }},
    {{"--inverse", "", N_("invert bilevel pages")},
     [](ScanOptions& o, const std::string&) { o.inverse = true; }},
    {{"--keep-grey", "", N_("grey pages stay 8-bit grey")},
     [](ScanOptions& o, const std::string&) { o.grey = GreyPages::Keep; }},
});

ScanOptions parseScan(const std::vector<std::string>& args) {
    ScanOptions o;
    const std::vector<std::string> files = ParseOptions(kScanOptions, args, o);
    // Checked before the file count, since --list is the one form that needs no output file; a
    // file given with it is refused rather than ignored.
    if (o.list) {
        if (!files.empty()) throw UsageError(Tr("scan --list takes no file"));
        return o;
    }
    if (files.size() != 1) throw UsageError(Tr("scan takes one output file"));
    o.output = files[0];
    return o;
}

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size test must come first: for a text shorter than suffix the subtraction would wrap
    // around. Case counts, so "page.PDF" does not end with ".pdf".
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Index of the source: the name itself or its device name (the identity's Version.Info,
// as scanimage -L shows it), else the first name it begins.
int findSource(scan::TwainPageIO& io, const std::string& name) {
    const int count = io.SourceCount();
    const auto& identities = io.TWainParams().SourceNames;
    for (int i = 0; i < count; ++i) {
        // The identities may be fewer than the sources counted, so the index is checked before the
        // device name is read.
        const bool device = static_cast<std::size_t>(i) < identities.size() &&
                            std::string_view(identities[static_cast<std::size_t>(i)].Version.Info) == name;
        if (io.SourceNames(i) == name || device) return i;
    }
    // Tried only after no source matched in full, so that a source named exactly "Scan" wins over
    // a "Scanner" listed before it.
    const int byPrefix = scan::SourceIndexStartingWith(io.TWainParams(), name);
    if (byPrefix >= 0) return byPrefix;
    throw Error(Tr("No scanner source is named \"%1\".", {name}));
}

// The area within the scan surface (inches) when the source reports its size: wholly
// outside is an error, partly outside is clipped with a warning.
scan::TwainFrame fitArea(scan::TwainFrame area, double width, double height) {
    // Without a usable size there is nothing to clip against, so the area goes on as it was given.
    if (width <= 0 || height <= 0) return area;
    // Rounds to the nearest millimetre for the messages only: 8.5 inches are 215.9 mm and show as
    // 216.
    const auto mm = [](double inches) { return std::to_string(static_cast<int>(inches * 25.4 + 0.5)); };
    const std::string surface = mm(width) + " x " + mm(height) + " mm";
    // An area that starts right on the far edge has nothing inside, hence >= and not >. This also
    // ensures that the clipping below leaves right above left and bottom above top.
    if (area.left >= width || area.top >= height)
        throw Error(Tr("The scan area lies wholly outside the scan surface of %1.", {surface}));
    if (area.right > width || area.bottom > height) {
        std::cerr << "pagimo-cli: "
                  << Tr("warning: the scan area is clipped to the scan surface of %1", {surface}) << '\n';
        area.right = std::min(area.right, width);
        area.bottom = std::min(area.bottom, height);
    }
    return area;
}

// Why a batch may end before the source ends it: a stop signal (the batch stops once the
// page in flight has arrived, see RunScan), or (without the source's own dialog, where
// the user may take their time) a source that sends no page for a minute, so a script
// never waits for ever.
class BatchWatch {
public:
    // The deadline runs from construction, so the time spent on configuring the source counts
    // towards the first minute. signals is kept by reference and must outlive the watch.
    BatchWatch(const platform::StopSignals& signals, bool patient) : m_signals(signals), m_patient(patient) {
        PageArrived();
    }
    // For each pass of the acquisition's loop: false ends the batch.
    bool Pass() {
        // The short sleep keeps the loop from taking a whole processor while it waits for the
        // scanner.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Once set, m_gaveUp stays set, so finish can still tell why the batch ended even if a
        // page arrives later. The steady clock keeps a change of the system time from moving the
        // deadline.
        m_gaveUp = m_gaveUp || (!m_patient && std::chrono::steady_clock::now() >= m_deadline);
        return !m_gaveUp;
    }
    void PageArrived() { m_deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1); }
    // Pass does not look at this, so a signal alone does not end the loop in the middle of a page;
    // RunScan's page callback acts on it. If no page follows, the deadline still ends a batch that
    // is not patient.
    bool Signalled() const { return m_signals.Requested(); }
    bool GaveUp() const { return m_gaveUp; }

private:
    const platform::StopSignals& m_signals;
    bool m_patient;
    bool m_gaveUp = false;
    std::chrono::steady_clock::time_point m_deadline;
};

// The source is chosen before Capabilities is called, and the pixel type, area and resolution are
// set after it. ProcessEvents keeps a reference to watch, so watch must last for as long as the
// acquisition may call it.
void configure(scan::TwainPageIO& io, const ScanOptions& o, BatchWatch& watch) {
    scan::TIETWainParams& p = io.TWainParams();
    p.Host.ProcessEvents = [&watch] { return watch.Pass(); };
    if (o.source) p.CurrentSourceIndex = findSource(io, *o.source);
    io.Capabilities();
    p.PixelType.SetCurrent(o.pixelType);
    if (o.area) {
        p.AcquireFrameEnabled = true;
        p.AcquireFrame = fitArea(*o.area, p.PhysicalWidth, p.PhysicalHeight);
    }
    p.XResolution.SetCurrent(o.resolution);
    p.YResolution.SetCurrent(o.resolution);
    p.ShowSourceUI = o.showUI;
    // Native transfer has no flag of its own: it is what remains when both of these are false.
    p.UseMemoryXfer = o.transfer == scan::TransferMode::Memory;
    p.UseFileXfer = o.transfer == scan::TransferMode::File;
    p.FeederEnabled = o.feeder;
    p.AutoFeed = o.feeder;
}

// With no source listed, fails when the manager itself could not be loaded (a broken
// installation): the list is not empty then, it is unknown.
void requireManager(scan::TwainPageIO& io) {
    // A listed source proves that the manager was loaded, so the trial load below is needed only
    // for an empty list.
    if (io.SourceCount() > 0) return;
    scan::LoadedManager manager;
    std::string why;
    // Loads the manager once more just to learn the reason for a failure. When it loads, the list
    // really is empty and the function returns quietly: --list then prints nothing, and a scan
    // fails with its own message.
    if (!scan::LoadManagerLibrary(scan::ManagerFolder(""), manager, why))
        throw Error(Tr("The scanner source manager could not be loaded: %1", {why}));
    scan::UnloadManagerLibrary(manager.library, manager.fd);
}

std::string pagesText(int pages) {
    return TrPlural("%1 page", "%1 pages", static_cast<unsigned long>(pages), {std::to_string(pages)});
}

// The pages scanned, written; the exit status for how the batch ended.
int finish(ScanFile& file, const scan::AcquireResult& result, const BatchWatch& watch,
           const std::string& output) {
    const int pages = file.PageCount();
    const std::string gaveUp = Tr("the scanner sent no page for a minute");
    // Being stopped by a signal before the first page is not an error, so this comes before the
    // throw below and returns a status.
    if (pages == 0 && watch.Signalled()) {
        std::cerr << "pagimo-cli: " << Tr("stopped after 0 pages; no file written") << '\n';
        return kIncomplete;
    }
    if (pages == 0) {
        // A fault the source gave a reason for comes first, then the minute without a page; with
        // neither, the message ends after its first sentence.
        const std::string why = result.failed() && !result.reason.empty()
                                    ? Tr("Page %1: %2.", {std::to_string(result.failedPage), Tr(result.reason)})
                                : watch.GaveUp() ? Tr("It stopped: %1.", {gaveUp})
                                                 : "";
        throw Error(why.empty() ? Tr("No page was scanned.") : Tr("No page was scanned. %1", {why}));
    }
    // Comes before the messages, so none of them speaks of a written file before the output is
    // finished.
    file.Finish();
    const std::string written = Tr("%1 written to %2", {pagesText(pages), output});
    // When several causes hold, a fault outranks a signal and a signal outranks the timeout. A jam
    // at page 4 after three good pages prints "page 4: the document feeder is jammed; 3 pages
    // written to ..." and returns kIncomplete; with none of the three the status is 0.
    if (result.failed()) {
        std::cerr << "pagimo-cli: "
                  << Tr("page %1: %2; %3", {std::to_string(result.failedPage), Tr(result.reason), written})
                  << '\n';
    } else if (watch.Signalled()) {
        std::cerr << "pagimo-cli: " << Tr("stopped after %1; written to %2", {pagesText(pages), output})
                  << '\n';
    } else if (watch.GaveUp()) {
        std::cerr << "pagimo-cli: " << gaveUp << "; " << written << '\n';
    } else {
        return 0;
    }
    return kIncomplete;
}

}  // namespace

std::vector<const OptionRow*> ScanOptionRows() { return Rows(kScanOptions); }

int RunScan(const std::vector<std::string>& args, std::ostream& out) {
    const ScanOptions o = parseScan(args);
    if (o.list) {
        // Listing stores no pages, so the session gets no file to put them in.
        scan::TwainPageIO io(nullptr);
        requireManager(io);
        for (int i = 0; i < io.SourceCount(); ++i) out << io.SourceNames(i) << '\n';
        return 0;
    }
    // The name is checked before anything is opened, so a wrong extension costs no scan.
    const bool pdf = endsWith(o.output, ".pdf");
    if (!pdf && !endsWith(o.output, ".tif") && !endsWith(o.output, ".tiff"))
        throw UsageError(Tr("the output file must end in .tif, .tiff or .pdf: %1", {o.output}));
    // Declared before io, which holds a plain pointer to it, so that it is destroyed after io. The
    // store's folder is asked for only when the output is a PDF.
    const std::unique_ptr<ScanFile> file = ScanFile::Open(o.output, pdf ? ScanStoreRoot() : std::string(),
                                                          o.grey);
    scan::TwainPageIO io(file.get());
    requireManager(io);
    // requireManager returns normally when the manager loads but lists nothing, so the count is
    // tested again here.
    if (io.SourceCount() == 0) throw Error(Tr("No scanner was found."));
    const platform::StopSignals signals;
    // With the source's own dialog open the watch is patient and sets no time limit.
    BatchWatch watch(signals, o.showUI);
    configure(io, o, watch);
    const std::string sourceName = io.SourceNames(io.TWainParams().CurrentSourceIndex);
    const bool dropBlack = scan::IsWiaSourceName(sourceName);
    io.OnAcquireBitmap = [&](formats::TIEBitmap& page, bool& handled) {
        // The page is judged as delivered, before any inversion; otherwise a white page turned
        // black by --inverse would be taken for an empty one. A page marked handled is not
        // inverted.
        handled = dropBlack && scan::IsBlackPage(page);
        if (!handled && o.inverse) scan::InvertBilevelPage(page);
    };
    io.OnAfterAcquireBitmap = [&](int) {
        watch.PageArrived();
        // The limit is compared with the pages the file holds, not with the number of calls, so a
        // dropped page does not use up --pages. With --pages 3 the batch stops once the file has
        // three.
        if ((o.pages > 0 && file->PageCount() >= o.pages) || signals.Requested()) io.Stop();
    };
    io.AcquirePages();
    return finish(*file, io.LastResult(), watch, o.output);
}

}  // namespace pagimo::app::cli
