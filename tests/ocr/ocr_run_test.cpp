// The OCR run's steps against stand-in engines placed in a private work folder.
#include "ocr/ocr_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "tests/support/fake_engine.h"
#include "tests/support/other_user.h"
#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test its own installation folder, work folder and blank page. The engine is a shell
// script placed by the test, so no recognition takes place and the page's content does not matter;
// what the scripts write to files shows how runOcr called them.
class OcrRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "install/tessdata");
        fs::create_directories(m_dir / "temp");
        ASSERT_TRUE(m_page.Allocate(64, 48, formats::TIEPixelFormat::ie1g));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) m_page.SetBit(x, y, true);
        m_folder = platform::WorkFolder::forOneRun({(m_dir / "temp").string(), ""}, ::geteuid());
        ASSERT_TRUE(m_folder.valid());
        m_settings.engineFolder = (m_dir / "install").string();
        // Long enough for a short script on a busy machine, yet it keeps a hanging one from
        // blocking the tests.
        m_settings.engineWait = 3s;
    }
    // Lets the work folder go while the temp folder around it still exists; m_temp is destroyed
    // only with the fixture.
    void TearDown() override { m_folder = platform::WorkFolder(); }

    // Places a shell script as the installation's engine.
    void installEngine(const std::string& script) {
        const fs::path engine = m_dir / "install/tesseract";
        pagimo::test::WriteFakeEngine(engine, script);
    }
    // A file that does not exist reads as an empty string, so a script that never ran shows up as
    // a failed comparison.
    std::string read(const std::string& name) const {
        std::ifstream in(fs::path(m_folder.path()) / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Must stay declared before m_dir, whose initialiser calls m_temp.path(); members are
    // initialised in the order of their declaration.
    pagimo::test::TempFolder m_temp{"pagimo_ocr"};
    fs::path m_dir = m_temp.path();
    formats::TIEBitmap m_page;
    platform::WorkFolder m_folder;
    OcrSettings m_settings;
};

TEST_F(OcrRunTest, EngineGetsFixedArgumentsFolderAndLanguageData) {
    // The shell's printf repeats its format for each argument, so every argument ends in a bar,
    // and one holding a space would still be seen as a single argument.
    installEngine("printf '%s|' \"$@\" > args.txt; pwd > pwd.txt; echo \"$TESSDATA_PREFIX\" > data.txt\n"
                  "printf 'Hello  world\\nsecond q line\\n\\f' > output.txt");
    m_settings.rejectionLevel = 0;
    const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
    EXPECT_EQ(result.engine, EngineOutcome::Done);
    EXPECT_EQ(read("args.txt"), "input.bmp|output|");
    // pwd can print the path with symbolic links resolved, so the expected path is made canonical
    // too.
    EXPECT_EQ(read("pwd.txt"), fs::canonical(m_folder.path()).string() + "\n");
    EXPECT_EQ(read("data.txt"), (m_dir / "install/tessdata").string() + "\n");
    ASSERT_TRUE(result.lines);
    // The closing line break and form feed add no third line, and at rejection level 0 the double
    // space and the lone q stay.
    EXPECT_EQ(*result.lines, (std::vector<std::string>{"Hello  world", "second q line"}));
    EXPECT_EQ(read("input.bmp").substr(0, 2), "BM");
}

// The stand-in records its arguments, its language data folder and what that holds.
TEST_F(OcrRunTest, ChosenLanguagesReachTheEngineWithTrustedData) {
    installEngine("printf '%s|' \"$@\" > args.txt; echo \"$TESSDATA_PREFIX\" > data.txt\n"
                  "cat \"$TESSDATA_PREFIX\"/*.traineddata > seen.txt; echo text > output.txt");
    ::chmod(m_dir.c_str(), 0755);
    const fs::path system = m_dir / "system";
    fs::create_directories(system);
    ::chmod(system.c_str(), 0755);
    // Each data file holds its own label, so seen.txt tells which folder's copy was used:
    // "own-eng" is the installation's, "eng" the system's. The shell expands the pattern in sorted
    // order, which fixes the order of the labels.
    std::ofstream(system / "deu.traineddata") << "deu ";
    std::ofstream(system / "eng.traineddata") << "eng ";
    std::ofstream(m_dir / "install/tessdata/eng.traineddata") << "own-eng ";
    std::ofstream(m_dir / "install/tessdata/xyz.traineddata") << "xyz ";
    // The modes are set outright so that the umask of the test run does not decide them: 0755 for
    // folders and 0644 for files, writable by the owner alone.
    for (const char* file :
         {"install", "install/tessdata", "install/tessdata/eng.traineddata", "install/tessdata/xyz.traineddata",
          "system/deu.traineddata", "system/eng.traineddata"})
        ::chmod((m_dir / file).c_str(), fs::is_directory(m_dir / file) ? 0755 : 0644);
    // The order matters: English is in both folders, and the installation's copy is the one
    // expected when it is asked for alone.
    m_settings.languageFolders = {(m_dir / "install/tessdata").string(), system.string()};
    struct Case {
        std::vector<std::string> languages;
        std::string args;
        std::string data;
        std::string seen;
        std::vector<std::string> missing;
    };
    // English alone or no choice at all passes no -l. German with English needs the system folder,
    // the only one holding both. French is in neither folder, so it is reported as missing and the
    // run goes on with German and English.
    const Case cases[] = {
        {{}, "input.bmp|output|", (m_dir / "install/tessdata").string(), "own-eng xyz ", {}},
        {{"eng"}, "input.bmp|output|", (m_dir / "install/tessdata").string(), "own-eng xyz ", {}},
        {{"deu", "eng"}, "input.bmp|output|-l|deu+eng|", system.string(), "deu eng ", {}},
        // Spread over two folders: copies in the private work folder, named relative to it.
        {{"deu", "xyz"}, "input.bmp|output|-l|deu+xyz|", "tessdata", "deu xyz ", {}},
        {{"deu", "fra"}, "input.bmp|output|-l|deu+eng|", system.string(), "deu eng ", {"fra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        m_settings.languages = c.languages;
        const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
        EXPECT_EQ(result.engine, EngineOutcome::Done);
        EXPECT_EQ(read("args.txt"), c.args);
        EXPECT_EQ(read("data.txt"), c.data + "\n");
        EXPECT_EQ(read("seen.txt"), c.seen);
        EXPECT_EQ(result.missingLanguages, c.missing);
    }
    // The copies made for the case spread over two folders are still there after the last case,
    // and only their owner may enter the folder.
    struct stat copies {};
    ASSERT_EQ(::stat((fs::path(m_folder.path()) / "tessdata").c_str(), &copies), 0);
    EXPECT_EQ(copies.st_mode & 0777, 0700u);
}

TEST_F(OcrRunTest, RejectionFiltersTheEngineText) {
    installEngine("printf 'Hello  world\\nsecond q line\\n' > output.txt");
    m_settings.rejectionLevel = 1;
    const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
    ASSERT_TRUE(result.lines);
    // Level 1 drops the lone q and closes up the double space. The filtered form also has an empty
    // line in front and a space after each line's last word.
    EXPECT_EQ(*result.lines, (std::vector<std::string>{"", "Hello world ", "second line "}));
}

// Engines that fail in every way a run can see: what they wrote is never read, the
// failure is named, and nothing they started is left running.
TEST_F(OcrRunTest, FailingEnginesGiveNoText) {
    struct Case {
        const char* name;
        const char* script;
        EngineOutcome outcome;
        const char* failure;
    };
    // An empty failure means that text is expected. In the scripts $$ is the shell's own process,
    // so the signal hits the engine itself, and exec makes the engine become the sleeping process.
    // The limit of 4 MB is 4 * 1024 * 1024 = 4194304 bytes, so the last script writes one byte too
    // many.
    const Case cases[] = {
        {"writes nothing", "exit 0", EngineOutcome::Done, "the engine wrote no text"},
        {"crashes", "kill -SEGV $$", EngineOutcome::Crashed,
         "the engine crashed (signal 11, Segmentation fault)"},
        {"crashes after writing", "echo partial > output.txt; kill -KILL $$", EngineOutcome::Crashed,
         "the engine crashed (signal 9, Killed)"},
        {"fails after writing", "echo partial > output.txt; exit 1", EngineOutcome::Failed,
         "the engine failed (exit status 1)"},
        {"outlives the wait", "sleep 4711 & echo partial > output.txt; exec sleep 4711",
         EngineOutcome::TimedOut, "the engine ran longer than 300 ms and was stopped"},
        {"leaves a helper running", "sleep 4711 & echo text > output.txt", EngineOutcome::Done, ""},
        {"leaves a FIFO", "mkfifo output.txt", EngineOutcome::Done,
         "the engine's output.txt is not a regular file"},
        {"leaves a link", "ln -s /etc/hostname output.txt", EngineOutcome::Done,
         "the engine's output.txt is not a regular file"},
        {"writes more than a page holds", "head -c 4194305 /dev/zero | tr '\\0' a > output.txt",
         EngineOutcome::Done, "the engine's output.txt is larger than 4 MB, more than a page holds"},
    };
    // The expected message of the case that outlives the wait names this value, so the two change
    // together.
    m_settings.engineWait = 300ms;
    m_settings.rejectionLevel = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removal has to come before the stale text is written: opening a FIFO for writing waits
        // for a reader, and writing through a link would change the file it points to.
        fs::remove(fs::path(m_folder.path()) / "output.txt");  // the FIFO of a case before
        // Text left from before must not pass for the engine's: the script that writes nothing has
        // to end in "wrote no text", not in these words.
        std::ofstream(fs::path(m_folder.path()) / "output.txt") << "stale text of an earlier run\n";
        installEngine(c.script);
        const auto start = std::chrono::steady_clock::now();
        const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "a FIFO is not waited on";
        EXPECT_EQ(result.engine, c.outcome);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.lines.has_value(), std::string(c.failure).empty());
        // The unusual duration makes the scripts' sleeps easy to find, both the engine's own and
        // the helper it put in the background.
        EXPECT_EQ(test::RunningProcesses("sleep 4711"), std::vector<std::string>{});
    }
}

// The engine's text as it reaches the pane and the text file: invalid UTF-8 replaced;
// NUL, CR, other control characters, the byte order mark and bidirectional overrides
// dropped; tabs, line breaks and every other character kept.
TEST_F(OcrRunTest, EngineTextIsCleanedBeforeUse) {
    // The octal escapes give, in order, a byte order mark, an é, a NUL, a right-to-left override,
    // three bytes that are invalid in UTF-8 and an escape character. Each invalid byte becomes its
    // own U+FFFD; of the colour sequence only the escape character goes, so "[31m" stays as plain
    // text.
    installEngine("printf '\\357\\273\\277Caf\\303\\251\\tbar\\r\\nx\\000y\\342\\200\\256evil\\n"
                  "bad \\377\\300\\257 end\\033[31m\\f' > output.txt");
    m_settings.rejectionLevel = 0;
    const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
    ASSERT_TRUE(result.lines);
    EXPECT_EQ(*result.lines,
              (std::vector<std::string>{"Café\tbar", "xyevil", "bad \uFFFD\uFFFD\uFFFD end[31m"}));
}

TEST_F(OcrRunTest, MissingEngineCannotStart) {
    // SetUp makes the installation folder but no engine in it. This comes back as an outcome,
    // whereas an input file that cannot be written throws an Error, as the next test shows.
    const OcrResult result = runOcr(m_page, {}, m_settings, m_folder);
    EXPECT_EQ(result.engine, EngineOutcome::CouldNotStart);
    EXPECT_FALSE(result.lines);
}

TEST_F(OcrRunTest, UnwritableEngineInputIsCannotCreate) {
    // No private folder at all (nothing may land in the root folder), and a folder where
    // the input file should be.
    platform::WorkFolder none;
    // A folder under the file's name stops the write even for root, whom permission bits would not
    // stop.
    fs::create_directory(fs::path(m_folder.path()) / "input.bmp");
    const std::pair<platform::WorkFolder*, std::string> cases[] = {{&none, "input.bmp"},
                                                                   {&m_folder, m_folder.path() + "/input.bmp"}};
    for (const auto& [folder, input] : cases) {
        SCOPED_TRACE(input);
        try {
            runOcr(m_page, {}, m_settings, *folder);
            FAIL() << "expected an error";
        } catch (const Error& e) {
            // rfind with position 0 tests only the beginning of the message, so the reason that
            // follows may differ between systems.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + input + "\". ", 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(RunTesseract(none, m_settings.engineFolder).outcome, EngineOutcome::CouldNotStart);
}

// The attack: while the program runs, its work folder in a shared temp folder is removed
// (a temp cleaner) and another user puts a folder of their own in its place, with an
// engine program and an engine output of theirs. The planted program never runs and the
// planted text is never read.
TEST_F(OcrRunTest, FolderPlantedByAnotherUserIsNeverUsed) {
    const std::optional<test::OtherUser> other = test::otherUser();
    if (!other) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(m_dir.c_str(), 0755);
    // Stands in for a system temp folder: anyone may create entries in it, and the sticky bit
    // keeps users from removing each other's. The mode is set by chmod because the umask would cut
    // the one given at creation.
    const fs::path shared = m_dir / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    platform::WorkFolder folder = platform::WorkFolder::forProgram({shared.string(), ""}, ::geteuid());
    ASSERT_EQ(folder.path(), (shared / "Tarnvik/PGOCR").string());
    installEngine("printf 'genuine text\\n' > output.txt");

    // Done after the work folder was made, so the folder object still holds a path that no longer
    // exists and whose name is free for the other user.
    fs::remove_all(shared / "Tarnvik");
    const fs::path planted = shared / "Tarnvik/PGOCR";
    // The planted folders are open to everyone, so file permissions would not keep the run from
    // using them.
    ASSERT_TRUE(test::runAs(
        *other, "mkdir -m 777 " + (shared / "Tarnvik").string() + " " + planted.string() + " && cd " +
                    planted.string() +
                    " && printf '#!/bin/sh\\ntouch ran; echo planted > output.txt\\n' > tesseract"
                    " && chmod 777 tesseract && mkdir -m 777 tessdata && echo planted text > output.txt"));
    m_settings.rejectionLevel = 0;
    const OcrResult result = runOcr(m_page, {}, m_settings, folder);
    EXPECT_EQ(result.engine, EngineOutcome::Done);
    ASSERT_TRUE(result.lines);
    EXPECT_EQ(*result.lines, std::vector<std::string>{"genuine text"});
    // The path was equal to the planted one before the run, so runOcr must have moved the folder
    // object, which it takes by reference, to another place.
    EXPECT_NE(folder.path(), planted.string());
    EXPECT_FALSE(fs::exists(planted / "ran")) << "the planted program ran";
    EXPECT_FALSE(fs::exists(planted / "input.bmp"));
    std::ifstream plantedOutput(planted / "output.txt");
    std::string line;
    std::getline(plantedOutput, line);
    // The planted output still holds its first text, so the genuine engine did not write there
    // either.
    EXPECT_EQ(line, "planted text");
}

TEST(CleanupStep, RunsTheFiltersForEachLevel) {
    // A lone black pixel goes at every level above 0; at level 0 the page is untouched.
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        formats::TIEBitmap page;
        ASSERT_TRUE(page.Allocate(16, 16, formats::TIEPixelFormat::ie1g));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) page.SetBit(x, y, !(x == 8 && y == 8));
        // The processor works on the page through the pointer, so the result is read from page
        // itself.
        TImageEnProc proc(&page);
        cleanupStep(proc, level);
        EXPECT_EQ(page.GetBit(8, 8), level > 0);
        // An undo entry exists only if a step ran, so level 0 must leave none, which an unchanged
        // picture alone would not prove.
        EXPECT_EQ(proc.CanUndo(), level > 0);
    }
}

}  // namespace
}  // namespace pagimo::ocr
