// Filters, rotation and the BMP writer on the A4 300 dpi pages of bench/pages.py (a
// letter of rendered text, about 4 % black, and a procedural photograph), beside
// Leptonica's operations of the same kind on the same pages:
//   filters_bench [benchmark options] TEXT.pbm PHOTO.ppm
// Operations that change the page in place start each round from a fresh copy made
// outside the timing; Leptonica's make a fresh output image each round.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/page_files.h"
#include "formats/pixel_convert.h"
#include "ocr/bmp_writer.h"
#include "ocr/image_proc.h"
#include "ocr/margins.h"
#include "ocr/rotation.h"

namespace {

using pagimo::formats::TIEBitmap;
using pagimo::formats::TIEPixelFormat;

// Holds the same two pages twice, once for each library, so that both work on equal pixels. The
// PIX pointers are plain: copying a Pages shares them, and nothing here destroys them, as the one
// instance lasts until the program ends.
struct Pages {
    TIEBitmap bilevel;
    TIEBitmap colour;
    PIX* leptBilevel = nullptr;
    PIX* leptColour = nullptr;
};

// The page files named on the command line.
pagimo::bench::PageFiles gPages;

// Leptonica decodes both files and the pixels are then copied across one by one, so a difference
// between two decoders cannot enter the comparison. Any failure ends the program with status 1.
Pages readPages() {
    Pages pages;
    pages.leptBilevel = pixRead(gPages.text.c_str());
    pages.leptColour = pixRead(gPages.photo.c_str());
    // The null tests come first so that the depths are asked only of loaded images. The loops
    // below rely on these depths: one bit a pixel for the text, 32-bit RGB for the photograph.
    if (!pages.leptColour || !pages.leptBilevel || pixGetDepth(pages.leptBilevel) != 1 ||
        pixGetDepth(pages.leptColour) != 32) {
        std::fprintf(stderr, "cannot read the pages %s and %s\n", gPages.text.c_str(), gPages.photo.c_str());
        std::exit(1);
    }
    const int w = pixGetWidth(pages.leptColour);
    const int h = pixGetHeight(pages.leptColour);
    const int bw = pixGetWidth(pages.leptBilevel);
    const int bh = pixGetHeight(pages.leptBilevel);
    // Each page is allocated from its own width and height; the two need not be the same size.
    if (!pages.colour.Allocate(w, h, TIEPixelFormat::ie24RGB) ||
        !pages.bilevel.Allocate(bw, bh, TIEPixelFormat::ie1g))
        std::exit(1);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* rgb = pages.colour.Row(y);
        for (int x = 0; x < w; ++x, rgb += 3) {
            l_int32 r, g, b;
            pixGetRGBPixel(pages.leptColour, x, y, &r, &g, &b);
            // Rows of the colour bitmap are filled blue first: a pure red pixel (255, 0, 0) is
            // stored as the bytes 0, 0, 255.
            rgb[0] = static_cast<std::uint8_t>(b);
            rgb[1] = static_cast<std::uint8_t>(g);
            rgb[2] = static_cast<std::uint8_t>(r);
        }
    }
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            l_uint32 black = 0;
            pixGetPixel(pages.leptBilevel, x, y, &black);
            // The two libraries have opposite polarity: Leptonica's 1 is black, while a set bit
            // here is white. A pixel read as 1 therefore clears the bit, and 0 sets it.
            pages.bilevel.SetBit(x, y, black == 0);
        }
    }
    return pages;
}

// The first call reads the files and later calls return the same pages, so gPages must be filled
// before any benchmark runs. The result is const because all benchmarks share it; a filter that
// writes needs its own copy.
const Pages& pages() {
    static const Pages p = readPages();
    return p;
}

// Runs filter on a fresh copy of source each round; the copy is made, and the previous
// round's result released, outside the timing.
template <typename Filter>
void OnFreshCopy(benchmark::State& state, const TIEBitmap& source, Filter filter) {
    TIEBitmap page;
    for (auto _ : state) {
        state.PauseTiming();
        // The filter may have left the page with another size or pixel format, so it is emptied
        // before the source is copied in again.
        page = TIEBitmap();
        page = source;
        state.ResumeTiming();
        filter(page);
        benchmark::DoNotOptimize(page.Row(0));
    }
}

