// pagimo-cli ocr run as a process: with the real engine on a rendered page, and from a
// private program folder whose "ocr" holds a stand-in engine or none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "tests/app/cli_run.h"
#include "tests/formats/pdf_oracle.h"
#include "tests/ocr/text_page.h"
#include "tests/support/text_metrics.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

class CliOcrTest : public ::testing::Test {
protected:
    // doc.tif: page 1 a small white page, page 2 a rendered page of text.
    static void SetUpTestSuite() {
        s_dir = fs::temp_directory_path() / ("pagimo_cli_ocr_" + std::to_string(::getpid()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir / "temp");
        s_text = test::renderSampleTextPage(1);
        formats::TIEBitmap blank;
        ASSERT_TRUE(blank.Allocate(64, 64, formats::TIEPixelFormat::ie1g));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) blank.SetBit(x, y, true);
        PageList pages;
        formats::TIOParamsVals params;  // bilevel Group 4 pages, as scans are stored
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        pages.InsertImage(blank, params);
        pages.InsertImage(s_text.page, params);
        SaveTiffDocument(pages, Path("doc.tif"));
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    // Runs `cli` with TEMP naming `temp`; standard output and error apart.
    static CliResult Cli(const std::string& arguments, const std::string& temp,
                         const std::string& cli = PAGIMO_CLI_PATH) {
        return RunCli(cli, arguments, Path("stderr.txt"), "TEMP=" + ShellQuote(temp));
    }

    static inline fs::path s_dir;
    static inline test::TextPage s_text;
};

TEST_F(CliOcrTest, RecognisesTheChosenPage) {
    const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " --page 2 --rejection 0",
                            Path("temp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LE(test::characterErrorRate(r.out, s_text.text()), 0.02) << r.out;
    // The engine ran in the work folder below TEMP, as the main program's does.
    EXPECT_TRUE(fs::exists(s_dir / "temp/Tarnvik/PGOCR/input.bmp"));
}

TEST_F(CliOcrTest, RectangleGivesOneParagraph) {
    ASSERT_EQ(s_text.blocks.size(), s_text.paragraphs.size() + 1) << "heading and paragraphs";
    const std::size_t chosen = 1;
    const auto [x, y, width, height] = s_text.paragraphRect(chosen);
    const std::string rect = std::to_string(x) + "," + std::to_string(y) + "," +
                             std::to_string(width) + "," + std::to_string(height);
    const CliResult r =
        Cli("ocr --page 2 --cleanup 2 --rect " + rect + " " + ShellQuote(Path("doc.tif")),
            Path("temp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(test::characterErrorRate(r.out, s_text.paragraphs[chosen]), 0.02) << r.out;
    EXPECT_EQ(test::foreignWords(r.out, s_text, chosen), std::vector<std::string>{})
        << "words of other paragraphs";
}

TEST_F(CliOcrTest, StandInEngines) {
    struct Case {
        const char* name;
        const char* script;  // the program folder's "ocr/tesseract"; null: none
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"no engine", nullptr, 1, "",
         "pagimo-cli: OCR Error: the OCR engine could not be started"},
        {"writes nothing", "exit 0", 1, "",
         "pagimo-cli: OCR Process Error: the engine wrote no text\n"},
        {"crashes", "kill -SEGV $$", 1, "",
         "pagimo-cli: OCR Process Error: the engine wrote no text\n"},
        {"writes two lines", "printf 'one\\ntwo\\n\\f' > output.txt", 0, "one\ntwo\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program folder is the folder of the running pagimo-cli, so a copy of it
        // gets its own "ocr" beside it; a TEMP of its own keeps earlier engines away.
        const fs::path root = s_dir / c.name;
        fs::create_directories(root / "program/ocr/tessdata");
        fs::create_directories(root / "temp");
        fs::copy_file(PAGIMO_CLI_PATH, root / "program/pagimo-cli");
        if (c.script != nullptr) {
            std::ofstream(root / "program/ocr/tesseract") << "#!/bin/sh\n" << c.script << "\n";
            fs::permissions(root / "program/ocr/tesseract", fs::perms::owner_all);
        }
        // A rectangle reaching far past the page is clipped to it.
        const CliResult r = Cli("ocr --rejection 0 --rect 32,32,2147483647,2147483647 " +
                                    ShellQuote(Path("doc.tif")),
                                (root / "temp").string(), (root / "program/pagimo-cli").string());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << r.err;
    }
}

TEST_F(CliOcrTest, BadCommandLinesAreUsageErrors) {
    struct Case {
        const char* arguments;
        const char* reason;
    };
    const Case cases[] = {
        {"", "ocr takes one input file"},
        {"a.tif b.tif", "ocr takes one input file"},
        {"a.tif --page 0", "--page needs a page number from 1"},
        {"a.tif --cleanup 4", "--cleanup needs a level from 0 to 3"},
        {"a.tif --rejection -1", "--rejection needs a level from 0 to 3"},
        {"a.tif --rejection", "--rejection needs a value"},
        {"a.tif --rect 1,2,3", "--rect needs X,Y,W,H"},
        {"a.tif --rect 1,2,3,4,5", "--rect needs X,Y,W,H"},
        {"a.tif --rect 0,0,0,5", "--rect needs X,Y,W,H"},
        {"a.tif --rect -1,0,5,5", "--rect needs X,Y,W,H"},
        {"a.tif --rect 1,,2,3", "--rect needs X,Y,W,H"},
        {"a.tif --lang eng", "unknown option --lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliResult r = Cli(std::string("ocr ") + c.arguments, Path("temp"));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string("pagimo-cli ocr: ") + c.reason), std::string::npos)
            << r.err;
    }
}

TEST_F(CliOcrTest, InputProblemsFailBeforeTheEngine) {
    struct Case {
        std::string arguments;
        std::string err;
    };
    const Case cases[] = {
        {ShellQuote(Path("missing.tif")), "pagimo-cli: Cannot open file \"" + Path("missing.tif")},
        {ShellQuote(Path("doc.tif")) + " --page 3",
         "pagimo-cli: Cannot open file \"" + Path("doc.tif") + "\". The file has no page 3."},
        {ShellQuote(Path("doc.tif")) + " --rect 64,0,10,10",
         "pagimo-cli: Cannot open file \"" + Path("doc.tif") +
             "\". The rectangle lies outside page 1."},
        {ShellQuote(Path("doc.tif")) + " --rect 2147483647,0,2147483647,1",
         "pagimo-cli: Cannot open file \"" + Path("doc.tif") +
             "\". The rectangle lies outside page 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliResult r = Cli("ocr " + c.arguments, Path("temp"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    }
}

TEST_F(CliOcrTest, HelpListsTheCommand) {
    const CliResult r = Cli("--help", Path("temp"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pagimo-cli ocr IN [--page N] [--cleanup 0-3] [--rejection 0-3] "
                         "[--rect X,Y,W,H]"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace pagimo::app
