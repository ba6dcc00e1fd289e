// The OCR run with the real engine on pages made the way real scans look: grey and uneven
// paper, a coloured band, a ruled table, dark scanner edges, heavy specks, a 150 dpi fax
// page, Greek and Cyrillic text. Each is read with the run's defaults unless it says why.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/bitmap_transform.h"
#include "formats/pixel_convert.h"
#include "ocr/ocr_run.h"
#include "ocr/text_cleanup.h"
#include "platform/work_folders.h"
#include "tests/ocr/scan_like_pages.h"
#include "tests/ocr/text_page.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;
using formats::TIEBitmap;

class ScanLikePages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_temp.emplace("pagimo_scan_like");
        s_dir = s_temp->path();
        s_workFolder = platform::WorkFolder::forOneRun({s_dir.string(), ""}, ::geteuid());
    }
    static void TearDownTestSuite() {
        s_workFolder = platform::WorkFolder();
        s_temp.reset();
    }

    // The run's defaults: clean-up and rejection at level 1, English.
    static OcrSettings defaults() {
        OcrSettings settings;
        settings.engineFolder = std::string(PAGIMO_BIN_DIR) + "/ocr";
        settings.languageFolders = languageFolders(settings.engineFolder);
        return settings;
    }

    static std::string recognise(const TIEBitmap& page, const OcrSettings& settings, int dpi = 300) {
        formats::TIOParamsVals params;
        params.DpiX = params.DpiY = dpi;
        const OcrResult result = runOcr(page, params, settings, s_workFolder);
        EXPECT_EQ(result.engine, EngineOutcome::Done);
        EXPECT_TRUE(result.lines) << "the engine wrote no text";
        return result.lines ? test::joinLines(*result.lines) : std::string();
    }

    static double errorRate(const std::string& name, const std::string& read, const std::string& truth) {
        const double rate = test::characterErrorRate(read, truth);
        std::printf("%s: character error rate %.2f%%\n", name.c_str(), 100 * rate);
        return rate;
    }

    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
    static inline platform::WorkFolder s_workFolder;
};

struct PaperCase {
    const char* name;
    std::function<TIEBitmap(const QImage&)> make;
    int cleanupLevel = 1;
};

void PrintTo(const PaperCase& c, std::ostream* out) { *out << c.name; }

class GreyPapers : public ScanLikePages, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(GreyPapers, ReadAsWhitePaperDoes) {
    const test::RenderedPage rendered = test::sampleRendering(1);
    const TIEBitmap page = GetParam().make(rendered.image);
    OcrSettings settings = defaults();
    settings.cleanupLevel = GetParam().cleanupLevel;
    const std::string text = recognise(page, settings);
    EXPECT_LE(errorRate(GetParam().name, text, rendered.text), 0.01) << text;
}

