// One OCR run on an A4 page of printed text (page 1 of the sample document): the whole
// run, the engine alone, and everything but the engine, at a given clean-up level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "app/core/document_io.h"
#include "ocr/margins.h"
#include "ocr/ocr_run.h"
#include "platform/work_folders.h"

namespace {

using namespace pagimo;
namespace fs = std::filesystem;

struct Fixture {
    formats::TIEBitmap page;
    formats::TIOParamsVals params;
    fs::path dir;  // removed at exit with the work folder in it
    std::string workFolder;
    std::string engineText;  // what the engine wrote for the page, replayed by OwnShare

    Fixture() {
        const std::string bin = PAGIMO_BIN_DIR;
        app::LoadTiffPage(bin + "/test.tif", page, params);
        dir = fs::temp_directory_path() / ("pagimo_ocr_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const platform::WorkFolders folders = platform::prepareWorkFolders(dir.string(), ::getuid());
        platform::copyEngine(bin + "/ocr", folders);
        workFolder = folders.workFolder;
        ocr::OcrSettings settings;
        settings.workFolder = workFolder;
        ocr::runOcr(page, params, settings);
        std::ifstream in(workFolder + "/" + ocr::kEngineOutputName, std::ios::binary);
        engineText.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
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
    settings.workFolder = f.workFolder;
    settings.cleanupLevel = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ocr::runOcr(f.page, f.params, settings));
}

void BM_OcrEngine(benchmark::State& state) {
    Fixture& f = fixture();
    formats::TIOParamsVals params = f.params;
    ocr::writeEngineInput(f.workFolder, f.page, params);
    for (auto _ : state) benchmark::DoNotOptimize(ocr::RunTesseract(f.workFolder));
}

// Our own share: the page copy, margins, clean-up, the engine input, and reading and
// filtering the engine's text (replayed from the fixture's real run).
void BM_OcrOwnShare(benchmark::State& state) {
    Fixture& f = fixture();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        formats::TIEBitmap page = f.page;
        formats::TIOParamsVals params = f.params;
        if (level > 0) {
            ocr::paintMargins(page);
            ocr::TImageEnProc proc(&page);
            proc.SetAutoUndo(false);  // as the run itself: no undo snapshots
            ocr::cleanupStep(proc, level);
        }
        ocr::writeEngineInput(f.workFolder, page, params);
        state.PauseTiming();
        std::ofstream(f.workFolder + "/" + ocr::kEngineOutputName, std::ios::binary) << f.engineText;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ocr::readEngineText(f.workFolder, 1));
    }
}

BENCHMARK(BM_OcrTotal)->Arg(1)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OcrEngine)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OcrOwnShare)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
