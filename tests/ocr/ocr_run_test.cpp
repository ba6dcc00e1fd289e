// The OCR run's steps against stand-in engines placed in a private work folder.
#include "ocr/ocr_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OcrRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("pagimo_ocr_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "tessdata");
        ASSERT_TRUE(m_page.Allocate(64, 48, formats::TIEPixelFormat::ie1g));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) m_page.SetBit(x, y, true);
        m_settings.workFolder = m_dir.string();
        m_settings.engineWait = 3s;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Places a shell script as the work folder's engine.
    void installEngine(const std::string& script) {
        const fs::path engine = m_dir / "tesseract";
        std::ofstream(engine) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(engine, fs::perms::owner_all);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(m_dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir;
    formats::TIEBitmap m_page;
    OcrSettings m_settings;
};

TEST_F(OcrRunTest, EngineGetsFixedArgumentsFolderAndLanguageData) {
    installEngine(
        "printf '%s|' \"$@\" > args.txt; pwd > pwd.txt; echo \"$TESSDATA_PREFIX\" > data.txt\n"
        "printf 'Hello  world\\nsecond q line\\n\\f' > output.txt");
    m_settings.rejectionLevel = 0;
    const OcrResult result = runOcr(m_page, {}, m_settings);
    EXPECT_EQ(result.engine, EngineOutcome::Done);
    EXPECT_EQ(read("args.txt"), "input.bmp|output|");
    EXPECT_EQ(read("pwd.txt"), fs::canonical(m_dir).string() + "\n");
    EXPECT_EQ(read("data.txt"), m_dir.string() + "/tessdata\n");
    ASSERT_TRUE(result.lines);
    EXPECT_EQ(*result.lines, (std::vector<std::string>{"Hello  world", "second q line"}));
    EXPECT_EQ(read("input.bmp").substr(0, 2), "BM");
}

TEST_F(OcrRunTest, RejectionFiltersTheEngineText) {
    installEngine("printf 'Hello  world\\nsecond q line\\n' > output.txt");
    m_settings.rejectionLevel = 1;
    const OcrResult result = runOcr(m_page, {}, m_settings);
    ASSERT_TRUE(result.lines);
    EXPECT_EQ(*result.lines, (std::vector<std::string>{"", "Hello world ", "second line "}));
}

TEST_F(OcrRunTest, FailingEnginesGiveNoText) {
    struct Case { const char* name; const char* script; EngineOutcome outcome; };
    const Case cases[] = {
        {"writes nothing", "exit 0", EngineOutcome::Done},
        {"crashes", "kill -SEGV $$", EngineOutcome::Done},
        {"outlives the wait", "sleep 2; echo late > output.txt", EngineOutcome::TimedOut},
    };
    m_settings.engineWait = 300ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(m_dir / "output.txt") << "stale text of an earlier run\n";
        installEngine(c.script);
        const OcrResult result = runOcr(m_page, {}, m_settings);
        EXPECT_EQ(result.engine, c.outcome);
        EXPECT_FALSE(result.lines);
    }
}

TEST_F(OcrRunTest, MissingEngineCannotStart) {
    const OcrResult result = runOcr(m_page, {}, m_settings);
    EXPECT_EQ(result.engine, EngineOutcome::CouldNotStart);
    EXPECT_FALSE(result.lines);
}

TEST_F(OcrRunTest, UnwritableWorkFolderIsCannotCreate) {
    // A missing folder, and no folder at all (nothing may land in the root folder).
    const std::string missing = (m_dir / "missing").string();
    for (const std::string& folder : {missing, std::string()}) {
        SCOPED_TRACE(folder);
        m_settings.workFolder = folder;
        const std::string input = folder.empty() ? "input.bmp" : folder + "/input.bmp";
        try {
            runOcr(m_page, {}, m_settings);
            FAIL() << "expected an error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + input + "\". ", 0), 0u)
                << e.what();
        }
    }
    EXPECT_EQ(RunTesseract(""), EngineOutcome::CouldNotStart);
}

TEST(CleanupStep, RunsTheFiltersForEachLevel) {
    // A lone black pixel goes at every level above 0; at level 0 the page is untouched.
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        formats::TIEBitmap page;
        ASSERT_TRUE(page.Allocate(16, 16, formats::TIEPixelFormat::ie1g));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) page.SetBit(x, y, !(x == 8 && y == 8));
        TImageEnProc proc(&page);
        cleanupStep(proc, level);
        EXPECT_EQ(page.GetBit(8, 8), level > 0);
        EXPECT_EQ(proc.CanUndo(), level > 0);
    }
}

}  // namespace
}  // namespace pagimo::ocr
