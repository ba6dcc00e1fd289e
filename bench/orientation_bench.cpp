// The orientation pass beside the engine's own recognition on A4 text pages at 300 dpi,
// upright and upside down: the quick upright check on the level page, the engine's
// orientation detection on the page's engine input (margins and clean-up at level 1) and
// its recognition of that input, each as an OCR run makes them, the engine on one thread.
// An upright page's pass is the check; a page the check does not pass also has the
// detection. Pages are the bench/pages.py text pages named on the command line; the
// counter "passes" of each check is 1 when it found the page upright.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "ocr/ocr_run.h"
#include "ocr/orientation.h"
#include "ocr/rotation.h"
#include "ocr/upright_check.h"
#include "platform/work_folders.h"

namespace {

using namespace pagimo;
namespace fs = std::filesystem;

const std::string kEngineFolder = std::string(PAGIMO_BIN_DIR) + "/ocr";

// A page as the run has it before its margins, and its engine input in a work folder.
struct PageInput {
    formats::TIEBitmap level;
    platform::WorkFolder folder;
};

std::unique_ptr<PageInput> prepare(const std::string& path, int quarterTurns) {
    formats::TIEBitmap page;
    formats::TIOParamsVals params;
    if (!app::LoadImageFile(path, page, params)) return nullptr;
    auto input = std::make_unique<PageInput>();
    input->level = ocr::rotateQuarterTurns(page, quarterTurns);
    input->folder = platform::WorkFolder::forOneRun({fs::temp_directory_path().string(), ""}, ::getuid());
    formats::TIEBitmap engine = input->level;
    ocr::applyMargins(engine, false);
    ocr::cleanupCopy(engine, 1);
    ocr::writeEngineInput(input->folder, engine, params);
    return input;
}

void uprightCheck(benchmark::State& state, PageInput* input) {
    bool upright = false;
    for (auto _ : state) benchmark::DoNotOptimize(upright = ocr::looksUpright(input->level));
    state.counters["passes"] = upright ? 1 : 0;
}

void orientation(benchmark::State& state, PageInput* input) {
    for (auto _ : state) {
        const auto found = ocr::detectOrientation(input->folder, kEngineFolder, ocr::kEngineWait, true);
        if (!found) state.SkipWithError("the orientation detection found nothing");
        benchmark::DoNotOptimize(found);
    }
}

void recognition(benchmark::State& state, PageInput* input) {
    ocr::EngineOptions options;
    options.singleThread = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ocr::RunTesseract(input->folder, kEngineFolder, ocr::kEngineWait, options));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] TEXT.pbm... (pages from bench/pages.py)\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::unique_ptr<PageInput>> inputs;
    for (int i = 1; i < argc; ++i)
        for (const auto& [way, turns] : {std::pair{"upright", 0}, {"upside_down", 2}}) {
            inputs.push_back(prepare(argv[i], turns));
            if (!inputs.back()) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
            const std::string name = "/page" + std::to_string(i) + "/" + way;
            PageInput* input = inputs.back().get();
            benchmark::RegisterBenchmark(("UprightCheck" + name).c_str(), uprightCheck, input)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("Orientation" + name).c_str(), orientation, input)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
            if (turns == 0)
                benchmark::RegisterBenchmark(("Recognition" + name).c_str(), recognition, input)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->UseRealTime();
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
