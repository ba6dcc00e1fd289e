#include "app/core/searchable_pdf.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "app/core/document_io.h"
#include "app/core/save_scan.h"
#include "formats/pdf_text_layer.h"
#include "formats/pdf_writer.h"
#include "ocr/angle_rotation.h"
#include "ocr/ocr_run.h"
#include "ocr/page_ink.h"
#include "ocr/skew.h"
#include "ocr/word_boxes.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

namespace {

// Pages are read ahead while fewer than this many pixel bytes are in flight.
constexpr std::size_t kAheadBytes = std::size_t{96} << 20;
constexpr std::chrono::milliseconds kPollInterval{100};
// What a page becomes: its engine text, and for a PDF its encoded image and text layer.
struct RecognisedPage {
    std::optional<std::vector<std::string>> text;
    bool hasWords = false;
    std::string failure;  // why the engine gave no text; empty when it gave some or found none
    formats::Status status = formats::Status::Ok;
    formats::PdfPageImage image;
    formats::TIOParamsVals params;
    std::vector<std::uint8_t> textLayer;
    int rotate = 0;       // the PDF page's rotation, degrees clockwise
    bool noText = false;  // the page has ink, the engine ran and found no text
};

// What the engine made of a page besides its text.
struct EngineReading {
    formats::TextFrame frame;  // the copy of the page its word boxes lie on
    bool inkRead = false;      // the page has ink and the engine ran to its end on it
};

// Private work folders, one per engine, lent to one page at a time.
class FolderPool {
public:
    explicit FolderPool(int count) {
        const platform::WorkFolderPlaces places = platform::workFolderPlaces(
            std::getenv("TEMP"), std::getenv("TMPDIR"), std::getenv("XDG_RUNTIME_DIR"));
        for (int i = 0; i < count; ++i) {
            m_folders.push_back(platform::WorkFolder::forOneRun(places, ::geteuid()));
            if (!m_folders.back().valid())
                throw Error("OCR Error: no private work folder for the OCR engine could be made");
        }
        // m_free holds pointers into m_folders, which is not changed after this, so they stay
        // valid for the pool's life.
        for (auto& folder : m_folders) m_free.push_back(&folder);
    }
    // A folder lent until the lease ends, however the page's work ends.
    class Lease {
    public:
        explicit Lease(FolderPool& pool) : m_pool(pool), m_folder(pool.take()) {}
        ~Lease() { m_pool.give(m_folder); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        platform::WorkFolder& folder() { return m_folder; }

    private:
        FolderPool& m_pool;
        platform::WorkFolder& m_folder;
    };

private:
    // More pages may be started than there are folders, so a worker can block here until another
    // page's lease ends. This is what limits how many engines run at once.
    platform::WorkFolder& take() {
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [this] { return !m_free.empty(); });
        platform::WorkFolder* folder = m_free.back();
        m_free.pop_back();
        return *folder;
    }
    void give(platform::WorkFolder& folder) {
        {
            const std::lock_guard lock(m_mutex);
            m_free.push_back(&folder);
        }
        // One returned folder can serve one waiter. The lock is already released, so the woken
        // thread does not stall on it.
        m_available.notify_one();
    }

