// Filters, rotation and the BMP writer on a dense 300 dpi text page (2480 x 3508), bilevel
// and colour, beside Leptonica's operations of the same kind on the same page.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "formats/pixel_convert.h"
#include "ocr/bmp_writer.h"
#include "ocr/image_proc.h"
#include "ocr/margins.h"
#include "ocr/rotation.h"

namespace {

using pagimo::formats::TIEBitmap;
using pagimo::formats::TIEPixelFormat;
namespace fs = std::filesystem;

struct Pages {
    TIEBitmap bilevel;
    TIEBitmap colour;
    PIX* leptBilevel = nullptr;
    PIX* leptColour = nullptr;
};

// About 70 lines of 40-pixel text with light speckle, as a scanned page would have.
std::string pageText() {
    const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                           "page", "scanner", "document", "capture", "text", "engine",
                           "recognition", "margin", "noise", "filter", "rotation", "bitmap",
                           "header", "colour", "threshold", "pixel", "1974,", "(sic)"};
    std::mt19937 rng(1);
    std::string text;
    for (int line = 0; line < 68; ++line) {
        std::string l;
        while (l.size() < 88) l += std::string(words[rng() % std::size(words)]) + " ";
        text += l + (line + 1 < 68 ? "\\n" : "");
    }
    return text;
}

Pages renderPages() {
    const fs::path dir = fs::temp_directory_path() / ("pagimo_filters_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string colour = (dir / "colour.ppm").string();
    const std::string bilevel = (dir / "bilevel.pbm").string();
    const std::string render =
        "/usr/bin/convert -size 2480x3508 xc:'#f3eedb' -font DejaVu-Sans -pointsize 40 "
        "-fill '#1c2250' -annotate +150+190 '" + pageText() +
        "' -attenuate 0.15 +noise Impulse -depth 8 ppm:" + colour +
        " && /usr/bin/convert " + colour + " -colorspace gray -threshold 55% pbm:" + bilevel;
    if (std::system(render.c_str()) != 0) {
        std::fprintf(stderr, "rendering the page with ImageMagick failed\n");
        std::exit(1);
    }
    Pages pages;
    pages.leptColour = pixRead(colour.c_str());
    PIX* bits = pixRead(bilevel.c_str());
    fs::remove_all(dir);
    if (!pages.leptColour || !bits) std::exit(1);
    pages.leptBilevel = pixConvertTo1(bits, 128);
    pixDestroy(&bits);

    const int w = pixGetWidth(pages.leptColour);
    const int h = pixGetHeight(pages.leptColour);
    if (!pages.colour.Allocate(w, h, TIEPixelFormat::ie24RGB) ||
        !pages.bilevel.Allocate(w, h, TIEPixelFormat::ie1g))
        std::exit(1);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* rgb = pages.colour.Row(y);
        for (int x = 0; x < w; ++x, rgb += 3) {
            l_int32 r, g, b;
            pixGetRGBPixel(pages.leptColour, x, y, &r, &g, &b);
            rgb[0] = static_cast<std::uint8_t>(b);
            rgb[1] = static_cast<std::uint8_t>(g);
            rgb[2] = static_cast<std::uint8_t>(r);
            l_uint32 black = 0;
            pixGetPixel(pages.leptBilevel, x, y, &black);
            pages.bilevel.SetBit(x, y, black == 0);
        }
    }
    return pages;
}

const Pages& pages() {
    static const Pages p = renderPages();
    return p;
}

void Rotate(benchmark::State& state, bool colour, double angle) {
    TIEBitmap page = colour ? pages().colour : pages().bilevel;
    pagimo::ocr::TImageEnProc proc(&page);
    for (auto _ : state) {
        proc.Rotate(angle);
        benchmark::DoNotOptimize(page.Row(0));
    }
}

void LeptRotate90(benchmark::State& state, bool colour, int direction) {
    PIX* src = colour ? pages().leptColour : pages().leptBilevel;
    for (auto _ : state) {
        PIX* out = pixRotate90(src, direction);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    }
}

// Operations that change or replace the page start each round from a fresh copy.
template <typename Filter>
void OnFreshCopy(benchmark::State& state, const TIEBitmap& source, Filter filter) {
    TIEBitmap page;
    for (auto _ : state) {
        state.PauseTiming();
        page = source;
        state.ResumeTiming();
        pagimo::ocr::TImageEnProc proc(&page);
        filter(proc);
        benchmark::DoNotOptimize(page.Row(0));
    }
}

void RemoveNoise3(benchmark::State& state) {
    OnFreshCopy(state, pages().bilevel,
                [](pagimo::ocr::TImageEnProc& p) { p.RemoveNoise(3, false); });
}

void RemoveIsolated3x3(benchmark::State& state) {
    OnFreshCopy(state, pages().bilevel, [](pagimo::ocr::TImageEnProc& p) {
        for (int i = 0; i < 3; ++i) p.RemoveIsolatedPixels(0, 3);
    });
}

void BilevelConversion(benchmark::State& state) {
    for (auto _ : state) {
        TIEBitmap out = pagimo::formats::BilevelConversion(pages().colour);
        benchmark::DoNotOptimize(out.Row(0));
    }
}

void ConvertToBWThreshold128(benchmark::State& state) {
    OnFreshCopy(state, pages().colour,
                [](pagimo::ocr::TImageEnProc& p) { p.ConvertToBWThreshold(128); });
}

void LeptLuminanceThreshold(benchmark::State& state) {
    for (auto _ : state) {
        PIX* grey = pixConvertRGBToLuminance(pages().leptColour);
        PIX* out = pixThresholdToBinary(grey, 128);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
        pixDestroy(&grey);
    }
}

void PaintMargins(benchmark::State& state, bool colour) {
    TIEBitmap page = colour ? pages().colour : pages().bilevel;
    for (auto _ : state) {
        pagimo::ocr::paintMargins(page);
        benchmark::DoNotOptimize(page.Row(0));
    }
}

void OneBitBmpToMemory(benchmark::State& state) {
    pagimo::formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    for (auto _ : state) {
        pagimo::formats::MemoryStream out;
        if (pagimo::ocr::WriteBmpStream(out, pages().bilevel, params) != pagimo::formats::Status::Ok)
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(out.bytes().data());
    }
}

}  // namespace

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

BENCHMARK_MAIN();
