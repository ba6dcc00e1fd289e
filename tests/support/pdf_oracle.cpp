/*
 * Runs qpdf and poppler's tools through the shell and turns their exit status, text and image
 * files into values that tests can compare. The PDF functions quote their paths with ShellQuote
 * and go through RunTool; PdfImages and RenderedPages first empty a subfolder of scratchDir, so
 * leftovers of an earlier call are not counted, and calls running side by side need separate
 * scratch folders. The bitmap functions need no tool: they build repeatable test pages and measure
 * how far two bitmaps differ.
 */
#include "tests/support/pdf_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <png.h>
#include <sys/wait.h>

#include "formats/pixel_convert.h"

namespace pagimo::testing {

namespace fs = std::filesystem;
using formats::TIEBitmap;
using formats::TIEPixelFormat;

ToolResult RunTool(const std::string& commandLine) {
    ToolResult result;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // The shell reports a program it cannot find as 127, so -1 is left for a failed pipe or a
    // shell that did not exit normally.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // No escape works inside single quotes, so the string is closed, an escaped quote
            // added and the string reopened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string QpdfProblems(const std::string& pdfPath) {
    const ToolResult r = RunTool("qpdf --check " + ShellQuote(pdfPath));
    // All three conditions must hold, so the check depends on qpdf's wording as well as on its
    // exit status.
    if (r.status == 0 && r.output.find("WARNING") == std::string::npos &&
        r.output.find("No syntax or stream encoding errors") != std::string::npos) {
        return {};
    }
    return "qpdf status " + std::to_string(r.status) + ": " + r.output;
}

std::vector<PageSize> PdfPageSizes(const std::string& pdfPath) {
    // Given a page range, pdfinfo prints one numbered line per page, the form the pattern expects:
    // "Page    1 size: 595 x 842 pts" gives {595, 842}. The status is not examined, so a failure
    // shows only as missing sizes.
    const ToolResult r = RunTool("pdfinfo -f 1 -l 100000 " + ShellQuote(pdfPath));
    std::vector<PageSize> sizes;
    static const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), line); it != std::sregex_iterator();
         ++it) {
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return sizes;
}

namespace {

// Reads a PNG with libpng's simplified interface: grey files (1-bit ones expanded to 0
// and 255) as ie8g, colour files as ie24RGB.
TIEBitmap ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // BGR matches the byte order of ie24RGB, which stores blue first.
    image.format = colour ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY;
    TIEBitmap bitmap;
    if (!bitmap.Allocate(static_cast<int>(image.width), static_cast<int>(image.height),
                         colour ? TIEPixelFormat::ie24RGB : TIEPixelFormat::ie8g)) {
        // Only the header has been read here, so libpng's state must be released by hand;
        // png_image_finish_read releases it itself, even when it fails.
        png_image_free(&image);
        return {};
    }
    if (png_image_finish_read(&image, nullptr, bitmap.Pixels().data(),
                              static_cast<png_int_32>(bitmap.RowLength()), nullptr) == 0) {
        return {};
    }
    return bitmap;
}

}  // namespace

std::vector<TIEBitmap> PdfImages(const std::string& pdfPath, const std::string& scratchDir) {
    const fs::path dir = fs::path(scratchDir) / "images";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ToolResult r =
        RunTool("pdfimages -png " + ShellQuote(pdfPath) + " " + ShellQuote((dir / "img").string()));
    std::vector<fs::path> files;
    if (r.status != 0) return {};
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // Directory order is unspecified; pdfimages numbers its files with at least three digits
    // (img-000, img-001), so up to 1000 images sort by name into file order.
    std::sort(files.begin(), files.end());
    std::vector<TIEBitmap> images;
    // An unreadable PNG stays in the list as an empty bitmap, so the count and positions still
    // match the extracted files.
    for (const auto& file : files) images.push_back(ReadPng(file.string()));
    return images;
}

std::string RenderProblems(const std::string& pdfPath, const std::string& scratchDir) {
    const fs::path prefix = fs::path(scratchDir) / "render";
    // At 9 dpi an A4 page of 595 by 842 points is only about 75 by 106 pixels, which keeps
    // rendering cheap.
    const ToolResult r = RunTool("pdftoppm -r 9 " + ShellQuote(pdfPath) + " " + ShellQuote(prefix.string()));
    if (r.status == 0 && r.output.empty()) return {};
    return "pdftoppm status " + std::to_string(r.status) + ": " + r.output;
}

