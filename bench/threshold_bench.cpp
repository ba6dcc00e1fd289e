// The engine's local threshold on an A4 300 dpi grey page (a letter on uneven grey paper
// with sensor noise) beside Leptonica's Sauvola threshold with the same window and factor:
//   threshold_bench [benchmark options] GREY.pgm
// Both make a fresh bilevel page each round from the same grey page, and free it.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ocr/local_threshold.h"

namespace {

using pagimo::formats::TIEBitmap;
using pagimo::formats::TIEPixelFormat;

struct Page {
    TIEBitmap grey;
    PIX* lept = nullptr;
};

std::string gPath;

Page readPage() {
    Page page;
    page.lept = pixRead(gPath.c_str());
    if (!page.lept || pixGetDepth(page.lept) != 8 || pixGetColormap(page.lept)) {
        std::fprintf(stderr, "cannot read the 8-bit grey page %s\n", gPath.c_str());
        std::exit(1);
    }
    const int w = pixGetWidth(page.lept);
    const int h = pixGetHeight(page.lept);
    if (!page.grey.Allocate(w, h, TIEPixelFormat::ie8g)) std::exit(1);
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = pixGetData(page.lept) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(page.lept);
        for (int x = 0; x < w; ++x) page.grey.Row(y)[x] = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
    }
    return page;
}

const Page& page() {
    static const Page p = readPage();
    return p;
}

void LocalThreshold(benchmark::State& state) {
    for (auto _ : state) {
        TIEBitmap out = pagimo::ocr::localThreshold(page().grey, 300, 300);
        benchmark::DoNotOptimize(out.Row(0));
    }
}

// Leptonica's window is 2 whsize + 1 wide, as ours is 2 radius + 1; its border is
// mirrored where ours is clipped.
void LeptSauvola(benchmark::State& state) {
    const int half = pagimo::ocr::localThresholdRadius(300);
    for (auto _ : state) {
        PIX* out = nullptr;
        if (pixSauvolaBinarize(page().lept, half, pagimo::ocr::kLocalThresholdK, 1, nullptr, nullptr, nullptr,
                               &out) != 0)
            state.SkipWithError("pixSauvolaBinarize failed");
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    }
}

}  // namespace

BENCHMARK(LocalThreshold)->Unit(benchmark::kMillisecond);
BENCHMARK(LeptSauvola)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] GREY.pgm (from bench/threshold_report.py)\n",
                     argv[0]);
        return 2;
    }
    gPath = argv[1];
    setMsgSeverity(L_SEVERITY_NONE);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
