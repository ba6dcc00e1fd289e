// One OCR run on an A4 page of printed text (page 1 of the sample document): the whole
// run, the engine alone, and everything but the engine, at a given clean-up level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "bench/smoke.h"
#include "ocr/ocr_run.h"
#include "platform/work_folders.h"

namespace {

using namespace pagimo;
namespace fs = std::filesystem;

// Cuts the page down to its top rows (a smoke run's small page).
void keepTopRows(formats::TIEBitmap& page, int rows) {
    formats::TIEBitmap top;
    if (rows >= page.Height() || !top.Allocate(page.Width(), rows, page.PixelFormat())) return;
    const std::size_t rowBytes =
        (static_cast<std::size_t>(page.Width()) * static_cast<std::size_t>(page.BitsPerPixel()) + 7) / 8;
    for (int y = 0; y < rows; ++y) std::memcpy(top.Row(y), page.Row(y), rowBytes);
    page = std::move(top);
}

struct Fixture {
    formats::TIEBitmap page;
    formats::TIOParamsVals params;
    platform::WorkFolder workFolder;
    std::string engineFolder;
    std::string engineText;  // what the engine wrote for the page, replayed by OwnShare

    Fixture() {
        const std::string bin = PAGIMO_BIN_DIR;
        app::LoadTiffPage(bin + "/test.tif", page, params);
        if (bench::SmokeRun()) keepTopRows(page, 300);
        workFolder = platform::WorkFolder::forOneRun({fs::temp_directory_path().string(), ""}, ::getuid());
        engineFolder = bin + "/ocr";
        ocr::OcrSettings settings;
        settings.engineFolder = engineFolder;
        ocr::runOcr(page, params, settings, workFolder);
        const std::vector<std::uint8_t> text = workFolder.readFile(ocr::kEngineOutputName);
        engineText.assign(text.begin(), text.end());
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OcrTotal(benchmark::State& state) {
    Fixture& f = fixture();
    ocr::OcrSettings settings;
    settings.engineFolder = f.engineFolder;
    settings.cleanupLevel = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ocr::runOcr(f.page, f.params, settings, f.workFolder));
}

void BM_OcrEngine(benchmark::State& state) {
    Fixture& f = fixture();
    formats::TIOParamsVals params = f.params;
    ocr::writeEngineInput(f.workFolder, f.page, params);
    for (auto _ : state) benchmark::DoNotOptimize(ocr::RunTesseract(f.workFolder, f.engineFolder));
}

// Our own share: the page copy, margins, clean-up, the engine input, and reading and
// filtering the engine's text (replayed from the fixture's real run).
void BM_OcrOwnShare(benchmark::State& state) {
    Fixture& f = fixture();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        formats::TIEBitmap page = f.page;
        formats::TIOParamsVals params = f.params;
        ocr::thresholdForEngine(page, params);
        if (level > 0) {
            ocr::applyMargins(page, false);
            ocr::TImageEnProc proc(&page);
            proc.SetAutoUndo(false);  // as the run itself: no undo snapshots
            ocr::cleanupStep(proc, level, ocr::cleanupResolution(params));
        }
        ocr::writeEngineInput(f.workFolder, page, params);
        state.PauseTiming();
        f.workFolder.writeFile(
            ocr::kEngineOutputName,
            {reinterpret_cast<const std::uint8_t*>(f.engineText.data()), f.engineText.size()});
        state.ResumeTiming();
        benchmark::DoNotOptimize(ocr::readEngineText(f.workFolder, 1));
    }
}

BENCHMARK(BM_OcrTotal)->Arg(1)->Arg(3)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OcrEngine)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OcrOwnShare)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
