// pagimo-cli ocr on pages fed the wrong way round or crooked, with the real engine: pages
// turned by quarter turns and skewed by 6 and 8 degrees read as level pages, and their
// searchable PDF keeps each page image as stored, shown upright, its words where they
// stand. Stand-in engines for a page with ink that gives no text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/document_io.h"
#include "ocr/rotation.h"
#include "tests/app/cli_run.h"
#include "tests/app/searchable_oracle.h"
#include "tests/ocr/turned_page.h"
#include "tests/support/fake_engine.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

constexpr double kPi = 3.14159265358979323846;

// The words of a text, lower case, in order: runs of letters and digits.
std::vector<std::string> WordsOf(const std::string& text) {
    std::vector<std::string> words;
    const std::regex word(R"(\w+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        std::string w = it->str();
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words.push_back(w);
    }
    return words;
}

// How many words one list has that the other has not, counted with repeats.
std::size_t WordsApart(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::map<std::string, int> count;
    for (const std::string& w : a) ++count[w];
    for (const std::string& w : b) --count[w];
    std::size_t apart = 0;
    for (const auto& [w, n] : count) apart += static_cast<std::size_t>(std::abs(n));
    return apart;
}

// Sample page `index` at 300 dpi, turned counter-clockwise by `quarterTurns` quarter turns
// and by `degrees` about its middle as a crooked feed turns it, bilevel.
formats::TIEBitmap ScannedPage(std::size_t index, int quarterTurns, double degrees) {
    const QImage grey = test::renderSampleGreyPage(index);
    return ocr::rotateQuarterTurns(test::turnedBilevelPage(grey, degrees), quarterTurns);
}

class CliOrientationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_temp.emplace("pagimo_cli_orient");
        s_dir = s_temp->path();
        fs::create_directories(s_dir / "temp");
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    static void SaveDocument(const std::string& name, const std::vector<formats::TIEBitmap>& pages) {
        PageList list;
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        for (const formats::TIEBitmap& page : pages) list.InsertImage(page, params);
        SaveTiffDocument(list, Path(name));
    }

    static CliResult Cli(const std::string& arguments, const std::string& cli = PAGIMO_CLI_PATH,
                         const std::string& temp = Path("temp")) {
        return RunCli(cli, arguments, Path("stderr.txt"), "TEMP=" + ShellQuote(temp));
    }

    static std::vector<formats::TextLine> EngineOwnLines(const formats::TIEBitmap& page) {
        return EngineOwnReading(page, Path("own")).second;
    }

    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
};

std::string Expected(std::size_t sample) {
    return std::string(assets::kSamplePages.at(sample).heading) + "\n" + assets::kSamplePages.at(sample).body;
}

// Pages as feeds deliver them, read with the defaults (straightening on) and, for pages
// lying on their side or upside down, --rotate-pages; read as they lie, most read badly
// (the engine itself reads a page lying on its right side).
TEST_F(CliOrientationTest, TurnedAndSkewedPagesReadAsLevelPages) {
    struct Case {
        const char* name;
        std::size_t sample;
        int quarterTurns;
        double degrees;
        const char* options;
        double asItLiesAtLeast;  // error rate read as it lies
    };
    const Case cases[] = {
        {"on its left side", 0, 1, 0, " --rotate-pages", 0.2},
        {"upside down", 1, 2, 0, " --rotate-pages", 0.2},
        {"on its right side", 2, 3, 0, " --rotate-pages", 0},
        {"skewed by 6 degrees", 1, 0, 6, "", 0.2},
        {"skewed by 8 degrees the other way", 2, 0, -8, "", 0.2},
        {"on its side and skewed", 0, 3, 6, " --rotate-pages", 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDocument("fed.tif", {ScannedPage(c.sample, c.quarterTurns, c.degrees)});
        const std::string doc = "ocr " + ShellQuote(Path("fed.tif")) + " --rejection 0";
        const CliResult read = Cli(doc + c.options);
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.err, "");
        const CliResult asItLies = Cli(doc + " --no-deskew");
        ASSERT_EQ(asItLies.status, 0) << asItLies.err;
        const double rate = test::characterErrorRate(read.out, Expected(c.sample));
        const double before = test::characterErrorRate(asItLies.out, Expected(c.sample));
        std::printf("%s: character error rate %.2f%%, %.2f%% as it lies\n", c.name, 100 * rate, 100 * before);
        EXPECT_LE(rate, 0.01) << read.out;
        EXPECT_GE(before, c.asItLiesAtLeast) << "the page reads well as it lies; the case shows nothing";
    }
}

// A page lying on its side: the PDF keeps the image as stored, its page rotation shows it
// upright, and every word lies where the engine finds it on the upright page.
TEST_F(CliOrientationTest, SearchablePdfShowsATurnedPageUpright) {
    const formats::TIEBitmap stored = ScannedPage(0, 1, 0);
    SaveDocument("side.tif", {stored});
    const std::string pdf = Path("side.pdf");
    const CliResult r =
        Cli("ocr " + ShellQuote(Path("side.tif")) + " --pdf " + ShellQuote(pdf) + " --rotate-pages --jobs 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 of 1 pages recognised\n");
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    EXPECT_NE(RunTool("pdfinfo " + ShellQuote(pdf)).output.find("Page rot:        90"), std::string::npos);
    const auto images = testing::PdfImages(pdf, (s_dir / "side-images").string());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(testing::MaxSampleDifference(images[0], stored), 0) << "the image as stored";

    const CliResult text = Cli("ocr " + ShellQuote(Path("side.tif")) + " --text " +
                               ShellQuote(Path("side.txt")) + " --rotate-pages");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(WordsOf(RunTool("pdftotext " + ShellQuote(pdf) + " -").output),
              WordsOf(ReadAll(Path("side.txt"))));

    // Shown upright the page is the stored one turned a quarter turn clockwise: A4 upright.
    const double scale = 595.0 / 2480.0;
    const std::vector<formats::TextLine> own = EngineOwnLines(ocr::rotateQuarterTurns(stored, -1));
    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_GT(words.size(), 100u);
    ExpectWordsOverTheirBoxes(words, own, scale);
}

