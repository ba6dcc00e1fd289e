// The OCR run with the real engine on pages of known text rendered at 300 dpi.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/core/bitmap_transform.h"
#include "ocr/ocr_run.h"
#include "ocr/skew.h"
#include "platform/work_folders.h"
#include "tests/ocr/text_page.h"
#include "tests/ocr/turned_page.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;

// Adds black specks on white: single pixels and two-pixel dominoes, each placed only where
// it and its one-pixel surround are white, so every speck stands alone.
void addSpecks(formats::TIEBitmap& page, int count, unsigned seed) {
    // The seed fixes the generator's sequence, but the standard leaves the mapping in
    // uniform_int_distribution to each library, so the specks can land elsewhere with another
    // toolchain.
    std::mt19937 random(seed);
    // The surround check below reads from x - 1 to x + 2 for a domino lying across. On a page 100
    // pixels wide x ends at 97, so the last column read is 99, the edge of the page. The rows
    // follow the same rule.
    std::uniform_int_distribution<int> xs(1, page.Width() - 3);
    std::uniform_int_distribution<int> ys(1, page.Height() - 3);
    std::uniform_int_distribution<int> shapes(0, 2);
    // The count moves on only when a speck is placed, and a rejected draw is simply drawn again.
    // The page must therefore have enough free white for the whole count, or the loop does not
    // end.
    for (int placed = 0; placed < count;) {
        const int x = xs(random);
        const int y = ys(random);
        const int shape = shapes(random);  // 0: one pixel, 1: across, 2: down
        const int w = shape == 1 ? 2 : 1;
        const int h = shape == 2 ? 2 : 1;
        bool white = true;
        // Covers the speck and its surround in one pass: 3 by 3 pixels for a single pixel, 4 by 3
        // for a domino across. Both loops stop at the first black pixel.
        for (int dy = -1; dy <= h && white; ++dy)
            for (int dx = -1; dx <= w && white; ++dx) white = page.GetBit(x + dx, y + dy);
        if (!white) continue;
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx) page.SetBit(x + dx, y + dy, false);
        ++placed;
    }
}

// Holds what the tests with the real engine share: one work folder and one rendered sample page,
// made once per test suite because they are static. Tests must leave s_text unchanged, since later
// tests of the suite compare against it.
class OcrEndToEnd : public ::testing::Test {
protected:
    // GoogleTest calls this for each suite built on the fixture, the parameterised ones included.
    // Suites run one after another, so each finds the statics emptied by the teardown before it.
    // The temp folder has to come first, as the work folder is made inside it.
    static void SetUpTestSuite() {
        s_temp.emplace("pagimo_ocr_e2e");
        s_dir = s_temp->path();
        s_workFolder = platform::WorkFolder::forOneRun({s_dir.string(), ""}, ::geteuid());
        s_text = test::renderSampleTextPage(0);
    }
    static void TearDownTestSuite() {
        // The work folder is let go before the temp folder around it is removed, the reverse of
        // the setup.
        s_workFolder = platform::WorkFolder();
        s_temp.reset();
    }

    // Runs the engine once on the page and returns its lines joined into one text. A failed run is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // the caller then goes on with an empty string.
    static std::string recognise(const formats::TIEBitmap& page, int cleanupLevel, bool selection = false,
                                 const std::vector<std::string>& languages = {},
                                 std::optional<double> straighten = {}) {
        OcrSettings settings;
        settings.straighten = straighten;
        settings.engineFolder = std::string(PAGIMO_BIN_DIR) + "/ocr";
        settings.languages = languages;
        // Derived from engineFolder, so that setting must already be filled in.
        settings.languageFolders = languageFolders(settings.engineFolder);
        settings.cleanupLevel = cleanupLevel;
        // Level 0 leaves the engine's words as they were read. A higher level filters the text,
        // which would mix the filter's losses into the measured error rates.
        settings.rejectionLevel = 0;
        settings.selection = selection;
        const OcrResult result = runOcr(page, {}, settings, s_workFolder);
        EXPECT_EQ(result.engine, EngineOutcome::Done);
        EXPECT_TRUE(result.lines) << "the engine wrote no text";
        return result.lines ? test::joinLines(*result.lines) : std::string();
    }

    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
    static inline platform::WorkFolder s_workFolder;
    static inline test::TextPage s_text;
};

