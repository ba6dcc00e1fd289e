/*
 * Runs command-line PDF tools on a file and turns their output into values that tests can compare:
 * problem texts, page sizes and bitmaps. RunTool starts every tool, and ShellQuote must wrap each
 * path because the command goes through a shell. QpdfProblems and RenderProblems return an empty
 * string when nothing is wrong. PdfImages lets the tool write image files into a scratch folder
 * and loads them with ReadPnm. The remaining functions generate repeatable test pages and measure
 * how far two bitmaps differ.
 */
#include "tests/formats/pdf_oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/wait.h>

namespace pagimo::testing {

namespace fs = std::filesystem;
using formats::TIEBitmap;
using formats::TIEPixelFormat;

// Collects standard output and standard error as one text, since callers search it for warnings as
// well as results.
ToolResult RunTool(const std::string& commandLine) {
    ToolResult result;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // pclose waits for the command and yields its wait status, so it comes after the output has
    // been read to the end.
    const int status = ::pclose(pipe);
    // An end by signal gives -1. A tool that is not installed gives the shell's own exit code 127,
    // so callers see a failure and not an empty success.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new quote opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string QpdfProblems(const std::string& pdfPath) {
    const ToolResult r = RunTool("qpdf --check " + ShellQuote(pdfPath));
    // Exit code, absence of warnings and the success sentence must all agree, so unexpected output
    // counts as a problem.
    if (r.status == 0 && r.output.find("WARNING") == std::string::npos &&
        r.output.find("No syntax or stream encoding errors") != std::string::npos) {
        return {};
    }
    return "qpdf status " + std::to_string(r.status) + ": " + r.output;
}

std::vector<PageSize> PdfPageSizes(const std::string& pdfPath) {
    // The page range makes pdfinfo print one numbered size line per page. The pattern requires
    // that number, and pages beyond 100000 are not listed.
    const ToolResult r = RunTool("pdfinfo -f 1 -l 100000 " + ShellQuote(pdfPath));
    std::vector<PageSize> sizes;
    static const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), line);
         it != std::sregex_iterator(); ++it) {
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    }
    // The exit status is not consulted: when the tool prints no size lines the result is an empty
    // vector, so tests should check the count.
    return sizes;
}

namespace {

// Reads the next header token of a PNM file, skipping white space and comments.
bool NextToken(const std::string& data, std::size_t& pos, std::string& token) {
    token.clear();
    while (pos < data.size()) {
        if (data[pos] == '#') {
            while (pos < data.size() && data[pos] != '\n') ++pos;
        } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
            ++pos;
        } else {
            break;
        }
    }
    // Stops on the white space after the token without consuming it. ReadPnm relies on this to
    // step over exactly one byte before the samples.
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) {
        token += data[pos++];
    }
    return !token.empty();
}

