// The engine's orientation report, its start, and the OCR run turning a page upright,
// against stand-in engines in a private work folder.
#include "ocr/orientation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/stream.h"
#include "ocr/bmp_writer.h"
#include "ocr/ocr_run.h"
#include "ocr/rotation.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/support/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The report as the engine writes it for a page lying with its top to the left.
constexpr const char* kReport =
    "Page number: 0\nOrientation in degrees: 270\nRotate: 90\nOrientation confidence: 15.21\n"
    "Script: Latin\nScript confidence: 9.51\n";

TEST(OrientationReport, IsReadFromItsTwoLines) {
    struct Case {
        const char* name;
        std::string report;
        std::optional<int> turns;
        double confidence;
    };
    const Case cases[] = {
        {"whole report", kReport, 3, 15.21},
        {"upright", "Orientation in degrees: 0\nOrientation confidence: 27.5\n", 0, 27.5},
        {"on its side", "Orientation in degrees: 90\nOrientation confidence: 3\n", 1, 3},
        {"upside down, CR LF", "Orientation in degrees: 180\r\nOrientation confidence: 2.5\r\n", 2, 2.5},
        {"no space after the colon", "Orientation in degrees:90\nOrientation confidence:20\n", 1, 20},
        {"no confidence", "Orientation in degrees: 90\n", std::nullopt, 0},
        {"no degrees", "Rotate: 90\nOrientation confidence: 20\n", std::nullopt, 0},
        {"not a quarter turn", "Orientation in degrees: 45\nOrientation confidence: 20\n", std::nullopt, 0},
        {"a whole turn", "Orientation in degrees: 360\nOrientation confidence: 20\n", std::nullopt, 0},
        {"negative", "Orientation in degrees: -90\nOrientation confidence: 20\n", std::nullopt, 0},
        {"not a number", "Orientation in degrees: ninety\nOrientation confidence: 20\n", std::nullopt, 0},
        {"trailing text", "Orientation in degrees: 90x\nOrientation confidence: 20\n", std::nullopt, 0},
        {"confidence not finite", "Orientation in degrees: 90\nOrientation confidence: nan\n", std::nullopt, 0},
        {"empty", "", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PageOrientation> read = parseOrientationReport(c.report);
        ASSERT_EQ(read.has_value(), c.turns.has_value());
        if (!read) continue;
        EXPECT_EQ(read->quarterTurns, *c.turns);
        EXPECT_DOUBLE_EQ(read->confidence, c.confidence);
    }
}

TEST(OrientationReport, OnlyAConfidentOrientationTurnsThePage) {
    EXPECT_EQ(uprightTurns(std::nullopt), 0);
    EXPECT_EQ(uprightTurns(PageOrientation{1, kMinOrientationConfidence}), 1);
    EXPECT_EQ(uprightTurns(PageOrientation{3, kMinOrientationConfidence + 10}), 3);
    EXPECT_EQ(uprightTurns(PageOrientation{2, kMinOrientationConfidence - 0.01}), 0);
}

class OrientationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "install/tessdata");
        fs::create_directories(m_dir / "temp");
        m_folder = platform::WorkFolder::forOneRun({(m_dir / "temp").string(), ""}, ::geteuid());
        ASSERT_TRUE(m_folder.valid());
        m_settings.engineFolder = (m_dir / "install").string();
        m_settings.engineWait = 3s;
        m_settings.cleanupLevel = 0;
        m_settings.rejectionLevel = 0;
        m_settings.detectOrientation = true;
        // An asymmetric page, so that every turn of it differs.
        m_page = test::bilevelFromArt({
            "#####.....",
            "#.........",
            "#.........",
            "##........",
            "..........",
            "......###.",
        });
    }
    void TearDown() override { m_folder = platform::WorkFolder(); }

    // The installation's engine: `detect` for the orientation run, `read` for recognition.
    void installEngine(const std::string& detect, const std::string& read) {
        const fs::path engine = m_dir / "install/tesseract";
        pagimo::test::WriteFakeEngine(
            engine, "if [ \"$2\" = orientation ]; then\n" + detect + "\nelse\n" + read + "\nfi");
    }
    std::string read(const std::string& name) const {
        std::ifstream in(fs::path(m_folder.path()) / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The engine input the run writes for `page`, at clean-up level 0.
    static std::string inputFor(const formats::TIEBitmap& page) {
        formats::MemoryStream bmp;
        formats::TIOParamsVals params;
        params.SamplesPerPixel = 1;
        params.BitsPerSample = 1;
        EXPECT_EQ(WriteBmpStream(bmp, page, params), formats::Status::Ok);
        return {bmp.bytes().begin(), bmp.bytes().end()};
    }

    pagimo::test::TempFolder m_temp{"pagimo_orient"};
    fs::path m_dir = m_temp.path();
    formats::TIEBitmap m_page;
    platform::WorkFolder m_folder;
    OcrSettings m_settings;
};

// The detection runs as the engine does: its fixed arguments, in the work folder, with the
// installation's own data (which holds the orientation data) whatever the languages.
TEST_F(OrientationRunTest, DetectionRunsTheEngineOnTheInputWithItsOwnData) {
    installEngine("printf '%s|' \"$@\" > args.txt; pwd > pwd.txt; echo \"$TESSDATA_PREFIX\" > data.txt\n"
                  "printf '" +
                      std::string("Orientation in degrees: 90\\nOrientation confidence: 20\\n") +
                      "' > orientation.osd",
                  "exit 0");
    formats::TIOParamsVals params;
    writeEngineInput(m_folder, m_page, params);
    const std::optional<PageOrientation> found = detectOrientation(m_folder, m_settings.engineFolder, 3s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->quarterTurns, 1);
    EXPECT_EQ(read("args.txt"), "input.bmp|orientation|--psm|0|");
    EXPECT_EQ(read("pwd.txt"), fs::canonical(m_folder.path()).string() + "\n");
    EXPECT_EQ(read("data.txt"), (m_dir / "install/tessdata").string() + "\n");
    EXPECT_FALSE(fs::exists(fs::path(m_folder.path()) / kOrientationReportName)) << "removed after";

    const platform::ProcessRequest one = orientationRequest(m_folder, m_settings.engineFolder, 3s, true);
    EXPECT_EQ(one.program, (m_dir / "install/tesseract").string());
    EXPECT_NE(std::find(one.environment.begin(), one.environment.end(),
                        std::pair<std::string, std::string>{"OMP_THREAD_LIMIT", "1"}),
              one.environment.end());
}

// Whatever goes wrong with the detection, the page is read as it lies.
TEST_F(OrientationRunTest, FailedDetectionsFindNothing) {
    const std::string report =
        "printf 'Orientation in degrees: 90\\nOrientation confidence: 20\\n' > orientation.osd";
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"too few letters", report + "; echo 'Too few characters' >&2; exit 1"},
        {"crashes", report + "; kill -SEGV $$"},
        {"writes nothing", "exit 0"},
        {"damaged report", "printf 'Orientation in degrees: 9' > orientation.osd"},
        {"report too long", "head -c 100000 /dev/zero | tr '\\0' x > orientation.osd"},
        {"report is a link", "printf 'Orientation in degrees: 90\\nOrientation confidence: 20\\n' > real; "
                             "ln -s real orientation.osd"},
        {"outlives the wait", "sleep 2; " + report},
    };
    formats::TIOParamsVals params;
    writeEngineInput(m_folder, m_page, params);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installEngine(c.script, "exit 0");
        EXPECT_FALSE(detectOrientation(m_folder, m_settings.engineFolder, 500ms));
    }
    fs::remove(m_dir / "install/tesseract");
    EXPECT_FALSE(detectOrientation(m_folder, m_settings.engineFolder, 500ms)) << "no engine";
}

