// Writing a 1000-page bilevel (Group 4) document to a file, A4 at 300 dpi with text-like
// strokes: each page appended with WriteTiffPage, which walks the directory chain written
// so far, against TiffDocumentWriter, which remembers the last next pointer. The counter
// "bytes" is the file size, "system_s" the system time in seconds. The file is a temporary one beside nothing else (a private
// folder) and is removed after each run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench/smoke.h"
#include "formats/bitmap.h"
#include "formats/tiff_writer.h"
#include "platform/file_stream.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pagimo;

const int kPages = bench::Scaled(1000, 5);

const formats::TIEBitmap& textPage() {
    static const formats::TIEBitmap page = [] {
        formats::TIEBitmap b;
        if (!b.Allocate(2480, 3508, formats::TIEPixelFormat::ie1g)) std::abort();
        for (auto& byte : b.Pixels()) byte = 0xFF;
        // Lines of "words" of 2 to 10 "letters": 14 x 28 pixel outlines, 3 pixels thick.
        std::mt19937 rng(3);
        for (int line = 220; line + 28 < 3300; line += 50) {
            for (int x = 170; x < 2250;) {
                const int letters = 2 + static_cast<int>(rng() % 9);
                for (int l = 0; l < letters; ++l, x += 18) {
                    for (int y = line; y < line + 28; ++y) {
                        for (int i = x; i < x + 14; ++i) {
                            const bool edge = y < line + 3 || y >= line + 25 || i < x + 3 || i >= x + 11;
                            if (edge && i < 2310) b.SetBit(i, y, false);
                        }
                    }
                }
                x += 30;
            }
        }
        return b;
    }();
    return page;
}

formats::TIOParamsVals group4() {
    formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.TIFFCompression = 4;
    return params;
}

double systemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

template <class WritePage>
void writeDocument(benchmark::State& state, WritePage writePage) {
    const pagimo::test::TempFolder scratch("pagimo_save_bench");
    const std::string folder = scratch.path().string();
    textPage();
    for (auto _ : state) {
        const double systemBefore = systemSeconds();
        // Never committed: the temporary file goes when the object does.
        platform::AtomicFile file(folder + "/doc.tif");
        formats::TiffDocumentWriter writer(file.stream());
        for (int i = 0; i < kPages; ++i) {
            formats::TIOParamsVals params = group4();
            params.ImageIndex = i;
            if (!writePage(file.stream(), writer, i, params)) state.SkipWithError("write failed");
        }
        state.counters["bytes"] = static_cast<double>(file.stream().size());
        state.counters["system_s"] = systemSeconds() - systemBefore;
    }
}

void SaveBilevel1000_chainWalk(benchmark::State& state) {
    writeDocument(
        state, [](formats::Stream& s, formats::TiffDocumentWriter&, int i, formats::TIOParamsVals& params) {
            bool abort = false;
            formats::ProgressRecord progress;
            progress.abort = &abort;
            return s.seek(0) && formats::WriteTiffPage(s, i > 0, textPage(), params, progress) > 0 && !abort;
        });
}

void SaveBilevel1000_documentWriter(benchmark::State& state) {
    writeDocument(
        state, [](formats::Stream&, formats::TiffDocumentWriter& writer, int, formats::TIOParamsVals& params) {
            bool abort = false;
            formats::ProgressRecord progress;
            progress.abort = &abort;
            return writer.AddPage(textPage(), params, progress);
        });
}

}  // namespace

BENCHMARK(SaveBilevel1000_chainWalk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(SaveBilevel1000_documentWriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