// Returns an empty bitmap when the file cannot be read, the header ends early, allocation fails or
// samples are missing.
TIEBitmap ReadPnm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    std::size_t pos = 0;
    std::string magic, w, h, maxval;
    if (!NextToken(data, pos, magic) || !NextToken(data, pos, w) || !NextToken(data, pos, h)) {
        return {};
    }
    // P4 has no maximum value field; reading one would swallow sample bytes.
    if (magic != "P4" && !NextToken(data, pos, maxval)) return {};
    ++pos;  // the single white-space byte before the samples
    const int width = std::stoi(w);
    const int height = std::stoi(h);
    const TIEPixelFormat format = magic == "P4"   ? TIEPixelFormat::ie1g
                                  : magic == "P5" ? TIEPixelFormat::ie8g
                                                  : TIEPixelFormat::ie24RGB;
    TIEBitmap bitmap;
    if (!bitmap.Allocate(width, height, format)) return {};
    // Rows are packed, and bilevel rows are padded to whole bytes: width 10 takes (10 + 7) / 8 = 2
    // bytes, or 30 bytes in colour.
    const std::size_t rowBytes = format == TIEPixelFormat::ie1g
                                     ? static_cast<std::size_t>(width + 7) / 8
                                     : static_cast<std::size_t>(width) *
                                           static_cast<std::size_t>(bitmap.ChannelCount());
    if (data.size() < pos + rowBytes * static_cast<std::size_t>(height)) return {};
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(data.data()) + pos +
                          rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* dst = bitmap.Row(y);
        if (format == TIEPixelFormat::ie1g) {
            // PBM: 1 = black; the page bitmap: 1 = white.
            for (std::size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
        } else if (format == TIEPixelFormat::ie8g) {
            std::copy(src, src + rowBytes, dst);
        } else {
            for (int x = 0; x < width; ++x) {
                // PNM stores red first and the bitmap blue first, so the outer two bytes change
                // places.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    return bitmap;
}

}  // namespace

std::vector<TIEBitmap> PdfImages(const std::string& pdfPath, const std::string& scratchDir) {
    const fs::path dir = fs::path(scratchDir) / "images";
    // Files left by an earlier call would otherwise be returned as images of this PDF.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ToolResult r =
        RunTool("pdfimages " + ShellQuote(pdfPath) + " " + ShellQuote((dir / "img").string()));
    std::vector<fs::path> files;
    if (r.status != 0) return {};
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // Directory iteration has no defined order. The tool puts a zero-padded number in each name,
    // so sorting restores the order of extraction.
    std::sort(files.begin(), files.end());
    std::vector<TIEBitmap> images;
    // A file that cannot be read still adds an empty bitmap, which keeps later images at their
    // index.
    for (const auto& file : files) images.push_back(ReadPnm(file.string()));
    return images;
}

std::string RenderProblems(const std::string& pdfPath, const std::string& scratchDir) {
    const fs::path prefix = fs::path(scratchDir) / "render";
    // At 9 dots per inch a 612x792 point page is only about 77x99 pixels, enough to make the tool
    // interpret the page quickly. The pictures are not examined.
    const ToolResult r =
        RunTool("pdftoppm -r 9 " + ShellQuote(pdfPath) + " " + ShellQuote(prefix.string()));
    if (r.status == 0 && r.output.empty()) return {};
    return "pdftoppm status " + std::to_string(r.status) + ": " + r.output;
}

// Returns -1 for bitmaps that are empty or differ in size or format, otherwise 0 to 255. A test
// that checks only an upper bound would accept the -1.
int MaxSampleDifference(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat() || a.Width() != b.Width() ||
        a.Height() != b.Height() || a.Empty()) {
        return -1;
    }
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.PixelFormat() == TIEPixelFormat::ie1g) {
                // Black against white is the largest possible difference, so the search can end at
                // the first unequal bit.
                if (a.GetBit(x, y) != b.GetBit(x, y)) return 255;
                continue;
            }
            const int channels = a.ChannelCount();
            for (int c = 0; c < channels; ++c) {
                const int i = x * channels + c;
                worst = std::max(worst, std::abs(a.Row(y)[i] - b.Row(y)[i]));
            }
        }
    }
    return worst;
}

double MeanSampleDifference(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.PixelFormat() != b.PixelFormat() || a.Width() != b.Width() ||
        a.Height() != b.Height() || a.Empty()) {
        return -1;
    }
    const bool bilevel = a.PixelFormat() == TIEPixelFormat::ie1g;
    const int channels = bilevel ? 1 : a.ChannelCount();
    double total = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (bilevel) {
                // A wrong bit counts as 255 to share the 8-bit scale: one wrong pixel in a 10x10
                // bilevel page gives 255 / 100 = 2.55.
                total += a.GetBit(x, y) != b.GetBit(x, y) ? 255 : 0;
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                const int i = x * channels + c;
                total += std::abs(a.Row(y)[i] - b.Row(y)[i]);
            }
        }
    }
    return total / (static_cast<double>(a.Width()) * a.Height() * channels);
}

TIEBitmap MakeBilevelPage(int width, int height, unsigned seed) {
    TIEBitmap page;
    if (!page.Allocate(width, height, TIEPixelFormat::ie1g)) return page;
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    // Unsigned arithmetic wraps by definition, so a seed gives the same page on platforms with
    // 32-bit unsigned. The shift in next drops the low bits, which repeat after short periods in
    // such a generator.
    unsigned state = seed * 2654435761u + 12345u;
    auto next = [&state](int bound) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(bound));
    };
    // Lines of "words": short black strokes of varied width and height.
    for (int line = 4; line + 12 < height; line += 18) {
        for (int x = 6; x + 10 < width;) {
            // Widths run from 2 to 9 and heights from 6 to 12, so the loop conditions keep strokes
            // inside the page, and the line step of 18 leaves at least 6 white rows. The order of
            // the next calls is part of the pattern; changing it changes every page.
            const int w = 2 + next(8);
            const int h = 6 + next(7);
            for (int yy = line; yy < line + h; ++yy) {
                for (int xx = x; xx < x + w; ++xx) page.SetBit(xx, yy, false);
            }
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
            const bool block = (x / 32 + y / 32) % 2 == 0;
            // Alternate 32-pixel squares hold a constant or a horizontal ramp: at width 101, x =
            // 50, y = 0 the ramp gives 50 * 255 / 100 = 127. The max avoids dividing by zero on a
            // page one pixel wide.
            row[3 * x] = static_cast<std::uint8_t>(block ? 40 : x * 255 / std::max(1, width - 1));
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            row[3 * x + 2] = static_cast<std::uint8_t>(block ? 220 : 128);
        }
    }
    return page;
}

}  // namespace pagimo::testing