std::vector<std::string> RenderedPages(const std::string& pdfPath, int dpi, const std::string& scratchDir) {
    const fs::path dir = fs::path(scratchDir) / "pages";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ToolResult r = RunTool("pdftoppm -gray -r " + std::to_string(dpi) + " " + ShellQuote(pdfPath) + " " +
                                 ShellQuote((dir / "page").string()));
    if (r.status != 0) return {};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // pdftoppm pads page numbers to one width within a document (page-01 to page-12), so name
    // order is page order.
    std::sort(files.begin(), files.end());
    std::vector<std::string> pages;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return pages;
}

namespace {

TIEBitmap AsGreyIfBilevel(const TIEBitmap& bitmap) {
    return bitmap.PixelFormat() == TIEPixelFormat::ie1g ? formats::ConvertedCopy(bitmap, TIEPixelFormat::ie8g)
                                                        : bitmap;
}

// Absolute differences of every sample of two same-size bitmaps (ie1g taken as ie8g);
// empty when formats or sizes differ.
std::vector<int> SampleDifferences(const TIEBitmap& first, const TIEBitmap& second) {
    const TIEBitmap a = AsGreyIfBilevel(first);
    const TIEBitmap b = AsGreyIfBilevel(second);
    // Two empty bitmaps also end here, so callers cannot tell them from a mismatch.
    if (a.PixelFormat() != b.PixelFormat() || a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) {
        return {};
    }
    // Counts only the samples of real pixels, so padding at the end of a row is never compared.
    const auto samples = static_cast<std::size_t>(a.Width() * a.ChannelCount());
    std::vector<int> diffs;
    diffs.reserve(samples * static_cast<std::size_t>(a.Height()));
    for (int y = 0; y < a.Height(); ++y) {
        // The bytes are promoted to int before subtracting, so 3 - 250 gives 247 and does not
        // wrap.
        for (std::size_t i = 0; i < samples; ++i) diffs.push_back(std::abs(a.Row(y)[i] - b.Row(y)[i]));
    }
    return diffs;
}

}  // namespace

int MaxSampleDifference(const TIEBitmap& a, const TIEBitmap& b) {
    const std::vector<int> diffs = SampleDifferences(a, b);
    // Real results lie in 0 to 255; a test that sets only an upper limit would accept the -1 of
    // mismatched bitmaps.
    return diffs.empty() ? -1 : *std::max_element(diffs.begin(), diffs.end());
}

double MeanSampleDifference(const TIEBitmap& a, const TIEBitmap& b) {
    const std::vector<int> diffs = SampleDifferences(a, b);
    if (diffs.empty()) return -1;
    double total = 0;
    for (const int d : diffs) total += d;
    return total / static_cast<double>(diffs.size());
}

TIEBitmap MakeBilevelPage(int width, int height, unsigned seed) {
    TIEBitmap page;
    if (!page.Allocate(width, height, TIEPixelFormat::ie1g)) return page;
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    // Unsigned arithmetic wraps by definition, so a seed gives the same page on each run.
    unsigned state = seed * 2654435761u + 12345u;
    auto next = [&state](int bound) {
        state = state * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat with short periods in this kind of generator.
        return static_cast<int>((state >> 8) % static_cast<unsigned>(bound));
    };
    // Lines of "words": short black strokes of varied width and height.
    for (int line = 4; line + 12 < height; line += 18) {
        for (int x = 6; x + 10 < width;) {
            // Strokes are 2 to 9 pixels wide and 6 to 12 high, so the loop limits keep them inside
            // the page; below 17 pixels in either direction it stays white.
            const int w = 2 + next(8);
            const int h = 6 + next(7);
            for (int yy = line; yy < line + h; ++yy) {
                for (int xx = x; xx < x + w; ++xx) page.SetBit(xx, yy, false);
            }
            // Leaves 1 to 6 white pixels between strokes, so neighbours never merge.
            x += w + 1 + next(6);
        }
    }
    return page;
}

TIEBitmap MakeColourPage(int width, int height) {
    TIEBitmap page;
    if (!page.Allocate(width, height, TIEPixelFormat::ie24RGB)) return page;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = page.Row(y);
        for (int x = 0; x < width; ++x) {
            // Squares of 32 pixels alternate: (40, 10) gives 1 + 0, odd, so it shows the gradient.
            const bool block = (x / 32 + y / 32) % 2 == 0;
            // Blue runs from 0 to 255 across the page outside the blocks, green from top to bottom
            // everywhere; max keeps a page one pixel wide or high from dividing by zero.
            row[3 * x] = static_cast<std::uint8_t>(block ? 40 : x * 255 / std::max(1, width - 1));
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            row[3 * x + 2] = static_cast<std::uint8_t>(block ? 220 : 128);
        }
    }
    return page;
}

}  // namespace pagimo::testing
