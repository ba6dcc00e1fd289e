// The page tools on a 200-page bilevel A4 document at 300 dpi (Group 4, 180 pages of
// rendered text with specks and scanner edges, 20 blank pages among them):
// - RemoveBlank_core: the blank-page removal on the document; RemoveBlank_window: the
//   "Remove Blank Pages" command of the window offscreen, with its progress and events;
//   both report ms_per_page (the document is loaded again outside the timing).
// - Load_window: the window's first timer tick (every page read, the visible thumbnails
//   drawn); Load_document: readDocument alone; Load_libtiff: libtiff reading and decoding
//   the same pages in one run; Thumbnail_A4: one thumbnail of a page.
// - Session_window: what a user does with a scanned batch: the first tick, "Review Blank
//   Pages..." with its blank pages removed, a drag of 10 pages to another place, and
//   "Exit and Apply Changes" writing the document back (a fresh copy each time).
// `plix_bench --memory DOCUMENT` instead runs that session on DOCUMENT (writing a copy)
// and prints the peak and current resident memory in kB with the bytes the decoded pages
// take (an empty DOCUMENT gives the window's own share); `--write-document` and
// `--write-colour-document jpeg|lzw` write the bilevel document or 40 colour A4 pages
// (scanned-looking: paper grain, text, a photograph) and print their paths.
// bench/plix_report.py runs them all and prints the table.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <QApplication>
#include <QDialog>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "app/widgets/image_display.h"
#include "bench/smoke.h"
#include "tests/support/scanned_document.h"
#include "tests/support/temp_folder.h"
#include "tools/core/coverage.h"
#include "tools/core/document_reader.h"
#include "tools/core/page_operations.h"
#include "tools/ui/blank_review_window.h"
#include "tools/ui/plix_window.h"

namespace {

using namespace pagimo;
namespace fs = std::filesystem;

const int kPages = bench::Scaled(200, 20);
const int kColourPages = bench::Scaled(40, 2);
const int kDistinctTexts = bench::Scaled(12, 2);
constexpr int kBlankEvery = 10;
const int kDragged = bench::Scaled(10, 3);

std::string g_document;

// A file in the run's private folder, removed at exit.
std::string benchPath(const std::string& name) {
    static const pagimo::test::TempFolder folder("plix-bench");
    return folder.file(name);
}

// Writes the bilevel benchmark document to path.
std::string makeDocument(const std::string& path) {
    std::vector<formats::TIEBitmap> texts;
    for (int i = 0; i < kDistinctTexts; ++i) texts.push_back(tools::test::textPage(i));
    std::mt19937 rng(3);
    app::PageList pages;
    for (int i = 0; i < kPages; ++i) {
        formats::TIEBitmap page = i % kBlankEvery == kBlankEvery - 1
                                      ? tools::test::blankPage(i / kBlankEvery, rng)
                                      : tools::test::scannedTextPage(
                                            texts[static_cast<std::size_t>(i % kDistinctTexts)], i, rng);
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.PhotometricInterpretation = 0;
        params.TIFFCompression = 4;
        pages.InsertImage(std::move(page), std::move(params));
    }
    app::SaveTiffDocument(pages, path);
    return path;
}

// A scanned colour page: off-white paper with grain, dark blue text from a rendered page,
// and a photograph (smooth colour fields with sensor noise) over a third of the page.
formats::TIEBitmap colourPage(const formats::TIEBitmap& text, int index, std::mt19937& rng) {
    std::normal_distribution<double> grain(0.0, 2.5);
    formats::TIEBitmap page;
    if (!page.Allocate(text.Width(), text.Height(), formats::TIEPixelFormat::ie24RGB)) std::abort();
    const double phase = index;
    const int photoTop = text.Height() / 2, photoBottom = photoTop + text.Height() / 3;
    for (int y = 0; y < page.Height(); ++y) {
        std::uint8_t* row = page.Row(y);
        for (int x = 0; x < page.Width(); ++x) {
            double bgr[3] = {232, 240, 244};
            if (y >= photoTop && y < photoBottom && x > 200 && x < page.Width() - 200) {
                const double u = x / 300.0, v = y / 300.0;
                bgr[0] = 128 + 70 * std::sin((u + v) * 0.7 + phase);
                bgr[1] = 128 + 80 * std::cos(v * 1.3);
                bgr[2] = 128 + 90 * std::sin(u + phase);
            } else if (!text.GetBit(x, y)) {
                bgr[0] = 90, bgr[1] = 40, bgr[2] = 30;
            }
            const double g = grain(rng);
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(bgr[c] + g, 0.0, 255.0));
        }
    }
    return page;
}

std::string makeColourDocument(bool jpeg, const std::string& path) {
    std::vector<formats::TIEBitmap> texts;
    for (int i = 0; i < 4; ++i) texts.push_back(tools::test::textPage(i));
    std::mt19937 rng(5);
    app::PageList pages;
    for (int i = 0; i < kColourPages; ++i) {
        formats::TIOParamsVals params;
        params.TIFFCompression = jpeg ? 7 : 5;
        params.TIFFJPEGQuality = 80;
        pages.InsertImage(colourPage(texts[static_cast<std::size_t>(i % 4)], i, rng), std::move(params));
    }
    app::SaveTiffDocument(pages, path);
    return path;
}