// A confident orientation makes the engine read the page turned upright; the quarter
// turns and the straightening of the copy read go with the result.
TEST_F(OrientationRunTest, PageFoundTurnedIsReadUpright) {
    struct Case {
        int degrees;
        const char* confidence;
        int turns;
    };
    const Case cases[] = {{0, "30", 0}, {90, "20", 1}, {180, "20", 2}, {270, "8", 3}, {90, "2", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " at " + c.confidence);
        installEngine("printf 'Orientation in degrees: " + std::to_string(c.degrees) +
                          "\\nOrientation confidence: " + c.confidence + "\\n' > orientation.osd",
                      "printf 'text\\n' > output.txt");
        const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
        EXPECT_EQ(result.uprightTurns, c.turns);
        EXPECT_EQ(read(kEngineInputName), inputFor(rotateQuarterTurns(m_page, c.turns)));
        ASSERT_TRUE(result.lines);
        EXPECT_EQ(*result.lines, std::vector<std::string>{"text"});
    }
}

// A half turn keeps the lines' angle; after a quarter turn the angle measured on the page
// as it lay means nothing, and is measured again (here: no skew) only when asked.
TEST_F(OrientationRunTest, StraighteningFollowsTheTurn) {
    struct Case {
        int degrees;
        bool straightenUpright;
        std::optional<double> straightened;
    };
    const Case cases[] = {
        {0, false, 2.0}, {180, false, 2.0}, {90, false, std::nullopt}, {270, true, std::nullopt}};
    m_settings.straighten = 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        installEngine("printf 'Orientation in degrees: " + std::to_string(c.degrees) +
                          "\\nOrientation confidence: 20\\n' > orientation.osd",
                      "printf 'text\\n' > output.txt");
        m_settings.straightenUpright = c.straightenUpright;
        EXPECT_EQ(runOcr(m_page, {}, m_settings, m_folder).straightened, c.straightened);
    }
}