// One clean-up level and the error rate it may reach, as a fraction: 0.02 is 2%.
struct LevelCase {
    int cleanupLevel;
    double maxErrorRate;
};

// GoogleTest finds this by argument-dependent lookup and shows its text for a failing case instead
// of the raw bytes of the struct.
void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << "level " << c.cleanupLevel << ", at most " << 100 * c.maxErrorRate << "% errors";
}

// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class OcrLevels : public OcrEndToEnd, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(OcrLevels, PageGivesItsText) {
    const LevelCase c = GetParam();
    const std::string text = recognise(s_text.page, c.cleanupLevel);
    const double rate = test::characterErrorRate(text, s_text.text());
    std::printf("clean-up level %d: character error rate %.2f%%\n", c.cleanupLevel, 100 * rate);
    EXPECT_LE(rate, c.maxErrorRate) << text;
}

INSTANTIATE_TEST_SUITE_P(CleanupLevels, OcrLevels,
                         ::testing::Values(LevelCase{0, 0.02}, LevelCase{1, 0.02}, LevelCase{2, 0.02},
                                           LevelCase{3, 0.02}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                             // The suffix must be unique and made of letters, digits and
                             // underscores, so the level number alone tells the cases apart:
                             // Level0 to Level3.
                             return "Level" + std::to_string(p.param.cleanupLevel);
                         });

TEST_F(OcrEndToEnd, SelectionGivesOnlyItsParagraph) {
    ASSERT_EQ(s_text.blocks.size(), s_text.paragraphs.size() + 1) << "heading and paragraphs";
    const std::size_t chosen = 2;
    const auto [x, y, width, height] = s_text.paragraphRect(chosen);
    // The selection flag keeps its default of false here; the tight crop in the next test is the
    // one that sets it.
    const std::string text = recognise(app::CropBitmap(s_text.page, x, y, width, height), 1);
    EXPECT_LE(test::characterErrorRate(text, s_text.paragraphs[chosen]), 0.02) << text;
    // The error rate alone could let a short stray word from a neighbouring paragraph pass within
    // its 2%, so foreign words are checked on their own.
    EXPECT_EQ(test::foreignWords(text, s_text, chosen), std::vector<std::string>{})
        << "words of other paragraphs";
}

// A selection drawn tightly around a paragraph's ink: the margins go around it, so its
// first line and the letters at its edges are read.
TEST_F(OcrEndToEnd, TightSelectionKeepsItsEdges) {
    ASSERT_EQ(s_text.blocks.size(), s_text.paragraphs.size() + 1) << "heading and paragraphs";
    for (const std::size_t chosen : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(chosen);
        // Block 0 is the heading, so paragraph n is block n + 1. The block count asserted above is
        // what makes this mapping hold.
        const test::Block& rows = s_text.blocks.at(chosen + 1);
        const formats::TIEBitmap band = app::CropBitmap(s_text.page, 0, rows.top, s_text.page.Width(),
                                                        rows.bottom - rows.top);
        // The ink is measured on the band of this paragraph's rows, so wider lines elsewhere on
        // the page do not loosen the crop. The width is right - left, so right counts as one past
        // the last ink column.
        const auto [left, right] = test::inkColumns(band);
        const formats::TIEBitmap tight = app::CropBitmap(band, left, 0, right - left, band.Height());
        const std::string text = recognise(tight, 1, true);
        const std::string& expected = s_text.paragraphs[chosen];
        const double rate = test::characterErrorRate(text, expected);
        std::printf("tight selection of paragraph %zu: character error rate %.2f%%\n", chosen, 100 * rate);
        EXPECT_LE(rate, 0.02) << text;
        // In a paragraph of 300 characters, 2% still allows 6 wrong ones, enough to lose a whole
        // word at an edge. Each expected word must therefore turn up; as these are sets, a
        // repeated word needs to be read only once.
        const std::set<std::string> read = test::wordsOf(text);
        for (const std::string& word : test::wordsOf(expected))
            EXPECT_EQ(read.count(word), 1u) << "lost: " << word << "\n" << text;
    }
}