plix::Prompts quietPrompts() {
    plix::Prompts prompts;
    prompts.confirm = [](QWidget*, const QString&, const QString&) { return true; };
    prompts.choose = [](QWidget*, const QString&, const QString&, const QStringList&) { return 0; };
    prompts.showMessage = [](QWidget*, const QString&) {};
    prompts.showError = [](QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    prompts.chooseSaveFile = [](QWidget*, const QString&, bool&) { return QString(); };
    prompts.chooseOpenFiles = [](QWidget*) { return QStringList(); };
    prompts.terminate = [] {};
    return prompts;
}

// The window with the document loaded and drawn, as after start-up.
std::unique_ptr<plix::PlixWindow> loadedWindow(const std::string& document) {
    auto form = std::make_unique<plix::PlixWindow>(document, quietPrompts());
    form->show();
    form->Timer1Timer();
    form->repaint();
    form->Mview()->viewport()->repaint();
    return form;
}

// The session after loading: the blank pages reviewed and removed, ten pages dragged to
// near the end, the document written back.
void reviewDragAndApply(plix::PlixWindow& form) {
    form.ReviewBlankClick();
    if (plix::BlankReviewWindow* review = form.Review()) review->accept();
    QList<int> dragged(kDragged);
    std::iota(dragged.begin(), dragged.end(), 10);
    emit form.Mview()->ImagesMoved(dragged, form.Document().Count() - 5);
    form.BitBtn1Click();
}

void RemoveBlank_core(benchmark::State& state) {
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tools::PageDocument pages;
        pages.Reset(tools::readDocument(g_document).pages);
        state.ResumeTiming();
        removed = tools::removeBlankPages(pages, tools::kBlankThreshold);
        benchmark::DoNotOptimize(removed);
    }
    state.counters["removed"] = removed;
    state.counters["ms_per_page"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPages * 1e-3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RemoveBlank_window(benchmark::State& state) {
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<plix::PlixWindow> form = loadedWindow(g_document);
        state.ResumeTiming();
        form->Button8Click();
        state.PauseTiming();
        left = form->Document().Count();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["removed"] = kPages - left;
    state.counters["ms_per_page"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPages * 1e-3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Load_window(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<plix::PlixWindow> form = loadedWindow(g_document);
        benchmark::DoNotOptimize(form->Document().Count());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void Session_window(benchmark::State& state) {
    const std::string copy = benchPath("session.tif");
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(g_document, copy, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        std::unique_ptr<plix::PlixWindow> form = loadedWindow(copy);
        reviewDragAndApply(*form);
        state.PauseTiming();
        left = form->Document().Count();
        form.reset();
        state.ResumeTiming();
    }
    fs::remove(copy);
    state.counters["pages_written"] = left;
}

void Load_document(benchmark::State& state) {
    for (auto _ : state) {
        tools::DocumentRead read = tools::readDocument(g_document);
        benchmark::DoNotOptimize(read.pages.size());
    }
}

void Load_libtiff(benchmark::State& state) {
    TIFFSetWarningHandler(nullptr);
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(g_document.c_str(), "r");
        if (tiff == nullptr) {
            state.SkipWithError("libtiff cannot open the document");
            return;
        }
        std::vector<std::vector<std::uint8_t>> pages;
        do {
            std::vector<std::uint8_t> page(static_cast<std::size_t>(TIFFStripSize(tiff)) *
                                           TIFFNumberOfStrips(tiff));
            for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s)
                TIFFReadEncodedStrip(tiff, s, page.data() + s * static_cast<std::size_t>(TIFFStripSize(tiff)),
                                     static_cast<tmsize_t>(-1));
            pages.push_back(std::move(page));
        } while (TIFFReadDirectory(tiff) != 0);
        TIFFClose(tiff);
        benchmark::DoNotOptimize(pages.size());
        state.PauseTiming();
        pages.clear();
        state.ResumeTiming();
    }
}

// One thumbnail of a text page at the strip's size in the window as it opens.
void Thumbnail_A4(benchmark::State& state) {
    const formats::TIEBitmap page = tools::test::textPage(0);
    for (auto _ : state) benchmark::DoNotOptimize(app::thumbnailOf(page, 170, 199));
}

BENCHMARK(Thumbnail_A4)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveBlank_core)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RemoveBlank_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Load_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Session_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Load_document)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Load_libtiff)->Unit(benchmark::kMillisecond)->Iterations(5);

// "VmHWM:   1234 kB" style values of /proc/self/status.
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

int measureMemory(const std::string& document) {
    std::string copy;
    if (!document.empty()) {
        copy = benchPath("memory.tif");
        fs::copy_file(document, copy, fs::copy_options::overwrite_existing);
    }
    std::unique_ptr<plix::PlixWindow> form = loadedWindow(copy);
    std::size_t pageBytes = 0;
    for (const tools::DocumentPage& page : form->Document().Pages())
        pageBytes += formats::RowLengthFor(page.Width(), page.PixelFormat()) *
                     static_cast<std::size_t>(page.Height());
    const int pages = form->Document().Count();
    if (!copy.empty()) reviewDragAndApply(*form);
    QCoreApplication::processEvents();
    std::printf("{\"pages\": %d, \"page_kb\": %zu, \"peak_kb\": %ld, \"resident_kb\": %ld}\n", pages,
                pageBytes / 1024, statusKb("VmHWM:"), statusKb("VmRSS:"));
    if (!copy.empty()) fs::remove(copy);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return measureMemory(argv[2]);
    // The documents for bench/plix_report.py's memory runs, written where it says.
    if (argc == 3 && std::strcmp(argv[1], "--write-document") == 0) {
        std::printf("%s\n", makeDocument(argv[2]).c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write-colour-document") == 0) {
        std::printf("%s\n", makeColourDocument(std::strcmp(argv[2], "jpeg") == 0, argv[3]).c_str());
        return 0;
    }
    g_document = makeDocument(benchPath("bilevel.tif"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(g_document);
    return 0;
}