// Only the recognition's own run leaves the text that is read: what the detection run
// wrote under the recognition's names is gone before it.
TEST_F(OrientationRunTest, TextFromTheDetectionRunIsNeverRead) {
    installEngine("printf 'planted\\n' > output.txt; printf 'planted\\n' > output.tsv; exit 1", "exit 0");
    const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
    EXPECT_EQ(result.engine, EngineOutcome::Done);
    EXPECT_FALSE(result.lines);
    EXPECT_FALSE(fs::exists(fs::path(m_folder.path()) / kEngineWordsName));
}

// Without the detection the engine runs once, as it always has.
TEST_F(OrientationRunTest, OffTheEngineRunsOnce) {
    installEngine("echo detect >> runs.txt", "echo read >> runs.txt; printf 'text\\n' > output.txt");
    m_settings.detectOrientation = false;
    runOcr(m_page, {}, m_settings, m_folder);
    EXPECT_EQ(read("runs.txt"), "read\n");
    m_settings.detectOrientation = true;
    runOcr(m_page, {}, m_settings, m_folder);
    EXPECT_EQ(read("runs.txt"), "read\ndetect\nread\n");
}

// Lines of letter-like marks: cores with stems rising above them, as Latin text has.
formats::TIEBitmap uprightLines() {
    formats::TIEBitmap page;
    EXPECT_TRUE(page.Allocate(1200, 900, formats::TIEPixelFormat::ie1g));
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    for (int line = 0; line < 8; ++line) {
        const int top = 100 + 90 * line;
        for (int x = 100; x < 1100; ++x) {
            if (x % 40 >= 30) continue;  // a word space
            for (int y = top + 15; y < top + 35; ++y) page.SetBit(x, y, x % 10 >= 6);
            if (x % 40 < 4)
                for (int y = top; y < top + 15; ++y) page.SetBit(x, y, false);
        }
    }
    return page;
}

// A page that plainly stands upright is read without asking the engine which way up it
// is; the same page upside down is asked about.
TEST_F(OrientationRunTest, UprightPagesAreNotPutToTheDetection) {
    installEngine("echo detect >> runs.txt", "echo read >> runs.txt; printf 'text\\n' > output.txt");
    runOcr(uprightLines(), {}, m_settings, m_folder);
    EXPECT_EQ(read("runs.txt"), "read\n");
    runOcr(rotateQuarterTurns(uprightLines(), 2), {}, m_settings, m_folder);
    EXPECT_EQ(read("runs.txt"), "read\ndetect\nread\n");
}

}  // namespace
}  // namespace pagimo::ocr
