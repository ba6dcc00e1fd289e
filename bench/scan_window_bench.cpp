// The scan window's Save beside SaveTiffDocument alone, on the same pages in one run:
// 50 bilevel A4 pages of rendered text at 300 dpi (Group 4) and 10 colour A4 pages of a
// procedural photograph (LZW). The window's Save is the window offscreen with the pages
// in its strip: "Save" with its progress window, the page preparation, the file and the
// hand-over that shows page 1 in the main window. bench/scan_window_report.py runs it
// and prints the table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "app/core/save_scan.h"
#include "app/ui/app_windows.h"
#include "app/widgets/image_mview.h"
#include "bench/smoke.h"
#include "tests/support/scanned_document.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pagimo;
namespace fs = std::filesystem;

const int kA4Width = bench::Scaled(2480, 620);
const int kA4Height = bench::Scaled(3508, 877);

std::string g_folder;

std::vector<app::Page> bilevelPages() {
    std::vector<formats::TIEBitmap> texts;
    for (int i = 0; i < bench::Scaled(10, 1); ++i) texts.push_back(tools::test::textPage(i));
    std::mt19937 rng(7);
    std::vector<app::Page> pages(static_cast<std::size_t>(bench::Scaled(50, 3)));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].bitmap = tools::test::scannedTextPage(texts[i % texts.size()], static_cast<int>(i), rng);
        pages[i].params.DpiX = pages[i].params.DpiY = 300;
    }
    return pages;
}

// Smooth colour fields with sensor noise, as a scanned photograph has.
std::vector<app::Page> colourPages() {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<app::Page> pages(static_cast<std::size_t>(bench::Scaled(10, 1)));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        formats::TIEBitmap& page = pages[i].bitmap;
        if (!page.Allocate(kA4Width, kA4Height, formats::TIEPixelFormat::ie24RGB)) std::abort();
        const double phase = static_cast<double>(i);
        for (int y = 0; y < kA4Height; ++y) {
            std::uint8_t* row = page.Row(y);
            for (int x = 0; x < kA4Width; ++x) {
                const double u = x / 300.0, v = y / 300.0;
                const double base[3] = {128 + 90 * std::sin(u + phase), 128 + 80 * std::cos(v * 1.3),
                                        128 + 70 * std::sin((u + v) * 0.7 + phase)};
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(rng), 0.0, 255.0));
            }
        }
        pages[i].params.DpiX = pages[i].params.DpiY = 300;
    }
    return pages;
}

const std::vector<app::Page>& pagesOf(int kind) {
    if (kind == 0) {
        static const std::vector<app::Page> bilevel = bilevelPages();
        return bilevel;
    }
    static const std::vector<app::Page> colour = colourPages();
    return colour;
}

void fill(app::PageList& list, const std::vector<app::Page>& pages) {
    list.ClearImages();
    for (const app::Page& page : pages) list.InsertImage(page.bitmap, page.params);
}

// Wall time in milliseconds: the writer codes a page's strips on worker threads, so this
// thread's CPU time would leave most of the work out.
double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration saves the same pages three ways, one after the other, so that the
// machine's drift touches all three alike: SaveTiffDocument alone on the prepared list,
// the window's "Save", and the main window reading and showing page 1 of the saved
// document (the hand-over's share). Counters: the medians in ms per page.
void Save(benchmark::State& state) {
    const std::vector<app::Page>& pages = pagesOf(static_cast<int>(state.range(0)));
    const std::string corePath = g_folder + "/core.tif";
    app::ProgramState program;
    program.ProgramFolder = g_folder + "/";
    app::Shell shell = app::Shell::system();
    shell.showError = [&state](QWidget*, const QString& text) {
        state.SkipWithError(text.toStdString().c_str());
    };
    app::AppWindowSet windows(program, shell);
    app::TFormScan& scan = *windows.FormScan;
    app::PageList list;
    std::vector<double> core, window, shown;
    for (auto _ : state) {
        fill(list, pages);
        for (int i = 0; i < list.ImageCount(); ++i) app::PrepareScannedTiffPage(list, i);
        double start = wallMs();
        app::SaveTiffDocument(list, corePath);
        core.push_back(wallMs() - start);

        // The pages arrive as from a scan: each stored coded, its preview in the strip.
        for (const app::Page& page : pages) scan.Strip().AddPage(formats::TIEBitmap(page.bitmap), page.params);
        scan.Strip().Flush();
        // The strip is on screen, as after the scans, before "Save" is pressed.
        scan.show();
        scan.activateWindow();
        QCoreApplication::processEvents();
        scan.repaint();
        QCoreApplication::processEvents();
        start = wallMs();
        scan.Button4Click();
        window.push_back(wallMs() - start);

        start = wallMs();
        windows.Form1->IO1().Params().ImageIndex = 0;
        windows.Form1->IO1().LoadTiffPage(program.CurrentDocumentPath);
        shown.push_back(wallMs() - start);
    }
    const auto perPage = [&pages](const std::vector<double>& ms) {
        return median(ms) / static_cast<double>(pages.size());
    };
    state.counters["core_ms_per_page"] = perPage(core);
    state.counters["window_ms_per_page"] = perPage(window);
    state.counters["handover_ms_per_page"] = perPage(shown);
}

// Argument 0: the 50 bilevel pages; 1: the 10 colour pages.
BENCHMARK(Save)->Arg(0)->Arg(1)->Iterations(bench::Scaled(9, 1))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const pagimo::test::TempFolder scratch("scan-window-bench");
    const std::string folder = scratch.path().string();
    g_folder = folder;
    // The windows' scanned document and work folders go to this private folder.
    ::setenv("TEMP", folder.c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
