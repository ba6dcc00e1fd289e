// The scan window's path for a long colour batch: 200 A4 pages at 300 dpi (26 MB each
// decoded) from the scripted source into a ScanStore, then saved as one TIFF from it.
// Reports the peak resident memory of the process ("peak_rss_mb", goal: under 300 MB,
// whatever the page count) and the time per page of the acquisition and of the save.
// The page's picture is the file PAGIMO_BENCH_PAGE names (bench/pages.py's photograph,
// which codes as a real scan does); without it the scripted colour ramp.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/scan_store.h"
#include "bench/smoke.h"
#include "scan/twain_io.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pagimo;
using Clock = std::chrono::steady_clock;

const int kPages = bench::Scaled(200, 3);

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void StoreColourBatch(benchmark::State& state) {
    const pagimo::test::TempFolder folder("pagimo-store-bench");
    const std::string dir = folder.path().string();
    const char* picture = std::getenv("PAGIMO_BENCH_PAGE");
    const std::string content = picture != nullptr ? std::string("image ") + picture : "colour";
    const std::string script = dir + "/script.txt";
    std::ofstream(script) << "[source]\nname = Bench\nfeeder = yes\nrepeat = " << kPages
                          << "\n[page]\nsize = 8.27 11.69\ncontent = " << content << "\n";
    setenv("PAGIMO_SCAN_SCRIPT", script.c_str(), 1);
    double acquire = 0, save = 0;
    for (auto _ : state) {
        auto store = app::ScanStore::Create(dir);
        scan::TwainPageIO io(store.get());
        io.TWainParams().ManagerFolder = PAGIMO_TWAIN_DIR;
        scan::TIETWainParams& p = io.Capabilities();
        p.PixelType.SetCurrent(2);
        p.XResolution.SetCurrent(300);
        p.YResolution.SetCurrent(300);
        p.ShowSourceUI = false;
        p.FeederEnabled = true;
        p.AutoFeed = true;
        const auto start = Clock::now();
        io.AcquirePages();
        store->Flush();
        const auto acquired = Clock::now();
        if (store->PageCount() != kPages) {
            state.SkipWithError("the source did not deliver every page");
            break;
        }
        store->SaveTiff(dir + "/batch.tif", {});
        acquire += seconds(acquired - start) / kPages;
        save += seconds(Clock::now() - acquired) / kPages;
        store->Clear();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["acquire_ms"] = 1000 * acquire / n;
    state.counters["save_ms"] = 1000 * save / n;
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(dir + "/batch.tif")) / 1e6;
    state.counters["peak_rss_mb"] = peakMegabytes();
    unsetenv("PAGIMO_SCAN_SCRIPT");
}

BENCHMARK(StoreColourBatch)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