TIEBitmap gradient40(const QImage& r) {
    return test::greyScan(r, test::gradientPaper(r.width(), r.height(), 215, 40), 40, 5, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, GreyPapers,
    ::testing::Values(
        PaperCase{"Gradient40", gradient40}, PaperCase{"Gradient40WithoutCleanup", gradient40, 0},
        PaperCase{"Gradient60",
                  [](const QImage& r) {
                      return test::greyScan(r, test::gradientPaper(r.width(), r.height(), 220, 60), 40, 5, 2);
                  }},
        PaperCase{"FlatNoisy",
                  [](const QImage& r) { return test::greyScan(r, test::flatPaper(175), 45, 18, 3); }},
        PaperCase{"FaintPrint",
                  [](const QImage& r) { return test::greyScan(r, test::flatPaper(200), 140, 6, 4); }},
        PaperCase{"ColourBandBehindTheHeading",
                  [](const QImage& r) {
                      return test::bandedColourPage(r, {110, 150, 210}, 8);
                  }},
        PaperCase{"DarkScannerEdges",
                  [](const QImage& r) {
                      TIEBitmap page = test::greyScan(r, test::flatPaper(235), 30, 6, 5);
                      test::addDarkEdges(page, 6);
                      return page;
                  }},
        // The same page made bilevel at 128, as the scan window stores it.
        PaperCase{"DarkScannerEdgesBilevel",
                  [](const QImage& r) {
                      TIEBitmap page = test::greyScan(r, test::flatPaper(235), 30, 6, 5);
                      test::addDarkEdges(page, 6);
                      return test::bilevelAt128(page);
                  }}),
    [](const ::testing::TestParamInfo<PaperCase>& p) { return std::string(p.param.name); });

const test::RenderedPage& tablePage() {
    static const test::RenderedPage page = test::ruledTable({
        {"Item", "Region", "Units", "Price"},
        {"Copper wire", "North", "1250", "4.80"},
        {"Steel bolts", "South", "8400", "0.35"},
        {"Oak planks", "East", "320", "12.50"},
        {"Glass panes", "West", "75", "38.00"},
        {"Paint tins", "North", "610", "9.95"},
        {"Cable ties", "Central", "15000", "0.05"},
        {"Brass hinges", "South", "940", "2.15"},
        {"Roof tiles", "East", "2300", "1.10"},
    });
    return page;
}

class RuledTable : public ScanLikePages, public ::testing::WithParamInterface<int> {};

// The margins do not close a frame round the table, which would cost its cells.
TEST_P(RuledTable, KeepsItsCells) {
    OcrSettings settings = defaults();
    settings.cleanupLevel = GetParam();
    const std::string text = recognise(assets::toBilevel(tablePage().image), settings);
    EXPECT_LE(errorRate("table at level " + std::to_string(GetParam()), text, tablePage().text), 0.01) << text;
}

INSTANTIATE_TEST_SUITE_P(CleanupLevels, RuledTable, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Level" + std::to_string(p.param);
                         });

// Heavy speckle of 3 x 3, 2 x 2 and single specks with dark scanner edges, as a dirty
// copy comes out. Level 4 reads it; the default level leaves the larger specks, which
// the engine reads as marks, so the page shows why level 4 is there.
TEST_F(ScanLikePages, HeavySpeckleReadsAtLevel4) {
    const test::RenderedPage rendered = test::sampleRendering(2);
    TIEBitmap grey = test::greyScan(rendered.image, test::flatPaper(235), 30, 4, 7);
    test::addDarkEdges(grey, 8);
    TIEBitmap page = test::bilevelAt128(grey);
    test::addSquareSpecks(page, 6000, 3, 31);
    test::addSquareSpecks(page, 3000, 2, 32);
    test::addSquareSpecks(page, 3000, 1, 33);
    OcrSettings settings = defaults();
    const double atDefault = errorRate("heavy speckle, level 1", recognise(page, settings), rendered.text);
    settings.cleanupLevel = 4;
    const std::string text = recognise(page, settings);
    const double atLevel4 = errorRate("heavy speckle, level 4", text, rendered.text);
    EXPECT_LE(atLevel4, 0.01) << text;
    EXPECT_LT(atLevel4, atDefault);
}

// A fax page at 150 dpi with small print: level 3 at the page's resolution keeps the
// one-pixel strokes its 300 dpi sizes would take for specks.
TEST_F(ScanLikePages, FaxPageAt150DpiReadsAtLevel3) {
    // 12-point print drawn at 125 dpi is 10-point print at 150 dpi.
    const test::RenderedPage rendered = test::sampleRendering(0, 125);
    OcrSettings settings = defaults();
    settings.cleanupLevel = 3;
    const std::string text = recognise(assets::toBilevel(rendered.image), settings, 150);
    EXPECT_LE(errorRate("150 dpi fax page, level 3", text, rendered.text), 0.01) << text;
}