// Runs operation through the processing component on a fresh copy each round.
template <typename Operation>
void ProcOnFreshCopy(benchmark::State& state, const TIEBitmap& source, Operation operation) {
    // The processor works on the page through its pointer, so OnFreshCopy sees the result in its
    // own bitmap. Making and destroying the processor falls within the timed part.
    OnFreshCopy(state, source, [&](TIEBitmap& page) {
        pagimo::ocr::TImageEnProc proc(&page);
        operation(proc);
    });
}

void Rotate(benchmark::State& state, bool colour, double angle) {
    ProcOnFreshCopy(state, colour ? pages().colour : pages().bilevel,
                    [angle](pagimo::ocr::TImageEnProc& p) { p.Rotate(angle); });
}

void LeptRotate90(benchmark::State& state, bool colour, int direction) {
    PIX* src = colour ? pages().leptColour : pages().leptBilevel;
    for (auto _ : state) {
        PIX* out = pixRotate90(src, direction);
        benchmark::DoNotOptimize(out);
        // Without this each round would leak a whole page. The release is part of the measured
        // time.
        pixDestroy(&out);
    }
}

void RemoveNoise3(benchmark::State& state) {
    ProcOnFreshCopy(state, pages().bilevel, [](pagimo::ocr::TImageEnProc& p) { p.RemoveNoise(3, false); });
}

void RemoveIsolated3x3(benchmark::State& state) {
    ProcOnFreshCopy(state, pages().bilevel, [](pagimo::ocr::TImageEnProc& p) {
        // All three passes run on the same page, each starting from the pixels the previous one
        // left.
        for (int i = 0; i < 3; ++i) p.RemoveIsolatedPixels(0, 3);
    });
}

// The conversion returns a new bitmap and leaves the shared page alone, so no fresh copy is
// needed.
void BilevelConversion(benchmark::State& state) {
    for (auto _ : state) {
        TIEBitmap out = pagimo::formats::BilevelConversion(pages().colour);
        benchmark::DoNotOptimize(out.Row(0));
    }
}

void ConvertToBWThreshold128(benchmark::State& state) {
    ProcOnFreshCopy(state, pages().colour, [](pagimo::ocr::TImageEnProc& p) { p.ConvertToBWThreshold(128); });
}

void LeptLuminanceThreshold(benchmark::State& state) {
    for (auto _ : state) {
        PIX* grey = pixConvertRGBToLuminance(pages().leptColour);
        // Grey values below 128 become black and the rest white: 127 gives 1, 128 gives 0.
        PIX* out = pixThresholdToBinary(grey, 128);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
        pixDestroy(&grey);
    }
}

void PaintMargins(benchmark::State& state, bool colour) {
    OnFreshCopy(state, colour ? pages().colour : pages().bilevel,
                [](TIEBitmap& page) { pagimo::ocr::paintMargins(page); });
}

void OneBitBmpToMemory(benchmark::State& state) {
    pagimo::formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    for (auto _ : state) {
        // A new stream each round keeps one round's output from adding to the last one's.
        pagimo::formats::MemoryStream out;
        if (pagimo::ocr::WriteBmpStream(out, pages().bilevel, params) != pagimo::formats::Status::Ok)
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(out.bytes().data());
    }
}

}  // namespace

// These lines only register functions and arguments before main starts; no page is read yet. The
// bool chooses the colour page when true, the bilevel one when false.
BENCHMARK_CAPTURE(Rotate, bilevel_90, false, 90.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rotate, bilevel_270, false, 270.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rotate, colour_90, true, 90.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rotate, colour_270, true, 270.0)->Unit(benchmark::kMillisecond);
// Leptonica turns counter-clockwise with direction -1 and clockwise with 1.
BENCHMARK_CAPTURE(LeptRotate90, bilevel_ccw, false, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptRotate90, bilevel_cw, false, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptRotate90, colour_ccw, true, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptRotate90, colour_cw, true, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveNoise3)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveIsolated3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BilevelConversion)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertToBWThreshold128)->Unit(benchmark::kMillisecond);
BENCHMARK(LeptLuminanceThreshold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintMargins, bilevel, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintMargins, colour, true)->Unit(benchmark::kMillisecond);
BENCHMARK(OneBitBmpToMemory)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const auto files = pagimo::bench::InitWithPageFiles(argc, argv);
    if (!files) return 2;
    // This has to come before the run, since the first call of pages() takes the paths from here
    // and later changes would have no effect.
    gPages = *files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
