// Reading a searchable PDF back with poppler's tools, and the engine's own reading of a
// page to hold it against, for the command-line tests of searchable PDFs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "formats/pdf_text_layer.h"
#include "formats/stream.h"
#include "ocr/bmp_writer.h"
#include "ocr/word_boxes.h"
#include "tests/support/pdf_oracle.h"

namespace pagimo::app {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A word as "pdftotext -bbox" finds it: points from the shown page's top left corner.
struct PdfWord {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// The words of page `page` (from 1) of the PDF, or of every page for 0.
inline std::vector<PdfWord> PdfWords(const std::string& pdf, int page = 0) {
    using testing::ShellQuote;
    const std::string pages = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page)
                                       : std::string();
    const auto r = testing::RunTool("pdftotext -bbox" + pages + " " + ShellQuote(pdf) + " -");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<PdfWord> words;
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), word); it != std::sregex_iterator();
         ++it)
        words.push_back(
            {(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return words;
}

// The engine's own text and word boxes for a page, from the system's engine run on the
// page as it is (clean-up level 0 gives the engine the page unchanged); `scratch` names
// the files it uses, without their extension.
inline std::pair<std::string, std::vector<formats::TextLine>> EngineOwnReading(const formats::TIEBitmap& page,
                                                                               const std::string& scratch) {
    using testing::ShellQuote;
    formats::MemoryStream bmp;
    formats::TIOParamsVals params;
    EXPECT_EQ(ocr::WriteBmpStream(bmp, page, params), formats::Status::Ok);
    std::ofstream(scratch + ".bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.bytes().data()),
               static_cast<std::streamsize>(bmp.bytes().size()));
    testing::RunTool("OMP_THREAD_LIMIT=1 tesseract " + ShellQuote(scratch + ".bmp") + " " +
                     ShellQuote(scratch) + " -c tessedit_create_txt=1 -c tessedit_create_tsv=1");
    const std::string tsv = ReadAll(scratch + ".tsv");
    auto lines = ocr::parseWordBoxes({reinterpret_cast<const std::uint8_t*>(tsv.data()), tsv.size()},
                                     page.Width(), page.Height());
    EXPECT_TRUE(lines);
    return {ReadAll(scratch + ".txt"), lines.value_or(std::vector<formats::TextLine>{})};
}

// Each extracted word over the engine's own box for it, in the engine's reading order,
// at `scale` points a pixel: across exactly, and down within its line's band, which the
// word's own box lies in (2 points either way).
inline void ExpectWordsOverTheirBoxes(const std::vector<PdfWord>& words,
                                      const std::vector<formats::TextLine>& own, double scale) {
    std::size_t n = 0;
    for (const auto& line : own)
        for (const auto& word : line.words) {
            ASSERT_LT(n, words.size());
            const PdfWord& got = words[n++];
            EXPECT_EQ(got.text, word.text);
            EXPECT_NEAR(got.xMin, word.box.left * scale, 2.0) << word.text;
            EXPECT_NEAR(got.xMax, (word.box.left + word.box.width) * scale, 2.0) << word.text;
            EXPECT_LE(got.yMin, word.box.top * scale + 2.0) << word.text;
            EXPECT_GE(got.yMax, (word.box.top + word.box.height) * scale - 2.0) << word.text;
            EXPECT_NEAR(got.yMax, (line.box.top + line.box.height) * scale, 2.0) << word.text;
        }
    EXPECT_EQ(n, words.size());
}

}  // namespace pagimo::app
