// pagimo-cli ocr run as a process: with the real engine on a rendered page, and from a
// private program folder whose "ocr" holds a stand-in engine or none.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/bitmap_transform.h"
#include "app/core/document_io.h"
#include "tests/app/cli_run.h"
#include "tests/support/pdf_oracle.h"
#include "tests/ocr/scan_like_pages.h"
#include "tests/ocr/text_page.h"
#include "tests/app/turned_document.h"
#include "tests/support/folder_contents.h"
#include "tests/support/other_user.h"
#include "tests/support/processes.h"
#include "tests/support/text_metrics.h"
#include "tests/support/temp_folder.h"
#include "tests/support/fake_engine.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

// The folder, the document and the rendered text are made once and shared by all tests of the
// suite. Tests must leave doc.tif alone and write their own files under other names, since a later
// test may run on what an earlier one left.
class CliOcrTest : public ::testing::Test {
protected:
    // doc.tif: page 1 a small white page, page 2 a rendered page of text.
    static void SetUpTestSuite() {
        // Held in an optional so that the folder is made when the suite starts and removed in
        // TearDownTestSuite, not at some point of static destruction.
        s_temp.emplace("pagimo_cli_ocr");
        s_dir = s_temp->path();
        fs::create_directories(s_dir / "temp");
        s_text = test::renderSampleTextPage(1);
        // The blank page is 64 by 64 pixels, which the rectangle tests rely on. Being page 1, it
        // is also what a run without --page reads, enough for tests whose engine never looks at
        // the image.
        formats::TIEBitmap blank;
        ASSERT_TRUE(blank.Allocate(64, 64, formats::TIEPixelFormat::ie1g));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) blank.SetBit(x, y, true);
        PageList pages;
        formats::TIOParamsVals params;  // bilevel Group 4 pages, as scans are stored
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        // The order of insertion makes the page numbers used on the command lines.
        pages.InsertImage(blank, params);
        pages.InsertImage(s_text.page, params);
        SaveTiffDocument(pages, Path("doc.tif"));
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    // Runs `cli` with TEMP naming `temp`; standard output and error apart.
    static CliResult Cli(const std::string& arguments, const std::string& temp,
                         const std::string& cli = PAGIMO_CLI_PATH) {
        // TEMP is set for the one command only, so a test can give its run a temp folder of its
        // own.
        return RunCli(cli, arguments, Path("stderr.txt"), "TEMP=" + ShellQuote(temp));
    }

    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
    // Carries the page image along with its true text, the yardstick for the error rates.
    static inline test::TextPage s_text;
};

