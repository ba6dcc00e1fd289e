// Acquisition of 50 A4 pages at 300 dpi from the scripted source, bilevel and colour, by
// native and by memory transfer. Each benchmark reports, per page, the time spent outside
// the source's own code (the application side and the manager: "ours_ms"), the source's
// own time ("source_ms"), and the time of a plain copy of the page's bytes into a new
// buffer in the same run ("copy_ms"). bench/scan_report.py prints the ratio ours / copy.
// Pages are dropped by the page handler once delivered, so 50 colour pages do not have
// to stay in memory. Every page-sized block is mapped afresh (a fixed mmap threshold), as
// it is when a program keeps its pages, so that freed pages are not reused for the next
// one on one side of the comparison and not on the other.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/page_list.h"
#include "app/core/page_list_sink.h"
#include "bench/smoke.h"
#include "scan/twain_io.h"
#include "scan/twain_session.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pagimo;
using Clock = std::chrono::steady_clock;

const int kPages = bench::Scaled(50, 2);

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long long sourceNanoseconds(scan::TIETWainParams& params) {
    auto fn = reinterpret_cast<long long (*)()>(dlsym(params.DsmCache.library, "PagimoDsmSourceNanoseconds"));
    return fn ? fn() : 0;
}

void Acquire(benchmark::State& state, bool colour, scan::TransferMode mode) {
    const pagimo::test::TempFolder folder("pagimo-scan-bench");
    const std::string dir = folder.path().string();
    const std::string script = dir + "/script.txt";
    std::ofstream(script) << "[source]\nname = Bench\nstrip-rows = 256\nrepeat = " << kPages
                          << "\n[page]\nsize = 8.27 11.69\ncontent = " << (colour ? "colour" : "checker 24")
                          << "\n";
    setenv("PAGIMO_SCAN_SCRIPT", script.c_str(), 1);

    double ours = 0, source = 0, copy = 0;
    std::size_t pageBytes = 0;
    for (auto _ : state) {
        app::PageList pages;
        app::PageListSink sink(pages);
        scan::TwainPageIO io(&sink);
        io.TWainParams().ManagerFolder = PAGIMO_TWAIN_DIR;
        scan::TIETWainParams& p = io.Capabilities();
        p.PixelType.SetCurrent(colour ? 2 : 0);
        p.XResolution.SetCurrent(300);
        p.YResolution.SetCurrent(300);
        p.ShowSourceUI = false;
        p.UseMemoryXfer = mode == scan::TransferMode::Memory;
        p.UseFileXfer = false;
        int delivered = 0;
        double copyTime = 0;
        io.OnAcquireBitmap = [&](formats::TIEBitmap& page, bool& handled) {
            handled = true;
            ++delivered;
            pageBytes = page.Pixels().size();
            const auto start = Clock::now();
            std::vector<std::uint8_t> plain(page.Pixels().begin(), page.Pixels().end());
            benchmark::DoNotOptimize(plain.data());
            copyTime += seconds(Clock::now() - start);
        };
        const long long sourceBefore = sourceNanoseconds(p);
        const auto start = Clock::now();
        io.AcquirePages();
        const double total = seconds(Clock::now() - start) - copyTime;
        const double sourceTime = static_cast<double>(sourceNanoseconds(p) - sourceBefore) / 1e9;
        if (delivered != kPages) {
            state.SkipWithError("the source did not deliver every page");
            break;
        }
        ours += (total - sourceTime) / kPages;
        source += sourceTime / kPages;
        copy += copyTime / kPages;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / n;
    state.counters["source_ms"] = 1000 * source / n;
    state.counters["copy_ms"] = 1000 * copy / n;
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
    unsetenv("PAGIMO_SCAN_SCRIPT");
}

void BilevelNative(benchmark::State& s) { Acquire(s, false, scan::TransferMode::Native); }
void BilevelMemory(benchmark::State& s) { Acquire(s, false, scan::TransferMode::Memory); }
void ColourNative(benchmark::State& s) { Acquire(s, true, scan::TransferMode::Native); }
void ColourMemory(benchmark::State& s) { Acquire(s, true, scan::TransferMode::Memory); }

BENCHMARK(BilevelNative)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BilevelMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ColourNative)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ColourMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