struct ScriptCase {
    const char* name;
    const char* language;
    const char* heading;
    const char* body;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

const ScriptCase kGreek{"Greek", "ell", "Σάρωση και αναγνώριση κειμένου",
                        "Η σελίδα αυτή γράφτηκε για να δοκιμάσει την αναγνώριση κειμένου. Ο σαρωτής διαβάζει "
                        "το χαρτί και το πρόγραμμα βρίσκει τα γράμματα, τις λέξεις και τις γραμμές. Όταν η "
                        "εικόνα είναι καθαρή, το κείμενο βγαίνει σχεδόν χωρίς λάθη.\n\n"
                        "Τα παλιά βιβλία έχουν συχνά κίτρινο χαρτί και σκούρες άκρες. Για τον λόγο αυτό ο "
                        "σαρωτής πρέπει να ξεχωρίζει το μελάνι από το φόντο σε κάθε σημείο της σελίδας. Μια "
                        "καλή ρύθμιση κρατά τις λεπτές γραμμές των γραμμάτων και σβήνει τις κηλίδες.\n\n"
                        "Στο τέλος ο χρήστης αποθηκεύει το έγγραφο ως αρχείο με κείμενο που μπορεί να "
                        "αναζητηθεί. Έτσι βρίσκει αμέσως μια λέξη ή έναν αριθμό, όπως το 2024 ή το 15, σε "
                        "εκατοντάδες σελίδες."};

const ScriptCase kCyrillic{
    "Cyrillic", "rus", "Сканирование и распознавание текста",
    "Эта страница написана для проверки распознавания текста. Сканер читает бумагу, а "
    "программа находит буквы, слова и строки. Если изображение чистое, текст получается "
    "почти без ошибок.\n\n"
    "Старые книги часто напечатаны на серой бумаге и имеют темные края. Поэтому программа "
    "должна отличать краску от фона в каждой точке страницы. Хорошая настройка сохраняет "
    "тонкие линии букв и убирает пятна.\n\n"
    "В конце пользователь сохраняет документ в файл с текстом, по которому можно искать. "
    "Так он сразу находит нужное слово или число, например 2024 или 15, среди сотен "
    "страниц, и я уверен, что это удобно."};

// The text in Unicode's compatibility form (NFKC): the engine's Greek data writes the
// micro sign for mu, a letter the form maps to mu.
std::string compatibilityForm(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::UnicodeString form = nfkc->normalize(icu::UnicodeString::fromUTF8(text), status);
    std::string out;
    return U_SUCCESS(status) ? form.toUTF8String(out) : text;
}

class OtherScripts : public ScanLikePages, public ::testing::WithParamInterface<ScriptCase> {
protected:
    // The error rate in letters, not bytes, of the recognised text in compatibility form.
    static double scriptErrorRate(const std::string& name, const std::string& read, const std::string& truth) {
        const double rate = test::codePointErrorRate(compatibilityForm(read), truth);
        std::printf("%s: character error rate %.2f%%\n", name.c_str(), 100 * rate);
        return rate;
    }
};

// The recognised text at every rejection level keeps what the filter keeps of the true
// text: it judges the letters of other scripts as it judges English ones. Levels 1 and
// 2 keep every word of the true text; level 3 drops its one-letter words (Greek "η",
// Russian "и") as it drops English "I".
TEST_P(OtherScripts, EveryRejectionLevelKeepsTheWords) {
    const ScriptCase& c = GetParam();
    const test::RenderedPage rendered = test::textRendering(c.heading, c.body);
    const TIEBitmap page = assets::toBilevel(rendered.image);
    OcrSettings settings = defaults();
    settings.languages = {c.language};
    const std::string name = c.name;
    EXPECT_LE(scriptErrorRate(name + " with the defaults", recognise(page, settings), rendered.text), 0.01);
    settings.rejectionLevel = 0;
    const OcrResult result = runOcr(page, {}, settings, s_workFolder);
    ASSERT_TRUE(result.lines);
    std::vector<std::string> truth;
    for (std::size_t start = 0, end; start <= rendered.text.size(); start = end + 1) {
        end = std::min(rendered.text.find('\n', start), rendered.text.size());
        truth.push_back(rendered.text.substr(start, end - start));
    }
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const std::string read = test::joinLines(level == 0 ? *result.lines
                                                            : CleanupText(*result.lines, level));
        const std::string kept = level == 0 ? rendered.text : test::joinLines(CleanupText(truth, level));
        EXPECT_LE(scriptErrorRate(name + " at rejection level " + std::to_string(level), read, kept), 0.01)
            << read;
        const double dropped = test::codePointErrorRate(kept, rendered.text);
        std::printf("  the filter at level %d keeps %.2f%% less of the true text\n", level, 100 * dropped);
        if (level < 3) {
            EXPECT_EQ(dropped, 0.0) << kept;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, OtherScripts, ::testing::Values(kGreek, kCyrillic),
                         [](const ::testing::TestParamInfo<ScriptCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace pagimo::ocr
