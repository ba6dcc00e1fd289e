// Independent checks of written PDF files with qpdf and poppler's tools, shared by the
// writer's tests and the command-line tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace pagimo::testing {

struct ToolResult {
    int status = -1;     // exit status, -1 when the tool could not run
    std::string output;  // standard output and standard error together
};

// Runs a shell command line (arguments quoted by the caller) and collects its output.
ToolResult RunTool(const std::string& commandLine);

// Quotes one argument for the shell.
std::string ShellQuote(const std::string& text);

// Empty when "qpdf --check" accepts the file without error or warning, else its report.
std::string QpdfProblems(const std::string& pdfPath);

// Page sizes in points as pdfinfo reports them, in page order.
struct PageSize {
    double width = 0;
    double height = 0;
};
std::vector<PageSize> PdfPageSizes(const std::string& pdfPath);

// Every image of the file as "pdfimages -png" extracts it, in file order: grey images
// (bilevel ones as 0 and 255) as ie8g, colour images as ie24RGB. scratchDir receives
// the files.
std::vector<formats::TIEBitmap> PdfImages(const std::string& pdfPath, const std::string& scratchDir);

// Empty when pdftoppm renders every page at low resolution with exit status 0 and no
// message, else its output.
std::string RenderProblems(const std::string& pdfPath, const std::string& scratchDir);

// Every page as "pdftoppm -gray" renders it at dpi, in page order: the bytes of each PGM
// file; empty when pdftoppm fails. scratchDir receives the files.
std::vector<std::string> RenderedPages(const std::string& pdfPath, int dpi, const std::string& scratchDir);

// Largest absolute difference between two bitmaps' samples of the same size; an ie1g
// bitmap is compared as ie8g (0 and 255). -1 when formats or sizes differ.
int MaxSampleDifference(const formats::TIEBitmap& a, const formats::TIEBitmap& b);

// Mean absolute difference of two bitmaps' samples of the same size, ie1g compared as
// ie8g; -1 when formats or sizes differ.
double MeanSampleDifference(const formats::TIEBitmap& a, const formats::TIEBitmap& b);

// Test bitmaps: a bilevel page of text-like strokes and a colour gradient page with
// coloured blocks. Every size and seed gives different content.
formats::TIEBitmap MakeBilevelPage(int width, int height, unsigned seed = 1);
formats::TIEBitmap MakeColourPage(int width, int height);

}  // namespace pagimo::testing
