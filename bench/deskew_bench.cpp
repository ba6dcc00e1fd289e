// Finding and removing the skew of a bilevel A4 text page at 300 dpi (2480 x 3508), turned
// by a known angle, beside Leptonica's pixFindSkew and pixRotate on the same page. Each
// benchmark reports its angle error (degrees) as a counter.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/smoke.h"
#include "ocr/angle_rotation.h"
#include "ocr/skew.h"
#include "tests/support/temp_folder.h"

namespace {

using pagimo::formats::TIEBitmap;
using pagimo::formats::TIEPixelFormat;
namespace fs = std::filesystem;

struct Page {
    TIEBitmap bilevel;
    PIX* lept = nullptr;
};

std::string pageText() {
    const char* words[] = {"the",         "quick",  "brown",   "fox",      "jumps",    "over",  "lazy",
                           "dog",         "page",   "scanner", "document", "capture",  "text",  "engine",
                           "recognition", "margin", "noise",   "filter",   "rotation", "bitmap"};
    std::mt19937 rng(1);
    std::string text;
    for (int line = 0; line < 60; ++line) {
        std::string l;
        while (l.size() < 80) l += std::string(words[rng() % std::size(words)]) + " ";
        text += l + (line + 1 < 60 ? "\\n" : "");
    }
    return text;
}

// The page drawn level by ImageMagick, then turned counter-clockwise by `degrees` about
// its middle on white paper (its SRT distortion turns clockwise for positive angles)
// and thresholded.
Page renderTurnedPage(double degrees) {
    const pagimo::test::TempFolder folder("pagimo_deskew_bench");
    const std::string pbm = folder.file("page.pbm");
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.3f", -degrees);
    // A smoke run's page is a quarter of the size (A4 at 75 dpi).
    const bool small = pagimo::bench::SmokeRun();
    const std::string render = std::string("/usr/bin/convert -size ") + (small ? "620x877" : "2480x3508") +
                               " xc:white -font DejaVu-Serif -pointsize " + (small ? "9" : "36") +
                               " -fill black -annotate +" + (small ? "62+75" : "250+300") + " '" + pageText() +
                               "' -virtual-pixel white -distort SRT " + angle +
                               " -colorspace gray -threshold 50% pbm:" + pbm;
    if (std::system(render.c_str()) != 0) {
        std::fprintf(stderr, "rendering the page with ImageMagick failed\n");
        std::exit(1);
    }
    Page page;
    PIX* bits = pixRead(pbm.c_str());
    if (!bits) std::exit(1);
    page.lept = pixConvertTo1(bits, 128);
    pixDestroy(&bits);
    const int w = pixGetWidth(page.lept);
    const int h = pixGetHeight(page.lept);
    if (!page.bilevel.Allocate(w, h, TIEPixelFormat::ie1g)) std::exit(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            l_uint32 black = 0;
            pixGetPixel(page.lept, x, y, &black);
            page.bilevel.SetBit(x, y, black == 0);
        }
    return page;
}

const Page& page(double degrees) {
    static std::map<double, Page> pages;
    auto it = pages.find(degrees);
    if (it == pages.end()) it = pages.emplace(degrees, renderTurnedPage(degrees)).first;
    return it->second;
}

// Ours: measure, then turn the page level (same size, white corners).
void Straighten(benchmark::State& state, double degrees) {
    const TIEBitmap& source = page(degrees).bilevel;
    double measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TIEBitmap copy = source;
        state.ResumeTiming();
        const pagimo::ocr::SkewEstimate skew = pagimo::ocr::findSkew(copy);
        measured = skew.found ? skew.angle : 0;
        TIEBitmap level = skew.found ? pagimo::ocr::rotateByAngle(copy, -skew.angle) : copy;
        benchmark::DoNotOptimize(level.Row(0));
    }
    state.counters["angle_error"] = std::abs(measured - degrees);
}

// Leptonica: pixFindSkew gives the angle to turn clockwise by, which pixRotate takes in
// radians (positive: clockwise), bringing in white, as its own deskew does.
void LeptFindSkewRotate(benchmark::State& state, double degrees) {
    PIX* source = page(degrees).lept;
    float measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PIX* copy = pixCopy(nullptr, source);
        state.ResumeTiming();
        float angle = 0;
        float confidence = 0;
        if (pixFindSkew(copy, &angle, &confidence) != 0) angle = 0;
        measured = angle;
        PIX* level = pixRotate(copy, static_cast<float>(angle * M_PI / 180.0), L_ROTATE_AREA_MAP,
                               L_BRING_IN_WHITE, 0, 0);
        benchmark::DoNotOptimize(level);
        state.PauseTiming();
        pixDestroy(&level);
        pixDestroy(&copy);
        state.ResumeTiming();
    }
    state.counters["angle_error"] = std::abs(measured - degrees);
}

// The two halves on their own, ours and Leptonica's.
void FindSkew(benchmark::State& state, double degrees) {
    const TIEBitmap& source = page(degrees).bilevel;
    for (auto _ : state) benchmark::DoNotOptimize(pagimo::ocr::findSkew(source));
}

void LeptFindSkew(benchmark::State& state, double degrees) {
    PIX* source = page(degrees).lept;
    for (auto _ : state) {
        float angle = 0;
        float confidence = 0;
        benchmark::DoNotOptimize(pixFindSkew(source, &angle, &confidence));
    }
}

void Rotate(benchmark::State& state, double degrees) {
    const TIEBitmap& source = page(degrees).bilevel;
    for (auto _ : state) {
        TIEBitmap level = pagimo::ocr::rotateByAngle(source, -degrees);
        benchmark::DoNotOptimize(level.Row(0));
    }
}

void LeptRotate(benchmark::State& state, double degrees) {
    PIX* source = page(degrees).lept;
    for (auto _ : state) {
        PIX* level = pixRotate(source, static_cast<float>(-degrees * M_PI / 180.0), L_ROTATE_AREA_MAP,
                               L_BRING_IN_WHITE, 0, 0);
        benchmark::DoNotOptimize(level);
        pixDestroy(&level);
    }
}

// Turns that Leptonica's default search (7 degrees either way) finds: at 6.83 it gives up.
#define DESKEW_CASE(name, degrees)                                               \
    BENCHMARK_CAPTURE(Straighten, name, degrees)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(LeptFindSkewRotate, name, degrees)->Unit(benchmark::kMillisecond)

}  // namespace

DESKEW_CASE(ccw_0_6, 0.6);
DESKEW_CASE(ccw_1_37, 1.37);
DESKEW_CASE(cw_2_05, -2.05);
DESKEW_CASE(ccw_2_3, 2.3);
DESKEW_CASE(cw_3_7, -3.7);
DESKEW_CASE(cw_4_61, -4.61);
DESKEW_CASE(ccw_5_5, 5.5);
BENCHMARK_CAPTURE(FindSkew, ccw_2_3, 2.3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptFindSkew, ccw_2_3, 2.3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rotate, ccw_2_3, 2.3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptRotate, ccw_2_3, 2.3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
