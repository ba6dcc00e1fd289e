// The OCR run with the real engine on pages of known text rendered at 300 dpi.
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/bitmap_transform.h"
#include "ocr/ocr_run.h"
#include "platform/work_folders.h"
#include "tests/support/text_metrics.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;

// Rows [top, bottom) of a block of text: the heading or one paragraph.
struct Block {
    int top;
    int bottom;
};

bool rowHasInk(const formats::TIEBitmap& page, int y) {
    for (int x = 0; x < page.Width(); ++x)
        if (!page.GetBit(x, y)) return true;
    return false;
}

// Splits the page into blocks of inked rows separated by more than minGap white rows. The
// lines of a paragraph are a few rows apart; paragraphs are a blank line apart.
std::vector<Block> textBlocks(const formats::TIEBitmap& page, int minGap) {
    std::vector<Block> blocks;
    int lastInk = -minGap - 1;
    for (int y = 0; y < page.Height(); ++y) {
        if (!rowHasInk(page, y)) continue;
        if (y - lastInk > minGap) blocks.push_back({y, y + 1});
        blocks.back().bottom = y + 1;
        lastInk = y;
    }
    return blocks;
}

// Leftmost and rightmost inked columns + 1.
std::pair<int, int> inkColumns(const formats::TIEBitmap& page) {
    int left = page.Width();
    int right = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (!page.GetBit(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    return {left, right};
}

std::vector<std::string> paragraphsOf(const std::string& body) {
    std::vector<std::string> paragraphs;
    std::size_t start = 0;
    for (std::size_t end; (end = body.find("\n\n", start)) != std::string::npos; start = end + 2)
        paragraphs.push_back(body.substr(start, end - start));
    paragraphs.push_back(body.substr(start));
    return paragraphs;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The words of a text, lower case, without punctuation.
std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

// Adds black specks on white: single pixels and two-pixel dominoes, each placed only where
// it and its one-pixel surround are white, so every speck stands alone.
void addSpecks(formats::TIEBitmap& page, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> xs(1, page.Width() - 3);
    std::uniform_int_distribution<int> ys(1, page.Height() - 3);
    std::uniform_int_distribution<int> shapes(0, 2);
    for (int placed = 0; placed < count;) {
        const int x = xs(random);
        const int y = ys(random);
        const int shape = shapes(random);  // 0: one pixel, 1: across, 2: down
        const int w = shape == 1 ? 2 : 1;
        const int h = shape == 2 ? 2 : 1;
        bool white = true;
        for (int dy = -1; dy <= h && white; ++dy)
            for (int dx = -1; dx <= w && white; ++dx) white = page.GetBit(x + dx, y + dy);
        if (!white) continue;
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx) page.SetBit(x + dx, y + dy, false);
        ++placed;
    }
}

class OcrEndToEnd : public ::testing::Test {
protected:
    static constexpr int kPadding = 100;  // white kept around the text: wider than the margins painted

    static void SetUpTestSuite() {
        s_dir = fs::temp_directory_path() / ("pagimo_ocr_e2e_" + std::to_string(::getpid()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir);
        const platform::WorkFolders folders =
            platform::prepareWorkFolders(s_dir.string(), ::getuid());
        platform::copyEngine(std::string(PAGIMO_BIN_DIR) + "/ocr", folders);
        s_workFolder = folders.workFolder;

        const assets::SamplePage& sample = assets::kSamplePages[0];
        s_heading = sample.heading;
        s_paragraphs = paragraphsOf(sample.body);
        const formats::TIEBitmap full =
            assets::toBilevel(assets::renderTextPage(sample.heading, sample.body));
        // The page cut down to its text and a white border, so the engine has less to scan.
        const auto [left, right] = inkColumns(full);
        const std::vector<Block> blocks = textBlocks(full, 40);
        s_page = app::CropBitmap(full, left - kPadding, blocks.front().top - kPadding,
                                 right - left + 2 * kPadding,
                                 blocks.back().bottom - blocks.front().top + 2 * kPadding);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static std::string expectedText() {
        std::string text = s_heading;
        for (const std::string& p : s_paragraphs) text += "\n" + p;
        return text;
    }

    static std::string recognise(const formats::TIEBitmap& page, int cleanupLevel) {
        OcrSettings settings;
        settings.workFolder = s_workFolder;
        settings.cleanupLevel = cleanupLevel;
        settings.rejectionLevel = 0;
        const OcrResult result = runOcr(page, {}, settings);
        EXPECT_EQ(result.engine, EngineOutcome::Done);
        EXPECT_TRUE(result.lines) << "the engine wrote no text";
        return result.lines ? joinLines(*result.lines) : std::string();
    }

    static inline fs::path s_dir;
    static inline std::string s_workFolder;
    static inline std::string s_heading;
    static inline std::vector<std::string> s_paragraphs;
    static inline formats::TIEBitmap s_page;
};

struct LevelCase {
    int cleanupLevel;
    double maxErrorRate;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << "level " << c.cleanupLevel << ", at most " << 100 * c.maxErrorRate << "% errors";
}

class OcrLevels : public OcrEndToEnd, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(OcrLevels, PageGivesItsText) {
    const LevelCase c = GetParam();
    const std::string text = recognise(s_page, c.cleanupLevel);
    const double rate = test::characterErrorRate(text, expectedText());
    std::printf("clean-up level %d: character error rate %.2f%%\n", c.cleanupLevel, 100 * rate);
    EXPECT_LE(rate, c.maxErrorRate) << text;
}

INSTANTIATE_TEST_SUITE_P(CleanupLevels, OcrLevels,
                         ::testing::Values(LevelCase{0, 0.02}, LevelCase{1, 0.02},
                                           LevelCase{2, 0.02}, LevelCase{3, 0.02}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                             return "Level" + std::to_string(p.param.cleanupLevel);
                         });

TEST_F(OcrEndToEnd, SelectionGivesOnlyItsParagraph) {
    const std::vector<Block> blocks = textBlocks(s_page, 40);
    ASSERT_EQ(blocks.size(), s_paragraphs.size() + 1) << "heading and paragraphs";
    const std::size_t chosen = 2;
    const Block& b = blocks[chosen + 1];
    const formats::TIEBitmap selection =
        app::CropBitmap(s_page, 0, b.top - 60, s_page.Width(), b.bottom - b.top + 120);
    const std::string text = recognise(selection, 1);
    EXPECT_LE(test::characterErrorRate(text, s_paragraphs[chosen]), 0.02) << text;

    std::set<std::string> foreign = wordsOf(expectedText());
    for (const std::string& w : wordsOf(s_paragraphs[chosen])) foreign.erase(w);
    for (const std::string& w : wordsOf(text))
        EXPECT_EQ(foreign.count(w), 0u) << "\"" << w << "\" belongs to another paragraph";
}

TEST_F(OcrEndToEnd, CleanupHelpsOnASpeckledPage) {
    formats::TIEBitmap speckled = s_page;
    addSpecks(speckled, 30000, 12345);
    const double rate0 = test::characterErrorRate(recognise(speckled, 0), expectedText());
    const double rate2 = test::characterErrorRate(recognise(speckled, 2), expectedText());
    std::printf("specks: character error rate %.2f%% at level 0, %.2f%% at level 2\n",
                100 * rate0, 100 * rate2);
    EXPECT_LT(rate2, rate0);
}

}  // namespace
}  // namespace pagimo::ocr

// One QGuiApplication for the text rendering, on the offscreen platform unless one is
// named; one engine thread per run, as the tests run engines side by side.
int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
