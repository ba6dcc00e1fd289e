#include "formats/pdf_text_layer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "formats/pdf_writer.h"
#include "formats/utf8.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::formats {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

constexpr PdfDateTime kPinnedDate{2026, 3, 7, 9, 5, 2, {}};

// A 300 dpi A4 page (2480 x 3508 pixels) on a 595 x 842 point page box.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kPaperWidth = 595;
constexpr int kPaperHeight = 842;

class TextLayerTest : public ::testing::Test {
protected:
    // Writes one white page per entry of pages, each with its lines as the text layer,
    // measured in frames[i] (default: the image itself) and shown turned by rotations[i].
    std::string WriteDocument(const std::vector<std::vector<TextLine>>& pages,
                              const std::vector<TextFrame>& frames = {},
                              const std::vector<int>& rotations = {}) {
        MemoryStream out;
        const int count = static_cast<int>(pages.size());
        const int fonts = PdfStreamWriter::FirstTrailingNumber(count);
        PdfStreamWriter writer(out, count, PdfTextLayerFontResource(fonts));
        TIOParamsVals params;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            TIEBitmap page;
            EXPECT_TRUE(page.Allocate(kWidth, kHeight, TIEPixelFormat::ie1g));
            std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
            params.PDFCompression = 2;
            PdfPageImage image;
            EXPECT_EQ(EncodePdfPage(page, params, image), Status::Ok);
            const auto layer = PdfTextLayerContent(pages[i], kWidth, kHeight, kPaperWidth, kPaperHeight,
                                                   i < frames.size() ? frames[i] : TextFrame{});
            EXPECT_EQ(writer.AddPage(std::move(image), kPaperWidth, kPaperHeight, layer,
                                     i < rotations.size() ? rotations[i] : 0),
                      Status::Ok);
        }
        EXPECT_EQ(writer.Finish(params, kPinnedDate, PdfTextLayerFontObjects(fonts)), Status::Ok);
        const std::string path = (m_dir / "layer.pdf").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.bytes().data()),
                   static_cast<std::streamsize>(out.bytes().size()));
        return path;
    }

    pagimo::test::TempFolder m_temp{"pagimo-textlayer"};
    fs::path m_dir = m_temp.path();
};

// A line of words laid out left to right from x, each word 40 pixels per character wide
// with 50 pixels between words, 60 pixels high.
TextLine Line(const std::vector<std::string>& words, int top, int x = 150) {
    // The box takes its left edge from x before the loop moves x on; the width follows at the end.
    // {"Crème", "brûlée"} gives words at 150 to 350 and 400 to 640 and a line width of 690 - 50 -
    // 150 = 490. At least one word is needed, as an empty list would give a width of -50.
    TextLine line{{x, top, 0, 60}, {}};
    for (const std::string& text : words) {
        // Counts decoded characters, not bytes, so that "è" takes 40 pixels like an ASCII letter
        // although it has two bytes in UTF-8.
        const int width = 40 * static_cast<int>(DecodeUtf8(text).size());
        line.words.push_back({text, {x, top, width, 60}});
        x += width + 50;
    }
    line.box.width = x - 50 - line.box.left;
    return line;
}

struct ExtractedWord {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// The text of an XHTML element: the entities pdftotext writes replaced.
std::string Unescaped(std::string text) {
    for (const auto& [entity, ch] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string_view(entity).size(), ch);
    }
    return text;
}

