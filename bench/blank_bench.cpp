// The blank-page reading on A4 pages at 300 dpi (and one colour page at 600 dpi) that
// look scanned: a page of rendered text with dust, and a blank page (dust on white for
// bilevel, grey paper with a shadow along the top for colour), beside today's measure
// (inkCoverage) of the same pages. The pages are made once, outside the timing; neither
// measure changes them.
#include <benchmark/benchmark.h>

#include <random>

#include "tests/support/blank_pages.h"
#include "tools/core/coverage.h"

namespace {

using namespace pagimo;
using namespace pagimo::tools::test;

const PageSize& kA4 = kPageSizes[1];

TIEBitmap textPage(TIEPixelFormat format, const PageSize& size) {
    std::mt19937 rng(4);
    InkPlane plane = inkPlane(Content::Text, size, rng);
    addDust(plane, size, rng);
    return scanned(plane, kWhitePaper, format, 4);
}

TIEBitmap blankPage(TIEPixelFormat format) {
    if (format == TIEPixelFormat::ie1g) return scannedPage(Content::Dust, kWhitePaper, format, kA4, 4);
    return scannedPage(Content::TopShadow, kGreyPaper, format, kA4, 4);
}

template <typename Measure>
void run(benchmark::State& state, const TIEBitmap& page, const PageSize& size, Measure measure) {
    const formats::TIOParamsVals params = paramsFor(size);
    for (auto _ : state) benchmark::DoNotOptimize(measure(page, params));
    state.counters["ms_per_page"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 1000,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const auto kRead = [](const TIEBitmap& page, const formats::TIOParamsVals& params) {
    return tools::readBlank(page, params).blank;
};
const auto kToday = [](const TIEBitmap& page, const formats::TIOParamsVals&) {
    return tools::inkCoverage(page);
};

void ReadBlank_bilevel_text(benchmark::State& s) {
    static const TIEBitmap p = textPage(TIEPixelFormat::ie1g, kA4);
    run(s, p, kA4, kRead);
}
void ReadBlank_bilevel_blank(benchmark::State& s) {
    static const TIEBitmap p = blankPage(TIEPixelFormat::ie1g);
    run(s, p, kA4, kRead);
}
void ReadBlank_colour_text(benchmark::State& s) {
    static const TIEBitmap p = textPage(TIEPixelFormat::ie24RGB, kA4);
    run(s, p, kA4, kRead);
}
void ReadBlank_colour_blank(benchmark::State& s) {
    static const TIEBitmap p = blankPage(TIEPixelFormat::ie24RGB);
    run(s, p, kA4, kRead);
}
void ReadBlank_colour_text_600(benchmark::State& s) {
    static const TIEBitmap p = textPage(TIEPixelFormat::ie24RGB, kPageSizes[2]);
    run(s, p, kPageSizes[2], kRead);
}
void InkCoverage_bilevel_text(benchmark::State& s) {
    static const TIEBitmap p = textPage(TIEPixelFormat::ie1g, kA4);
    run(s, p, kA4, kToday);
}
void InkCoverage_colour_text(benchmark::State& s) {
    static const TIEBitmap p = textPage(TIEPixelFormat::ie24RGB, kA4);
    run(s, p, kA4, kToday);
}

BENCHMARK(ReadBlank_bilevel_text)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBlank_bilevel_blank)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBlank_colour_text)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBlank_colour_blank)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBlank_colour_text_600)->Unit(benchmark::kMillisecond);
BENCHMARK(InkCoverage_bilevel_text)->Unit(benchmark::kMillisecond);
BENCHMARK(InkCoverage_colour_text)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