    std::deque<platform::WorkFolder> m_folders;
    std::vector<platform::WorkFolder*> m_free;
    std::mutex m_mutex;
    std::condition_variable m_available;
};

// The engine's text (text file) or word boxes (PDF) for the page, run in a folder of the
// pool; a failure's reason in out.failure. Only the file the mode uses is read.
EngineReading Recognise(const Page& page, const RecogniseOptions& options, bool wordBoxes, FolderPool& folders,
                        const std::atomic<bool>& cancelled, RecognisedPage& out,
                        std::optional<std::vector<formats::TextLine>>& lines) {
    EngineReading reading;
    ocr::OcrSettings settings;
    if (options.straighten) settings.straighten = ocr::straighteningAngle(page.bitmap);
    settings.straightenUpright = options.straighten;
    settings.detectOrientation = options.detectOrientation;
    settings.cleanupLevel = options.cleanupLevel;
    settings.rejectionLevel = 0;
    settings.engineFolder = options.engineFolder;
    settings.languages = options.languages;
    settings.languageFolders = options.languageFolders;
    settings.wordBoxes = wordBoxes;
    settings.readText = !wordBoxes;
    settings.engineWait = options.engineWait;
    settings.singleThread = true;
    settings.stop = [&cancelled] { return cancelled.load(); };
    FolderPool::Lease lease(folders);
    platform::WorkFolder& folder = lease.folder();
    try {
        const ocr::OcrResult result = ocr::runOcr(page.bitmap, page.params, settings, folder);
        reading.frame = {result.uprightTurns, result.straightened.value_or(0.0)};
        out.text = result.lines;
        out.failure = result.failure;
        if (result.engine != ocr::EngineOutcome::Done) return reading;
        reading.inkRead = result.hasInk;
        if (!wordBoxes) return reading;
        const std::optional<std::vector<std::uint8_t>> tsv = ocr::readEngineOutput(
            folder, ocr::kEngineWordsName, ocr::kMaxEngineWordsBytes, &out.failure);
        // The boxes lie on the engine's copy, which a quarter turn makes sideways.
        const bool sideways = result.uprightTurns % 2 == 1;
        if (tsv)
            lines = ocr::parseWordBoxes(*tsv, sideways ? page.bitmap.Height() : page.bitmap.Width(),
                                        sideways ? page.bitmap.Width() : page.bitmap.Height());
        if (tsv && !lines) out.failure = "the engine's word boxes are damaged";
    } catch (const Error& e) {
        // The engine input could not be written, or the language data not copied.
        out.failure = e.what();
    }
    return reading;
}

// With keepStraightened the page is stored as the engine read it, level, and its words
// then lie level over it; the quarter turns stay the PDF page's rotation.
void KeepStraightened(Page& page, formats::TextFrame& frame) {
    if (frame.degrees == 0) return;
    formats::TIEBitmap level = ocr::rotateByAngle(page.bitmap, frame.degrees);
    if (level.Empty()) return;
    page.bitmap = std::move(level);
    frame.degrees = 0;
}

RecognisedPage ProcessPage(Page page, const RecogniseOptions& options, bool pdf, FolderPool& folders,
                           const std::atomic<bool>& cancelled) {
    RecognisedPage out;
    if (cancelled) return out;
    std::optional<std::vector<formats::TextLine>> lines;
    EngineReading reading = Recognise(page, options, pdf, folders, cancelled, out, lines);
    if (!pdf) {
        out.hasWords = out.text && ocr::hasText(*out.text);
        out.noText = reading.inkRead && !out.hasWords;
        return out;
    }
    // A page turned is a new bitmap: it is coded again, never passed through as stored.
    if (options.keepStraightened) KeepStraightened(page, reading.frame);
    out.rotate = (4 - reading.frame.quarterTurns % 4) % 4 * 90;
    const int width = page.bitmap.Width();
    const int height = page.bitmap.Height();
    if (options.layersOnly) {
        if (lines)
            out.textLayer = formats::PdfTextLayerContent(*lines, width, height, width, height, reading.frame);
        out.params.Width = width;
        out.params.Height = height;
        out.hasWords = !out.textLayer.empty();
        out.noText = reading.inkRead && !out.hasWords;
        return out;
    }
    PreparePdfPage(page, options.grey);
    out.status = formats::EncodePdfPage(page.bitmap, page.params, out.image);
    out.params = page.params;
    if (lines) {
        out.textLayer = formats::PdfTextLayerContent(*lines, width, height, page.params.PDFPaperWidth,
                                                     page.params.PDFPaperHeight, reading.frame);
    }
    out.hasWords = !out.textLayer.empty();
    out.noText = reading.inkRead && !out.hasWords;
    return out;
}

struct Pending {
    std::future<RecognisedPage> result;
    std::size_t bytes = 0;
};

// Recognises the document's pages on worker threads and hands them to add in page order.
// Returns whether the run was cancelled; every started page has ended when it returns.
bool RecogniseInOrder(DocumentPages& document, const RecogniseOptions& options, bool pdf,
                      const std::function<void(int, RecognisedPage&)>& add) {
    const int count = document.PageCount();
    const int jobs = options.jobs > 0 ? options.jobs
                                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    FolderPool folders(std::min(jobs, std::max(count, 1)));
    std::atomic<bool> cancelled = false;
    std::deque<Pending> pending;
    std::size_t bytes = 0;
    int next = 0;
    const auto ask = [&](int i) {
        if (options.progress && !cancelled && !options.progress(i, count)) cancelled = true;
    };
    try {
        for (int i = 0; i < count && !cancelled; ++i) {
            // Up to two pages per engine, so the next page is ready when an engine ends.
            while (next < count &&
                   (pending.empty() || (pending.size() < 2 * std::size_t(jobs) && bytes < kAheadBytes))) {
                Page page = document.Read(next++);
                if (options.preparePage) options.preparePage(page);
                const std::size_t size = page.bitmap.Pixels().size();
                pending.push_back({std::async(std::launch::async, ProcessPage, std::move(page),
                                              std::cref(options), pdf, std::ref(folders), std::cref(cancelled)),
                                   size});
                bytes += size;
            }
            ask(i);
            while (!cancelled && pending.front().result.wait_for(kPollInterval) != std::future_status::ready)
                ask(i);
            if (cancelled) break;
            RecognisedPage page = pending.front().result.get();
            bytes -= pending.front().bytes;
            pending.pop_front();
            add(i, page);
        }
    } catch (...) {
        cancelled = true;
        for (Pending& p : pending) p.result.wait();
        throw;
    }
    for (Pending& p : pending) p.result.wait();
    return cancelled;
}

// Counts the page among those with text, or notes why it has none: a failure, or ink
// without text (a blank page is neither).
void Count(RecognitionSummary& summary, int index, const RecognisedPage& page) {
    if (page.hasWords) {
        ++summary.pagesWithText;
        return;
    }
    if (page.noText || !page.failure.empty()) summary.failures.push_back({index + 1, page.failure});
}

}  // namespace