std::vector<ExtractedWord> BoxesOf(const std::string& pdf) {
    const auto result = RunTool("pdftotext -bbox " + ShellQuote(pdf) + " -");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<ExtractedWord> words;
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), word);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        words.push_back({Unescaped(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

TEST_F(TextLayerTest, WordsOfAnyScriptComeBackInLineOrderOverTheirBoxes) {
    // Accents, a ligature, Greek and Cyrillic, and characters that are delimiters in PDF
    // syntax; two pages, lines given bottom line first on the second page.
    const std::vector<std::vector<TextLine>> pages = {
        {Line({"Crème", "brûlée", "ﬁnal"}, 300), Line({"Καλημέρα", "κόσμε"}, 400),
         Line({"Привет", "мир", "(a)\\b<c>"}, 500)},
        {Line({"Ελληνικά", "и", "русский"}, 900), Line({"zweite", "Seite"}, 800)},
    };
    const std::string pdf = WriteDocument(pages);
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    EXPECT_EQ(testing::RenderProblems(pdf, m_dir.string()), "");

    const auto text = RunTool("pdftotext " + ShellQuote(pdf) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(text.output, "Crème brûlée ﬁnal\nΚαλημέρα κόσμε\nПривет мир (a)\\b<c>\n\n\f"
                           "zweite Seite\nΕλληνικά и русский\n\n\f");

    // Each word where its box is: pixels at 595 / 2480 points each, y from the top.
    const auto words = BoxesOf(pdf);
    const double scale = static_cast<double>(kPaperWidth) / kWidth;
    std::size_t n = 0;
    for (const auto& lines : pages) {
        std::vector<TextLine> sorted = lines;
        std::sort(sorted.begin(), sorted.end(),
                  [](const TextLine& a, const TextLine& b) { return a.box.top < b.box.top; });
        for (const TextLine& line : sorted)
            for (const TextWord& word : line.words) {
                ASSERT_LT(n, words.size());
                const ExtractedWord& got = words[n++];
                EXPECT_EQ(got.text, word.text);
                EXPECT_NEAR(got.xMin, word.box.left * scale, 2.0) << word.text;
                EXPECT_NEAR(got.xMax, (word.box.left + word.box.width) * scale, 2.0) << word.text;
                EXPECT_NEAR(got.yMin, word.box.top * scale, 2.0) << word.text;
                EXPECT_NEAR(got.yMax, (word.box.top + word.box.height) * scale, 2.0) << word.text;
            }
    }
    EXPECT_EQ(n, words.size());
}

// Words a narrow space apart, on a line that a speck above it made four times as tall as
// its type: extraction still parts the words, and the spaces are no part of any word.
TEST_F(TextLayerTest, WordsOfATallLineStayApart) {
    TextLine tall = Line({"alpha", "beta", "gamma"}, 300);
    int x = tall.box.left;
    for (TextWord& word : tall.words) {
        word.box.left = x;
        word.box.top = 540;
        x += word.box.width + 12;
    }
    tall.box.height = 300;
    const std::string pdf = WriteDocument({{tall, Line({"one", "two"}, 1200)}});
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    const auto text = RunTool("pdftotext " + ShellQuote(pdf) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(text.output, "alpha beta gamma\n\none two\n\n\f");
    std::vector<std::string> words;
    for (const ExtractedWord& word : BoxesOf(pdf)) words.push_back(word.text);
    EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma", "one", "two"}));
}

// Pages whose words were measured on a turned copy of the image, shown turned back by the
// page's rotation: the text comes out in its lines, each page's rotation as written. The
// words of a straightened copy come out in their order too, where the extractor keeps it
// (its layout analysis takes turned lines apart).
TEST_F(TextLayerTest, WordsOfATurnedCopyComeBackOnTheTurnedPage) {
    // On the copy turned by a quarter turn the page is kHeight wide.
    const std::vector<TextLine> wide = {Line({"first", "line", "here"}, 300, 200),
                                        Line({"second", "line"}, 400, 200)};
    const std::vector<TextFrame> frames = {{1, 0}, {2, 0}, {3, 0}, {0, 4.0}};
    const std::vector<int> rotations = {270, 180, 90, 0};
    const std::string pdf = WriteDocument({wide, wide, wide, wide}, frames, rotations);
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    const std::string page = "first line here\nsecond line\n";
    const auto text = RunTool("pdftotext -l 3 " + ShellQuote(pdf) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(text.output, page + "\n\f" + page + "\n\f" + page + "\n\f");
    const auto raw = RunTool("pdftotext -raw -f 4 " + ShellQuote(pdf) + " -");
    EXPECT_EQ(raw.output, page + "\f");
    const auto info = RunTool("pdfinfo -f 1 -l 4 " + ShellQuote(pdf));
    for (std::size_t i = 0; i < rotations.size(); ++i)
        EXPECT_NE(
            info.output.find("Page    " + std::to_string(i + 1) + " rot:   " + std::to_string(rotations[i])),
            std::string::npos)
            << info.output;
}

TEST(TextLayerContentTest, NothingToDrawGivesNoOperators) {
    const std::vector<TextLine> none;
    const std::vector<TextLine> blankWords = {{{10, 10, 50, 20}, {{"", {10, 10, 50, 20}}}}};
    EXPECT_TRUE(PdfTextLayerContent(none, 100, 100, 50, 50).empty());
    EXPECT_TRUE(PdfTextLayerContent(blankWords, 100, 100, 50, 50).empty());
    EXPECT_TRUE(PdfTextLayerContent({Line({"a"}, 0)}, 0, 0, 50, 50).empty());
}

TEST(TextLayerContentTest, CharactersOutsideTheBasicPlaneAndBadBytesBecomeReplacements) {
    // U+1F600 (four bytes), a lone continuation byte and a truncated sequence (whose two
    // bytes are each no character).
    const std::vector<TextLine> lines = {{{0, 0, 90, 30},
                                          {{"a\xF0\x9F\x98\x80"
                                            "b\x80"
                                            "c\xE2\x82",
                                            {0, 0, 90, 30}}}}};
    const auto content = PdfTextLayerContent(lines, 300, 300, 72, 72);
    const std::string text(content.begin(), content.end());
    const char codes[] = "(\0a\xFF\xFD\0b\xFF\xFD\0c\xFF\xFD\xFF\xFD) Tj";
    EXPECT_NE(text.find(std::string(codes, sizeof codes - 1)), std::string::npos) << text;
    EXPECT_NE(text.find("3 Tr"), std::string::npos);
}

// The text matrix of a line's first word, for frames of a 1000 x 2000 image drawn at half
// size on a 500 x 1000 page, worked out by hand from the frame's definition: level, the
// copy turned by one and by two quarter turns, and a copy straightened by 10 degrees
// (whose middle stays where it is: the glyphs advance level, stand square to the line).
TEST(TextLayerContentTest, TurnedFramesTurnTheTextMatrix) {
    struct Case {
        TextFrame frame;
        TextBox box;
        const char* matrix;
    };
    const Case cases[] = {
        {{0, 0}, {100, 200, 300, 50}, " 1 0 0 1 50 875 Tm "},
        {{1, 0}, {100, 200, 300, 50}, " 0 -1 1 0 375 950 Tm "},
        {{2, 0}, {100, 200, 300, 50}, " -1 0 0 -1 450 125 Tm "},
        {{0, 10}, {500, 950, 300, 50}, " 1 0 0.173648 0.984808 250 500 Tm "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        const std::vector<TextLine> lines = {{c.box, {{"word", c.box}}}};
        const auto content = PdfTextLayerContent(lines, 1000, 2000, 500, 1000, c.frame);
        const std::string text(content.begin(), content.end());
        EXPECT_NE(text.find(c.matrix), std::string::npos) << text;
    }
}

// Each word of a turned line gets its own matrix, at its own place on the line; a level
// line's next words are moved along it.
TEST(TextLayerContentTest, WordsOfATurnedLineArePlacedOneByOne) {
    const std::vector<TextLine> lines = {Line({"one", "two", "three"}, 300)};
    const auto count = [](const std::vector<std::uint8_t>& content, const std::string& what) {
        const std::string text(content.begin(), content.end());
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const auto level = PdfTextLayerContent(lines, kWidth, kHeight, kPaperWidth, kPaperHeight);
    EXPECT_EQ(count(level, " Tm "), 1u);
    EXPECT_EQ(count(level, " Td "), 2u);
    const auto turned = PdfTextLayerContent(lines, kWidth, kHeight, kPaperWidth, kPaperHeight, {0, -6.0});
    EXPECT_EQ(count(turned, " Tm "), 3u);
    EXPECT_EQ(count(turned, " Td "), 0u);
}

}  // namespace
}  // namespace pagimo::formats