TEST_F(OcrEndToEnd, CleanupHelpsOnASpeckledPage) {
    // The specks go on a separate bitmap, because s_text.page serves the other tests of the suite.
    formats::TIEBitmap speckled = s_text.page;
    addSpecks(speckled, 30000, 12345);
    const double rate0 = test::characterErrorRate(recognise(speckled, 0), s_text.text());
    const double rate2 = test::characterErrorRate(recognise(speckled, 2), s_text.text());
    std::printf("specks: character error rate %.2f%% at level 0, %.2f%% at level 2\n", 100 * rate0,
                100 * rate2);
    // Only the order of the two rates is checked. How many errors the specks cause depends on the
    // engine, so no fixed limit is set.
    EXPECT_LT(rate2, rate0);
}

// The words of a text as written, split at white space, with the punctuation at their
// ends removed (letters outside ASCII stay in their word).
std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    // Ends the current word: punctuation goes from both ends but stays inside, so "genügen." gives
    // "genügen", and a token of punctuation alone gives nothing. The casts matter because ispunct
    // is undefined for negative char values, which bytes of UTF-8 letters can be.
    const auto flush = [&] {
        while (!token.empty() && std::ispunct(static_cast<unsigned char>(token.back()))) token.pop_back();
        while (!token.empty() && std::ispunct(static_cast<unsigned char>(token.front()))) token.erase(0, 1);
        if (!token.empty()) tokens.push_back(token);
        token.clear();
    };
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) flush();
        else token += c;
    }
    // The text need not end in white space; without this call its last word would be lost.
    flush();
    return tokens;
}