bool RecognitionSummary::engineFailed() const {
    return std::any_of(failures.begin(), failures.end(),
                       [](const PageFailure& f) { return !f.reason.empty(); });
}

std::vector<int> RecognitionSummary::pagesWithoutText() const {
    std::vector<int> noText;
    for (const PageFailure& f : failures)
        if (f.reason.empty()) noText.push_back(f.page);
    return noText;
}

std::vector<std::string> FailureLines(const RecognitionSummary& summary) {
    std::vector<std::string> lines;
    const auto& failures = summary.failures;
    for (std::size_t i = 0; i < failures.size();) {
        // A run of consecutive pages that failed alike: "pages 3-7".
        std::size_t last = i;
        while (last + 1 < failures.size() && failures[last + 1].page == failures[last].page + 1 &&
               failures[last + 1].reason == failures[i].reason)
            ++last;
        const std::string first = std::to_string(failures[i].page);
        const std::string& reason = failures[i].reason;
        const std::string noText = last == i ? ocr::kNoTextNotice : "No text was recognised on these pages.";
        lines.push_back(
            (last == i ? "page " + first : "pages " + first + "-" + std::to_string(failures[last].page)) +
            ": " + (reason.empty() ? noText : reason));
        i = last + 1;
    }
    return lines;
}

RecognitionSummary SaveSearchablePdf(DocumentPages& document, const std::string& path,
                                     const RecogniseOptions& options) {
    platform::AtomicFile file(path);
    RecognitionSummary summary;
    summary.pages = document.PageCount();
    if (summary.pages > 0) {
        const int fonts = formats::PdfStreamWriter::FirstTrailingNumber(summary.pages);
        formats::PdfStreamWriter writer(file.stream(), summary.pages, formats::PdfTextLayerFontResource(fonts));
        formats::TIOParamsVals first;
        const auto add = [&](int i, RecognisedPage& page) {
            if (page.status != formats::Status::Ok)
                throw Error(cannotCreateText(path, "Page " + std::to_string(i + 1) + ": " +
                                                       std::string(formats::statusText(page.status)) + "."));
            if (i == 0) first = page.params;
            Count(summary, i, page);
            if (writer.AddPage(std::move(page.image), page.params.PDFPaperWidth, page.params.PDFPaperHeight,
                               page.textLayer, page.rotate) != formats::Status::Ok)
                throw Error(cannotCreateText(path, file.failureReason()));
        };
        summary.cancelled = RecogniseInOrder(document, options, true, add);
        if (summary.cancelled) return summary;
        SetPdfDocumentTexts(first, path);
        if (writer.Finish(first, formats::PdfLocalDateTime(std::chrono::system_clock::now()),
                          formats::PdfTextLayerFontObjects(fonts)) != formats::Status::Ok)
            throw Error(cannotCreateText(path, file.failureReason()));
    }
    file.commit();
    return summary;
}

RecognitionSummary RecogniseTextLayers(DocumentPages& document, const RecogniseOptions& options,
                                       const std::function<void(int, PageTextLayer&)>& add) {
    RecogniseOptions layers = options;
    layers.keepStraightened = false;
    layers.layersOnly = true;
    RecognitionSummary summary;
    summary.pages = document.PageCount();
    summary.cancelled = RecogniseInOrder(document, layers, true, [&](int i, RecognisedPage& page) {
        Count(summary, i, page);
        PageTextLayer layer{std::move(page.textLayer), page.params.Width, page.params.Height};
        add(i, layer);
    });
    return summary;
}

RecognitionSummary SaveRecognisedText(DocumentPages& document, const std::string& path,
                                      const RecogniseOptions& options) {
    platform::AtomicFile file(path);
    RecognitionSummary summary;
    summary.pages = document.PageCount();
    const auto add = [&](int i, RecognisedPage& page) {
        std::string text = i > 0 ? "\f" : "";
        for (const std::string& line : page.text.value_or(std::vector<std::string>{})) text += line + "\n";
        Count(summary, i, page);
        if (!file.stream().writeAll({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
            throw Error(cannotCreateText(path, file.failureReason()));
    };
    summary.cancelled = RecogniseInOrder(document, options, false, add);
    if (!summary.cancelled) file.commit();
    return summary;
}

}  // namespace pagimo::app
