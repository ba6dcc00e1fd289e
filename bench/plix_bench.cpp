// The page tools on a 200-page bilevel A4 document at 300 dpi (Group 4, 180 pages of
// rendered text with specks and scanner edges, 20 blank pages among them):
// - RemoveBlank_core: the blank-page loop on the page list; RemoveBlank_window: the
//   "Remove Blank Pages" command of the window offscreen, with its progress and events;
//   both report ms_per_page (the document is loaded again outside the timing).
// - Load_window: the window's first timer tick (every page into the strip, the visible
//   thumbnails drawn); Load_document: LoadDocument alone; Load_libtiff: libtiff reading
//   and decoding the same pages in one run; Thumbnail_A4: one thumbnail of a page.
// `plix_bench --memory DOCUMENT` instead loads DOCUMENT into the window, draws it and
// prints the peak and current resident memory in kB (an empty DOCUMENT gives the
// window's own share). bench/plix_report.py runs both and prints the table.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "app/widgets/image_display.h"
#include "tests/tools/scanned_document.h"
#include "tools/core/coverage.h"
#include "tools/core/document_reader.h"
#include "tools/core/page_operations.h"
#include "tools/ui/plix_window.h"

namespace {

using namespace pagimo;

constexpr int kPages = 200;
constexpr int kDistinctTexts = 12;
constexpr int kBlankEvery = 10;

std::string g_document;

// Writes the benchmark document once into the system's temporary folder.
std::string makeDocument() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("plix-bench-" + std::to_string(::getpid()) + ".tif"))
                                 .string();
    std::vector<formats::TIEBitmap> texts;
    for (int i = 0; i < kDistinctTexts; ++i) texts.push_back(tools::test::textPage(i));
    std::mt19937 rng(3);
    app::PageList pages;
    for (int i = 0; i < kPages; ++i) {
        formats::TIEBitmap page = i % kBlankEvery == kBlankEvery - 1
                                      ? tools::test::blankPage(i / kBlankEvery, rng)
                                      : tools::test::scannedTextPage(texts[static_cast<std::size_t>(i % kDistinctTexts)], i, rng);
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

plix::Prompts quietPrompts() {
    plix::Prompts prompts;
    prompts.confirm = [](QWidget*, const QString&, const QString&) { return true; };
    prompts.showMessage = [](QWidget*, const QString&) {};
    prompts.showError = [](QWidget*, const QString&) {};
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
        benchmark::DoNotOptimize(form->Mview()->ImageCount());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void Load_document(benchmark::State& state) {
    for (auto _ : state) {
        app::PageList pages;
        app::LoadDocument(pages, g_document);
        benchmark::DoNotOptimize(pages.ImageCount());
        state.PauseTiming();
        pages.ClearImages();
        state.ResumeTiming();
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
    std::unique_ptr<plix::PlixWindow> form = loadedWindow(document);
    QCoreApplication::processEvents();
    std::size_t pageBytes = 0;
    for (const tools::DocumentPage& page : form->Document().Pages())
        pageBytes += formats::RowLengthFor(page.Width(), page.PixelFormat()) * static_cast<std::size_t>(page.Height());
    std::printf("{\"pages\": %d, \"page_kb\": %zu, \"peak_kb\": %ld, \"resident_kb\": %ld}\n",
                form->Mview()->ImageCount(), pageBytes / 1024, statusKb("VmHWM:"), statusKb("VmRSS:"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return measureMemory(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--write-document") == 0) {
        std::printf("%s\n", makeDocument().c_str());
        return 0;
    }
    g_document = makeDocument();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(g_document);
    return 0;
}