TEST_F(CliOcrTest, RecognisesTheChosenPage) {
    const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " --page 2 --rejection 0", Path("temp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // At most 2 wrong characters in 100. The real engine is not expected to be perfect, so the
    // text is not compared for equality.
    EXPECT_LE(test::characterErrorRate(r.out, s_text.text()), 0.02) << r.out;
    // The run's own work folder below TEMP is gone with the run.
    EXPECT_TRUE(fs::is_empty(s_dir / "temp/Tarnvik"));
}

// Pages of different text in one document, each recognised by its own run, all at once:
// every run prints its own page's text.
TEST_F(CliOcrTest, RunsAtTheSameTimeEachPrintTheirOwnPage) {
    // The number of processes and of pages: page n belongs to run n and to texts[n - 1].
    constexpr int kRuns = 8;
    std::vector<std::string> texts;
    PageList pages;
    formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.TIFFCompression = 4;
    // Goes through as many sample pages as it takes to collect eight paragraphs. The inner
    // condition stops in the middle of a sample once there are enough.
    for (std::size_t sample = 0; texts.size() < kRuns; ++sample) {
        const test::TextPage text = test::renderSampleTextPage(sample);
        for (std::size_t i = 0; i < text.paragraphs.size() && texts.size() < kRuns; ++i) {
            // Image and text are added together, which keeps page numbers and expected texts in
            // step.
            const auto [x, y, width, height] = text.paragraphRect(i);
            pages.InsertImage(CropBitmap(text.page, x, y, width, height), params);
            texts.push_back(text.paragraphs[i]);
        }
    }
    SaveTiffDocument(pages, Path("paragraphs.tif"));
    std::string script;
    for (int page = 1; page <= kRuns; ++page) {
        const std::string n = std::to_string(page);
        // Each run is a group in the background with its own output file. The exit status is
        // written to a file because the final wait does not report the status of the single runs.
        script += "{ TEMP=" + ShellQuote(Path("temp")) + " " + ShellQuote(PAGIMO_CLI_PATH) + " ocr " +
                  ShellQuote(Path("paragraphs.tif")) + " --page " + n + " --rejection 0 > " +
                  ShellQuote(Path("out" + n)) + " 2>&1; echo $? > " + ShellQuote(Path("status" + n)) + "; } & ";
    }
    // This status tells only that the shell got through; the runs are judged by their own status
    // files below.
    ASSERT_EQ(RunTool(script + "wait").status, 0);
    for (int page = 1; page <= kRuns; ++page) {
        SCOPED_TRACE(page);
        const std::string n = std::to_string(page);
        std::ifstream in(Path("out" + n));
        const std::string out(std::istreambuf_iterator<char>(in), {});
        std::ifstream status(Path("status" + n));
        // Stays -1 if the status file is missing or empty, so a run that never finished fails the
        // check instead of passing as 0.
        int code = -1;
        status >> code;
        EXPECT_EQ(code, 0) << out;
        // A run that printed another run's page would differ in nearly all characters, far above
        // the limit.
        const double rate = test::characterErrorRate(out, texts[static_cast<std::size_t>(page - 1)]);
        std::printf("run %d of %d at once: character error rate %.2f%%\n", page, kRuns, 100 * rate);
        EXPECT_LE(rate, 0.02) << out;
    }
    // All runs used the same TEMP, so one run removing too much or too little would show here or
    // in the texts.
    EXPECT_TRUE(fs::is_empty(s_dir / "temp/Tarnvik")) << "every run removes its folder";
}

// A rectangle drawn tightly around a paragraph's ink keeps its first line and the
// letters at its edges.
TEST_F(CliOcrTest, TightRectangleKeepsItsEdges) {
    const std::size_t chosen = 0;
    // Block 0 is the heading, so paragraph n is block n + 1.
    const test::Block& rows = s_text.blocks.at(chosen + 1);
    // The band spans the full page width from column 0, so the ink columns found in it are page
    // columns as well and can go into the rectangle unchanged.
    const formats::TIEBitmap band = CropBitmap(s_text.page, 0, rows.top, s_text.page.Width(),
                                               rows.bottom - rows.top);
    const auto [left, right] = test::inkColumns(band);
    // No margin is added: the rectangle ends right where the ink does, the hardest case for
    // letters at the edge.
    const std::string rect = std::to_string(left) + "," + std::to_string(rows.top) + "," +
                             std::to_string(right - left) + "," + std::to_string(rows.bottom - rows.top);
    const CliResult r = Cli("ocr --page 2 --rejection 0 --rect " + rect + " " + ShellQuote(Path("doc.tif")),
                            Path("temp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(test::characterErrorRate(r.out, s_text.paragraphs[chosen]), 0.02) << r.out;
    // The error rate alone could hide a lost edge: in 500 characters, 2 percent allows 10 wrong
    // ones, enough for a whole word. So each word of the paragraph must also turn up in the
    // output.
    const std::set<std::string> read = test::wordsOf(r.out);
    for (const std::string& word : test::wordsOf(s_text.paragraphs[chosen]))
        EXPECT_EQ(read.count(word), 1u) << "lost: " << word << "\n" << r.out;
}

// A grey page on uneven paper, stored as grey: a rectangle of it, the whole page or one
// paragraph, is thresholded with the paper around it and reads as well as a bilevel page.
TEST_F(CliOcrTest, RectanglesOfAGreyPageRead) {
    // The rendering is kept beside the grey scan made from it, because the blocks are found on the
    // undisturbed image and then used as positions on the grey one.
    const test::RenderedPage rendered = test::sampleRendering(2);
    const int w = rendered.image.width(), h = rendered.image.height();
    PageList pages;
    formats::TIOParamsVals params;
    // One 8-bit sample per pixel and LZW compression: the page has to reach the program as grey,
    // or its own thresholding would not be tested.
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 1;
    params.TIFFCompression = 5;
    pages.InsertImage(test::greyScan(rendered.image, test::gradientPaper(w, h, 215, 60), 40, 5, 8), params);
    SaveTiffDocument(pages, Path("grey.tif"));
    const std::vector<test::Block> blocks = test::textBlocks(assets::toBilevel(rendered.image));
    // The test uses blocks[2] below, so it must stop here if fewer blocks were found.
    ASSERT_GE(blocks.size(), 3u);
    // The second paragraph, as block 0 is the heading; its text is therefore entry 1 of the body's
    // paragraphs.
    const test::Block& paragraph = blocks[2];
    // The first case takes the whole page. The second leaves 30 rows of paper above and below the
    // paragraph: a block from 400 to 600 gives y 370 and height 260.
    const struct {
        std::string rect;
        std::string text;
    } cases[] = {
        {"0,0," + std::to_string(w) + "," + std::to_string(h), rendered.text},
        {"0," + std::to_string(paragraph.top - 30) + "," + std::to_string(w) + "," +
             std::to_string(paragraph.bottom - paragraph.top + 60),
         test::paragraphsOf(assets::kSamplePages[2].body).at(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect);
        const CliResult r = Cli("ocr --rejection 0 --rect " + c.rect + " " + ShellQuote(Path("grey.tif")),
                                Path("temp"));
        ASSERT_EQ(r.status, 0) << r.err;
        const double rate = test::characterErrorRate(r.out, c.text);
        std::printf("grey page, rectangle %s: character error rate %.2f%%\n", c.rect.c_str(), 100 * rate);
        // A stricter limit than the 2 percent of the bilevel tests.
        EXPECT_LE(rate, 0.01) << r.out;
    }
}

TEST_F(CliOcrTest, RectangleGivesOneParagraph) {
    // The expected paragraph is chosen by its index, which is right only if the page splits into
    // one heading and the known paragraphs.
    ASSERT_EQ(s_text.blocks.size(), s_text.paragraphs.size() + 1) << "heading and paragraphs";
    const std::size_t chosen = 1;
    const auto [x, y, width, height] = s_text.paragraphRect(chosen);
    // Unlike the tight rectangle, this one comes from paragraphRect() as it is.
    const std::string rect = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                             std::to_string(height);
    const CliResult r = Cli("ocr --page 2 --cleanup 2 --rect " + rect + " " + ShellQuote(Path("doc.tif")),
                            Path("temp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(test::characterErrorRate(r.out, s_text.paragraphs[chosen]), 0.02) << r.out;
    // The error rate could still pass with a stray word from the line above or below, so words
    // belonging to other paragraphs are looked for separately.
    EXPECT_EQ(test::foreignWords(r.out, s_text, chosen), std::vector<std::string>{})
        << "words of other paragraphs";
}

// A page turned by 3 degrees as a crooked feed turns it: it is read as a level page, with
// --deskew as without it; with --no-deskew it reads far worse. A rectangle of it is
// straightened by the angle of the whole page.
TEST_F(CliOcrTest, TurnedPageIsStraightenedUnlessNoDeskew) {
    const assets::SamplePage& sample = assets::kSamplePages.at(2);
    // The whole page is read, so the heading belongs to the expected text, in front of the body.
    const std::string expected = std::string(sample.heading) + "\n" + sample.body;
    // The same sample, number 2, that the expected text is taken from; the two indexes must stay
    // equal.
    test::saveTurnedSampleDocument(Path("turned.tif"), 2, -3.0);
    const std::string doc = "ocr " + ShellQuote(Path("turned.tif")) + " --rejection 0";
    const CliResult level = Cli(doc, Path("temp"));
    ASSERT_EQ(level.status, 0) << level.err;
    const CliResult deskew = Cli(doc + " --deskew", Path("temp"));
    ASSERT_EQ(deskew.status, 0) << deskew.err;
    // Equal output shows that straightening is what happens without an option and that --deskew
    // adds nothing to it.
    EXPECT_EQ(deskew.out, level.out);
    const CliResult asItIs = Cli(doc + " --no-deskew", Path("temp"));
    ASSERT_EQ(asItIs.status, 0) << asItIs.err;
    const double on = test::characterErrorRate(level.out, expected);
    const double off = test::characterErrorRate(asItIs.out, expected);
    std::printf("ocr: character error rate %.2f%%, %.2f%% with --no-deskew\n", 100 * on, 100 * off);
    // The two limits belong together. The first shows that the straightened page reads well; the
    // second shows that the turn really harms recognition, without which the first would prove
    // nothing about straightening.
    EXPECT_LE(on, 0.005) << level.out;
    EXPECT_GE(off, 0.02) << asItIs.out;
    // The upper half of the page: its paragraphs are read whole.
    const CliResult half = Cli(doc + " --rect 0,0,2480,1754", Path("temp"));
    ASSERT_EQ(half.status, 0) << half.err;
    // The first paragraph is compared word by word, since the page's lower half is missing from
    // this output and an error rate against the whole text would be meaningless.
    const std::set<std::string> read = test::wordsOf(half.out);
    const std::vector<std::string> paragraphs = test::paragraphsOf(sample.body);
    for (const std::string& word : test::wordsOf(paragraphs.at(0)))
        EXPECT_EQ(read.count(word), 1u) << "lost: " << word << "\n" << half.out;
}

// Shell scripts take the engine's place, so that each way an engine can end is produced at will.
// The page image does not matter here; what counts is the exit status, the text printed, the
// message, and that neither a run folder nor a process is left.
TEST_F(CliOcrTest, StandInEngines) {
    struct Case {
        const char* name;
        const char* script;  // the program folder's "ocr/tesseract"; null: none
        int status;
        const char* out;
        const char* err;
    };
    // The scripts that write "partial" before failing show that output of a failed engine is not
    // printed. The one that outlives the wait also starts a second sleep in the background, so
    // stopping only the engine's own process would leave one behind. A FIFO has no writer here, so
    // simply opening it for reading would hang. The size case writes 5,000,000 bytes, above 4 MB.
    // In the last case the form feed after the two lines is expected to be gone.
    const Case cases[] = {
        {"no engine", nullptr, 1, "", "pagimo-cli: OCR Error: the OCR engine could not be started"},
        {"writes nothing", "exit 0", 1, "", "pagimo-cli: OCR Process Error: the engine wrote no text\n"},
        {"crashes", "kill -SEGV $$", 1, "",
         "pagimo-cli: OCR Process Error: the engine crashed (signal 11, Segmentation fault)\n"},
        {"crashes after writing", "printf 'partial\\n' > output.txt; kill -KILL $$", 1, "",
         "pagimo-cli: OCR Process Error: the engine crashed (signal 9, Killed)\n"},
        {"fails after writing", "printf 'partial\\n' > output.txt; exit 1", 1, "",
         "pagimo-cli: OCR Process Error: the engine failed (exit status 1)\n"},
        {"outlives the wait", "sleep 4712 & printf 'partial\\n' > output.txt; exec sleep 4712", 1, "",
         "pagimo-cli: OCR Process Error: the engine ran longer than 500 ms and was stopped\n"},
        {"leaves a FIFO", "mkfifo output.txt", 1, "",
         "pagimo-cli: OCR Process Error: the engine's output.txt is not a regular file\n"},
        {"writes more than a page holds", "yes text | head -c 5000000 > output.txt", 1, "",
         "pagimo-cli: OCR Process Error: the engine's output.txt is larger than 4 MB, more than "
         "a page holds\n"},
        {"writes two lines", "printf 'one\\ntwo\\n\\f' > output.txt", 0, "one\ntwo\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program folder is the folder of the running pagimo-cli, so a copy of it
        // gets its own "ocr" beside it; a TEMP of its own keeps earlier engines away.
        const fs::path root = s_dir / c.name;
        const std::string cli = StandInProgram(PAGIMO_CLI_PATH, root, c.script);
        // A rectangle reaching far past the page is clipped to it.
        const CliResult r = RunCli(
            cli, "ocr --rejection 0 --rect 32,32,2147483647,2147483647 " + ShellQuote(Path("doc.tif")),
            Path("stderr.txt"),
            "TEMP=" + ShellQuote((root / "temp").string()) + " PAGIMO_TEST_ENGINE_WAIT_MS=500");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Only the beginning is compared, as long as the expected text, so a message may go on
        // after it.
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << r.err;
        EXPECT_TRUE(fs::is_empty(root / "temp/Tarnvik")) << "the run's folder is removed";
        // The odd number of seconds makes the scripts' sleeps easy to tell from other processes,
        // and one that survived would last long enough to be seen.
        EXPECT_EQ(test::RunningProcesses("sleep 4712"), std::vector<std::string>{});
    }
}

// Starts cli with the arguments, TEMP naming temp, standard output and error into files.
pid_t StartCli(const std::string& cli, const std::vector<std::string>& arguments, const fs::path& temp,
               const fs::path& out, const fs::path& err) {
    // The program is started directly, without a shell in between, so the returned id is that of
    // pagimo-cli itself and signals go to it.
    const pid_t pid = ::fork();
    // Everything in this block runs in the child. If the program cannot be started, _exit ends the
    // child with 127 at once; a plain return would let a second copy of the test program carry on.
    if (pid == 0) {
        ::setenv("TEMP", temp.c_str(), 1);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // execv asks for pointers to non-const characters but does not change them. The strings
        // belong to the caller and stay valid until the child's memory is replaced.
        std::vector<char*> argv{const_cast<char*>(cli.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits up to 20 s for path to appear.
bool WaitFor(const fs::path& path) {
    // 2000 rounds of 10 ms make the 20 s. It returns as soon as the path exists, so a fast start
    // costs little.
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) ::usleep(10000);
    return fs::exists(path);
}

// SIGINT or SIGTERM while engines work, for one page and for a whole document: the
// engines are killed, nothing is written (an old target stays as it was), the run's
// work folders are removed, and the exit status tells the signal.
TEST_F(CliOcrTest, StopSignalsEndTheEnginesAndLeaveNoRunFolder) {
    // The word OUT in a mode stands for the target path, which is known only once the folder of
    // the case is.
    const struct {
        const char* name;
        int signal;
        std::vector<std::string> mode;  // after the input
    } cases[] = {
        {"SIGINT, one page", SIGINT, {}},
        {"SIGTERM, one page", SIGTERM, {}},
        {"SIGINT, --pdf", SIGINT, {"--pdf", "OUT", "--jobs", "2"}},
        {"SIGTERM, --text", SIGTERM, {"--text", "OUT", "--jobs", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = s_dir / c.name;
        const std::string started = (root / "started").string();
        // The script leaves its process id in "started" as a sign that the engine runs, then
        // becomes the sleep through exec. Appending lets two engines working at once use the same
        // file.
        const std::string script = "echo $$ >> " + ShellQuote(started) + "; exec sleep 4717";
        const std::string cli = StandInProgram(PAGIMO_CLI_PATH, root, script.c_str());
        const fs::path target = root / "old.out";
        // The stream is a temporary, closed at the end of this statement, so the old content is on
        // disk before the program starts. The one-page modes do not name the target; there the
        // file simply has to stay untouched.
        std::ofstream(target) << "old content";
        std::vector<std::string> arguments{"ocr", Path("doc.tif")};
        for (const std::string& a : c.mode) arguments.push_back(a == "OUT" ? target.string() : a);
        const pid_t pid = StartCli(cli, arguments, root / "temp", root / "out.txt", root / "err.txt");
        // The signal has to come while an engine works. Sent earlier, it would test the start of
        // the program instead.
        ASSERT_TRUE(WaitFor(started)) << "the engine never started";
        ::kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The program must end by its own exit: a process killed by the signal would not have had
        // the chance to tidy up.
        ASSERT_TRUE(WIFEXITED(status));
        // 130 for SIGINT (2) and 143 for SIGTERM (15), as shells report them.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
        EXPECT_EQ(test::FileContents(root / "err.txt"),
                  "pagimo-cli: stopped by " + name + "; nothing was written\n");
        EXPECT_EQ(test::FileContents(root / "out.txt"), "");
        EXPECT_EQ(test::FileContents(target), "old content");
        // The full list of names is compared, so a leftover file of any name fails the test.
        EXPECT_EQ(test::FolderNames(root),
                  (std::vector<std::string>{"err.txt", "old.out", "out.txt", "program", "started", "temp"}))
            << "no temporary file is left beside the target";
        EXPECT_EQ(test::FolderNames(root / "temp/Tarnvik"), std::vector<std::string>{});
        EXPECT_EQ(test::RunningProcesses("sleep 4717"), std::vector<std::string>{});
    }
}

// A run killed outright (SIGKILL) cannot tidy up: its engine ends with it, and the run
// folder it leaves, page image and all, is removed by the next run.
TEST_F(CliOcrTest, FolderOfAKilledRunIsRemovedByTheNextRun) {
    const fs::path root = s_dir / "killed";
    const std::string started = (root / "started").string();
    // One script plays both parts. In the first run "started" does not exist, so it is created and
    // the engine sleeps; the next run finds it, writes its text and ends. The test for the file
    // has to come before the touch.
    const std::string script = "test -e " + ShellQuote(started) +
                               " && { echo text > output.txt; exit 0; }; touch " + ShellQuote(started) +
                               "; exec sleep 4718";
    const std::string cli = StandInProgram(PAGIMO_CLI_PATH, root, script.c_str());
    const pid_t pid = StartCli(cli, {"ocr", Path("doc.tif")}, root / "temp", root / "out.txt",
                               root / "err.txt");
    // Makes sure the run folder and the page image exist before the kill; the checks below depend
    // on them.
    ASSERT_TRUE(WaitFor(started));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Read after waitpid, when the killed program is surely gone and can no longer change the
    // folder.
    const std::vector<std::string> left = test::FolderNames(root / "temp/Tarnvik");
    ASSERT_EQ(left.size(), 1u);
    // Proves that there was really something to remove, or the empty folder at the end would say
    // nothing.
    EXPECT_TRUE(fs::exists(root / "temp/Tarnvik" / left[0] / "input.bmp"));
    // The engine ends with the program that started it.
    EXPECT_EQ(test::RunningProcesses("sleep 4718"), std::vector<std::string>{});

    // Uses the same program copy and the same TEMP, so it meets the folder left by the killed run.
    const CliResult next = RunCli(cli, "ocr --rejection 0 " + ShellQuote(Path("doc.tif")), Path("stderr.txt"),
                                  "TEMP=" + ShellQuote((root / "temp").string()));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "text\n");
    EXPECT_EQ(test::FolderNames(root / "temp/Tarnvik"), std::vector<std::string>{});
}

// The languages asked for reach the engine, with the system's data (Debian's
// tesseract-ocr-deu); one without data is named and English takes its place.
TEST_F(CliOcrTest, LanguagesReachTheEngine) {
    const fs::path root = s_dir / "languages";
    // The program gets a tessdata folder beside its engine. No language files are put into it, so
    // the cases show which folder is chosen, not whether the data can be read.
    fs::create_directories(root / "program/ocr/tessdata");
    fs::create_directories(root / "temp");
    // Copied because the program looks for "ocr" beside its own executable.
    fs::copy_file(PAGIMO_CLI_PATH, root / "program/pagimo-cli");
    // This engine prints how it was called: each argument followed by a bar, then the data folder
    // from its environment. Called with input.bmp and output, it writes "input.bmp|output|" and
    // the folder.
    pagimo::test::WriteFakeEngine(root / "program/ocr/tesseract",
                                  "printf '%s|' \"$@\" > output.txt; echo \"$TESSDATA_PREFIX\" >> output.txt");
    const std::string own = (root / "program/ocr/tessdata").string();
    // English and no option give the same call, without -l and with the program's own folder.
    // German is not there, so the pair goes to the system's folder, which must be installed on the
    // machine. The unknown code falls back to the plain English call.
    const std::pair<const char*, std::string> cases[] = {
        {"", "input.bmp|output|" + own + "\n"},
        {" --lang eng", "input.bmp|output|" + own + "\n"},
        {" --lang deu+eng", "input.bmp|output|-l|deu+eng|/usr/share/tesseract-ocr/5/tessdata\n"},
        {" --lang xyz", "input.bmp|output|" + own + "\n"},
    };
    for (const auto& [option, out] : cases) {
        SCOPED_TRACE(option);
        const CliResult r = Cli("ocr --rejection 0 " + ShellQuote(Path("doc.tif")) + option,
                                (root / "temp").string(), (root / "program/pagimo-cli").string());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out);
        // The missing language is reported on standard error while the run still succeeds; the
        // other cases must stay silent.
        EXPECT_EQ(r.err, std::string(option) == " --lang xyz"
                             ? "pagimo-cli: The language data of xyz (xyz) is not installed: "
                               "English is used instead.\n"
                             : "");
    }
}

// Another user has put a "Tarnvik" folder of their own into the shared temp folder, with
// an engine and an engine output waiting: neither is used.
TEST_F(CliOcrTest, FolderPlantedByAnotherUserIsNeverUsed) {
    // Acting as another user takes special rights, so without them the test is skipped and not
    // failed.
    const std::optional<test::OtherUser> other = test::otherUser();
    if (!other) GTEST_SKIP() << "needs root to act as another user";
    const fs::path root = s_dir / "planted";
    fs::create_directories(root / "program/ocr/tessdata");
    fs::create_directories(root / "shared");
    // The other user must be able to pass through both folders to reach "shared", which is then
    // opened to everybody with the sticky bit, the usual mode of a system temp folder.
    for (const fs::path& folder : {s_dir, root}) ::chmod(folder.c_str(), 0755);
    ::chmod((root / "shared").c_str(), 01777);
    fs::copy_file(PAGIMO_CLI_PATH, root / "program/pagimo-cli");
    // Writes a text different from the planted one, so the output tells which engine and which
    // output file were used.
    pagimo::test::WriteFakeEngine(root / "program/ocr/tesseract", "printf 'genuine text\\n' > output.txt");
    const fs::path planted = root / "shared/Tarnvik/PGOCR";
    // Run as the other user so that the files really belong to them. Everything is open to all, so
    // permissions alone would not stop the program from using the folder. The planted engine
    // leaves a file "ran" where it is executed.
    ASSERT_TRUE(test::runAs(
        *other, "mkdir -m 777 -p " + ShellQuote(planted.string()) + " && cd " + ShellQuote(planted.string()) +
                    " && printf '#!/bin/sh\\ntouch ran; echo planted > output.txt\\n' > tesseract"
                    " && chmod 777 tesseract && echo planted text > output.txt"));
    const CliResult r = Cli("ocr --rejection 0 " + ShellQuote(Path("doc.tif")), (root / "shared").string(),
                            (root / "program/pagimo-cli").string());
    // The planted folder must not make the run fail either: it has to find another place for its
    // work.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "genuine text\n");
    EXPECT_FALSE(fs::exists(planted / "ran")) << "the planted program ran";
    // The page image must not have been put where the other user can read it.
    EXPECT_FALSE(fs::exists(planted / "input.bmp"));
}

// Mistakes that can be seen from the arguments alone end with status 2 and no output. The file
// a.tif does not exist, so an answer about the file instead of the option would mean that the
// arguments were checked too late.
TEST_F(CliOcrTest, BadCommandLinesAreUsageErrors) {
    struct Case {
        const char* arguments;
        const char* reason;
    };
    // The rectangles cover too few and too many numbers, a width of 0, a negative corner, and an
    // empty field between two commas. The language with "../" shows that a code cannot carry a
    // path. The last case gives a value to an option with "=" and is refused under the full text
    // as typed.
    const Case cases[] = {
        {"", "ocr takes one input file"},
        {"a.tif b.tif", "ocr takes one input file"},
        {"a.tif --page 0", "--page needs a page number from 1"},
        {"a.tif --cleanup 5", "--cleanup needs a level from 0 to 4"},
        {"a.tif --rejection -1", "--rejection needs a level from 0 to 3"},
        {"a.tif --rejection", "--rejection needs a value"},
        {"a.tif --rect 1,2,3", "--rect needs X,Y,W,H"},
        {"a.tif --rect 1,2,3,4,5", "--rect needs X,Y,W,H"},
        {"a.tif --rect 0,0,0,5", "--rect needs X,Y,W,H"},
        {"a.tif --rect -1,0,5,5", "--rect needs X,Y,W,H"},
        {"a.tif --rect 1,,2,3", "--rect needs X,Y,W,H"},
        {"a.tif --lang", "--lang needs a value"},
        {"a.tif --lang +", "--lang needs language codes"},
        {"a.tif --lang ../tmp/x+eng", "--lang needs language codes"},
        {"a.tif --language eng", "unknown option --language"},
        {"a.tif --deskew --no-deskew", "--deskew and --no-deskew go one at a time"},
        {"a.tif --rotate-pages=yes", "unknown option --rotate-pages=yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliResult r = Cli(std::string("ocr ") + c.arguments, Path("temp"));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Searched for anywhere in the output, so other text may stand around the reason.
        EXPECT_NE(r.err.find(std::string("pagimo-cli ocr: ") + c.reason), std::string::npos) << r.err;
    }
}

// Here the command line is well formed and the input is at fault, which gives status 1 and not the
// 2 of a usage error.
TEST_F(CliOcrTest, InputProblemsFailBeforeTheEngine) {
    struct Case {
        std::string arguments;
        std::string err;
    };
    // doc.tif has two pages, so page 3 is the first one missing. Page 1 is 64 pixels wide, so x 64
    // is the first column outside it. In the last case x plus width exceeds the int range and must
    // not wrap round to a position on the page.
    const Case cases[] = {
        {ShellQuote(Path("missing.tif")), "pagimo-cli: Cannot open file \"" + Path("missing.tif")},
        {ShellQuote(Path("doc.tif")) + " --page 3",
         "pagimo-cli: Cannot open file \"" + Path("doc.tif") + "\". The file has no page 3."},
        {ShellQuote(Path("doc.tif")) + " --rect 64,0,10,10",
         "pagimo-cli: Cannot open file \"" + Path("doc.tif") + "\". The rectangle lies outside page 1."},
        {ShellQuote(Path("doc.tif")) + " --rect 2147483647,0,2147483647,1",
         "pagimo-cli: Cannot open file \"" + Path("doc.tif") + "\". The rectangle lies outside page 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliResult r = Cli("ocr " + c.arguments, Path("temp"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The expected text for the missing file stops after its path, leaving the rest of the
        // message open.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    }
}

// Help that was asked for goes to standard output with status 0. The usage line is searched for
// exactly, so a change to these options has to be made here too.
TEST_F(CliOcrTest, HelpListsTheCommand) {
    const CliResult r = Cli("--help", Path("temp"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pagimo-cli ocr IN [--page N] [--cleanup 0-4] [--rejection 0-3] "
                         "[--rect X,Y,W,H]"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace pagimo::app