// A crooked page: the PDF keeps the image as stored and lays the words along its turned
// lines, each word starting where the turn took it; extraction gives the words of --text
// (in order where it keeps the content's order: its layout analysis takes turned lines
// apart, and may join a word or two of neighbouring lines).
TEST_F(CliOrientationTest, SearchablePdfLaysTheWordsAlongSkewedLines) {
    const double degrees = 6.0;
    const formats::TIEBitmap stored = ScannedPage(1, 0, degrees);
    SaveDocument("skewed.tif", {stored});
    const std::string pdf = Path("skewed.pdf");
    const CliResult r =
        Cli("ocr " + ShellQuote(Path("skewed.tif")) + " --pdf " + ShellQuote(pdf) + " --jobs 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    EXPECT_NE(RunTool("pdfinfo " + ShellQuote(pdf)).output.find("Page rot:        0"), std::string::npos);
    const auto images = testing::PdfImages(pdf, (s_dir / "skewed-images").string());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(testing::MaxSampleDifference(images[0], stored), 0) << "the image as stored";

    const CliResult text =
        Cli("ocr " + ShellQuote(Path("skewed.tif")) + " --text " + ShellQuote(Path("skewed.txt")));
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> expected = WordsOf(ReadAll(Path("skewed.txt")));
    EXPECT_LE(test::characterErrorRate(ReadAll(Path("skewed.txt")), Expected(1)), 0.01);
    EXPECT_EQ(WordsOf(RunTool("pdftotext -raw " + ShellQuote(pdf) + " -").output), expected);
    const std::vector<std::string> extracted = WordsOf(RunTool("pdftotext " + ShellQuote(pdf) + " -").output);
    EXPECT_LE(WordsApart(extracted, expected), expected.size() / 20);

    // Each word starts where the turn that made the page took the word's start on the
    // level page: the level page's words, turned about the middle as the page was.
    const formats::TIEBitmap level = ScannedPage(1, 0, 0);
    const std::vector<formats::TextLine> own = EngineOwnLines(level);
    const std::vector<PdfWord> words = PdfWords(pdf);
    std::map<std::string, std::vector<PdfWord>> byText;
    for (const PdfWord& w : words) byText[w.text].push_back(w);
    const double scale = 595.0 / 2480.0;
    const double c = std::cos(degrees * kPi / 180);
    const double s = std::sin(degrees * kPi / 180);
    const double midX = level.Width() / 2.0;
    const double midY = level.Height() / 2.0;
    std::size_t checked = 0;
    for (const auto& line : own)
        for (const auto& word : line.words) {
            const auto found = byText.find(word.text);
            if (found == byText.end() || found->second.size() != 1) continue;  // only words met once
            const double dx = word.box.left - midX;
            const double dy = line.box.top + line.box.height - midY;
            const double x = (midX + c * dx + s * dy) * scale;
            const double y = (midY - s * dx + c * dy) * scale;
            EXPECT_NEAR(found->second[0].xMin, x, 3.0) << word.text;
            EXPECT_NEAR(found->second[0].yMax, y, 3.0) << word.text;
            ++checked;
        }
    EXPECT_GT(checked, 40u);
}

// A page with ink on which the engine finds no text is said so on standard error, in every
// mode; a blank page is not; the exit status stays 0.
TEST_F(CliOrientationTest, InkWithoutTextIsSaid) {
    formats::TIEBitmap blank;
    ASSERT_TRUE(blank.Allocate(1200, 1600, formats::TIEPixelFormat::ie1g));
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    SaveDocument("ink.tif", {blank, ScannedPage(0, 0, 0)});
    const fs::path root = s_dir / "stand-in";
    fs::create_directories(root / "program/ocr/tessdata");
    fs::create_directories(root / "temp");
    fs::copy_file(PAGIMO_CLI_PATH, root / "program/pagimo-cli", fs::copy_options::overwrite_existing);
    pagimo::test::WriteFakeEngine(root / "program/ocr/tesseract",
                                  "printf ' \\n\\f' > output.txt\n"
                                  "printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\t"
                                  "word_num\\tleft\\ttop\\twidth\\theight\\tconf\\ttext\\n' > output.tsv");
    const std::string cli = (root / "program/pagimo-cli").string();
    const std::string temp = (root / "temp").string();
    const std::string doc = "ocr " + ShellQuote(Path("ink.tif"));
    const std::string notice = "No text was recognised on this page.\n";
    struct Case {
        std::string arguments;
        std::string err;
    };
    const Case cases[] = {
        {doc + " --page 1", ""},
        {doc + " --page 2", "pagimo-cli: " + notice},
        {doc + " --page 2 --rect 0,0,200,200", ""},
        {doc + " --text " + ShellQuote(Path("ink.txt")), "pagimo-cli: page 2: " + notice},
        {doc + " --pdf " + ShellQuote(Path("ink.pdf")), "pagimo-cli: page 2: " + notice},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arguments);
        const CliResult r = Cli(k.arguments, cli, temp);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, k.err);
    }
}

}  // namespace
}  // namespace pagimo::app