// A page with a German and an English paragraph: recognised as German and English, the
// German words with umlauts and sharp s are read right far more often than in English alone.
TEST_F(OcrEndToEnd, SecondLanguageReadsItsOwnLetters) {
    const std::string german =
        "Die Größe der Übungsräume muß für fünfzehn Schüler genügen. Während der Prüfung "
        "dürfen keine Bücher geöffnet werden. Äußerst wichtige Grüße schicken wir heute "
        "an die Bürgermeisterin, deren Straße morgen früh gesperrt wird.";
    const std::string english =
        "The size of the rooms must suit fifteen pupils. During the examination no books "
        "may be opened. We send very important greetings to the mayor today.";
    const formats::TIEBitmap page = assets::toBilevel(
        assets::renderTextPage("Zweisprachige Seite", QString::fromStdString(german + "\n\n" + english)));
    std::vector<std::string> germanWords;
    // In UTF-8 each letter outside ASCII consists of bytes above 127, so this picks the words with
    // umlauts or sharp s, 17 of them here.
    for (const std::string& word : tokensOf(german))
        if (std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
            germanWords.push_back(word);
    // Gives the share of those words that do not appear exactly as written, so a single misread
    // letter loses the word. The casts keep the division from being a whole-number one.
    const auto wordErrorRate = [&](const std::string& recognised) {
        const std::vector<std::string> read = tokensOf(recognised);
        const std::set<std::string> readSet(read.begin(), read.end());
        const auto lost = std::count_if(germanWords.begin(), germanWords.end(),
                                        [&](const std::string& w) { return readSet.count(w) == 0; });
        return static_cast<double>(lost) / static_cast<double>(germanWords.size());
    };
    // With no languages named, the engine falls back on its own default, English.
    const std::string inEnglish = recognise(page, 1);
    const std::string inBoth = recognise(page, 1, false, {"deu", "eng"});
    const double englishRate = wordErrorRate(inEnglish);
    const double bothRate = wordErrorRate(inBoth);
    std::printf("%zu German words with umlauts or sharp s: %.0f%% wrong in English alone, %.0f%% "
                "in German and English\n",
                germanWords.size(), 100 * englishRate, 100 * bothRate);
    EXPECT_LT(bothRate, englishRate) << inBoth;
    // With 17 words this allows two to be lost (2/17 is about 0.12) but not three (about 0.18).
    EXPECT_LE(bothRate, 0.15) << inBoth;
    EXPECT_LE(test::characterErrorRate(inBoth, "Zweisprachige Seite\n" + german + "\n" + english), 0.03)
        << inBoth;
}

// Whole A4 pages turned as a crooked feed turns them: with the straightening the engine
// reads them as it reads level pages; without it, far worse.
struct TurnedCase {
    // Index into assets::kSamplePages, read with at(), so an index out of range throws instead of
    // reading past the end.
    std::size_t sample;
    double degrees;
};

void PrintTo(const TurnedCase& c, std::ostream* out) {
    *out << "sample page " << c.sample << " turned by " << c.degrees << " degrees";
}

class OcrTurnedPages : public OcrEndToEnd, public ::testing::WithParamInterface<TurnedCase> {};

TEST_P(OcrTurnedPages, StraighteningReadsThemAsLevelPages) {
    const TurnedCase c = GetParam();
    const assets::SamplePage& sample = assets::kSamplePages.at(c.sample);
    const std::string expected = std::string(sample.heading) + "\n" + sample.body;
    const formats::TIEBitmap page = test::turnedBilevelPage(test::renderSampleGreyPage(c.sample), c.degrees);
    const std::optional<double> turn = straighteningAngle(page);
    ASSERT_TRUE(turn.has_value());
    // The angle found is the correction, so its sign is opposite to the turn: a page turned by 4.0
    // degrees must give a value from -4.1 to -3.9.
    EXPECT_NEAR(*turn, -c.degrees, 0.1);
    const double off = test::characterErrorRate(recognise(page, 1), expected);
    // Uses the measured angle, not the known one, so an error in finding the angle also shows in
    // the text.
    const std::string text = recognise(page, 1, false, {}, turn);
    const double on = test::characterErrorRate(text, expected);
    std::printf("turned by %.1f degrees: character error rate %.2f%% as it is, %.2f%% straightened\n",
                c.degrees, 100 * off, 100 * on);
    EXPECT_LE(on, 0.005) << text;
    EXPECT_GE(off, 0.02) << "the turned page already reads well; the case shows nothing";
}

INSTANTIATE_TEST_SUITE_P(CrookedFeeds, OcrTurnedPages,
                         ::testing::Values(TurnedCase{0, 4.0}, TurnedCase{1, -3.0}, TurnedCase{2, -4.0}),
                         [](const ::testing::TestParamInfo<TurnedCase>& p) {
                             // A minus sign or a point is not allowed in a test name, so -3.0 on
                             // sample 1 becomes Page1Minus3. The fraction is cut off: 2.0 and 2.5
                             // on the same sample would collide, and names must be unique.
                             return "Page" + std::to_string(p.param.sample) +
                                    (p.param.degrees < 0 ? "Minus" : "Plus") +
                                    std::to_string(static_cast<int>(std::abs(p.param.degrees)));
                         });

// A selection of a turned page, straightened by the angle of the whole page: its
// paragraph is read without losing the ends of its lines. A level rectangle around
// turned lines also takes in the ends of the neighbouring paragraphs' lines, so only
// the chosen paragraph's words are counted.
TEST_F(OcrEndToEnd, StraightenedSelectionKeepsItsParagraph) {
    const test::TextPage level = test::renderSampleTextPage(0);
    const std::size_t chosen = 1;
    const double degrees = 2.5;
    const QImage grey = test::renderSampleGreyPage(0);
    const formats::TIEBitmap page = test::turnedBilevelPage(grey, degrees);
    const std::optional<double> turn = straighteningAngle(page);
    ASSERT_TRUE(turn.has_value());
    // The paragraph's rows on the rendered page, widened by how far the turn moves them.
    const formats::TIEBitmap full = assets::toBilevel(grey);
    const std::vector<test::Block> blocks = test::textBlocks(full);
    ASSERT_GT(blocks.size(), chosen + 1);
    // Half the page width times the tangent of the angle is how far a line's ends move up or down
    // when it turns about its middle. For 2480 columns, an A4 page at 300 dpi, and 2.5 degrees
    // that is 54 rows; the 40 spare rows make it 94.
    const int lift = static_cast<int>(full.Width() / 2 * std::tan(degrees * 3.14159265358979 / 180)) + 40;
    const test::Block& rows = blocks[chosen + 1];
    // The rows come from the level rendering but the crop is from the turned page, so it is
    // widened by lift both above and below.
    const formats::TIEBitmap selection = app::CropBitmap(page, 0, rows.top - lift, page.Width(),
                                                         rows.bottom - rows.top + 2 * lift);
    const std::string text = recognise(selection, 1, true, {}, turn);
    const std::set<std::string> read = test::wordsOf(text);
    for (const std::string& word : test::wordsOf(level.paragraphs[chosen]))
        EXPECT_EQ(read.count(word), 1u) << "lost: " << word << "\n" << text;
}

}  // namespace
}  // namespace pagimo::ocr
