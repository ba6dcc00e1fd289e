// pagimo-cli scan on SANE's test backend, beside scanimage on the same device with the
// same options: the listing, the pages pixel for pixel (the paper white on our side),
// the feeder's batch, slow and small reads, and a device that fails during a batch.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "tests/app/cli_run.h"
#include "tests/scan/libtiff_samples.h"
#include "tests/support/sane_rig.h"

namespace pagimo::scan {
namespace {

using pagimo::testing::ShellQuote;
using testing::ReadPnm;
using testing::Samples;
using testing::SaneTestConfig;

// Drives the built command-line program as a child process and judges it by its exit status, its
// captured output and the TIFF it leaves behind. Every test goes through the fixture, whose
// private configuration folder supplies the device settings and also receives the output files.
// Scan assembles the environment and the command, ReadTiff loads the result back, and the shared
// Samples form makes it comparable with a scanimage reference. Settings have to be written before
// the run that should see them, because each child process reads test.conf for itself.
constexpr const char* kTest0 = "Noname frontend-tester (test:0)";

struct Page {
    Samples samples;
    int dpiX = 0, dpiY = 0;
};

// Loads pages until the index reaches the count that LoadTiffPage returns: with ten pages the loop
// ends at i = 9. The count is tested after the push, so the vector is never empty and pages[0] can
// be indexed.
std::vector<Page> ReadTiff(const std::string& path) {
    std::vector<Page> pages;
    for (int i = 0;; ++i) {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        // params works both ways: the zero-based page index goes in, and the page's resolution is
        // read from it after the load.
        params.ImageIndex = i;
        const int count = app::LoadTiffPage(path, bitmap, params);
        pages.push_back({testing::FromBitmap(bitmap), params.DpiX, params.DpiY});
        if (i + 1 >= count) return pages;
    }
}

class SaneCli : public ::testing::Test {
protected:
    // Runs "pagimo-cli scan OUT arguments" on the configuration; environment: more
    // variables for the run.
    app::CliResult Scan(const std::string& output, const std::string& arguments,
                        const std::string& environment = {}) {
        // The shim keeps SANE loaded to the end (see sane_test_shim.cpp); the test
        // backend's own lost buffers are not ours.
        const std::string shim = "LD_PRELOAD=" + ShellQuote(PAGIMO_SANE_TEST_SHIM) +
                                 " ASAN_OPTIONS=verify_asan_link_order=0 LSAN_OPTIONS=suppressions=" +
                                 ShellQuote(Out("lsan.txt")) + " ";
        std::ofstream(Out("lsan.txt")) << "leak:libsane-test.so\n";
        return app::RunCli(PAGIMO_CLI_PATH,
                           "scan " + (output.empty() ? "" : ShellQuote(Out(output))) + " " + arguments,
                           Out("err.txt"), config.Environment() + " " + shim + environment);
    }
    std::string Out(const std::string& name) const { return config.Dir() + "/" + name; }
    SaneTestConfig config;
};

// The whole output is compared, so order and line ends count too. These names are what the other
// tests pass to --source.
TEST_F(SaneCli, ListsEveryDeviceAsASource) {
    const auto result = Scan("", "--list");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Noname frontend-tester (test:0)\nNoname frontend-tester (test:1)\n");
}

TEST_F(SaneCli, PagesEqualWhatScanimageWritesForTheSameOptions) {
    struct Row {
        const char* mode;  // ours
        const char* sane;  // scanimage's
        int dpi;
        const char* transfer;
        std::map<std::string, std::string> settings;
    };
    const std::map<std::string, std::string> pattern = {{"test-picture", "\"Color pattern\""}};
    const std::map<std::string, std::string> slow = {{"test-picture", "\"Color pattern\""},
                                                     {"read-limit", "true"},
                                                     {"read-limit-size", "777"},
                                                     {"read-delay", "true"},
                                                     {"read-delay-duration", "1000"}};
    const Row rows[] = {
        {"bw", "--mode Gray --depth 1", 200, "native", pattern},
        {"bw", "--mode Gray --depth 1", 300, "memory", pattern},
        {"bw", "--mode Gray --depth 1", 300, "native", {{"test-picture", "Grid"}}},
        {"grey", "--mode Gray --depth 8", 200, "memory", pattern},
        {"grey", "--mode Gray --depth 8", 300, "native", pattern},
        {"colour", "--mode Color --depth 8", 200, "native", pattern},
        {"colour", "--mode Color --depth 8", 300, "memory", pattern},
        {"bw", "--mode Gray --depth 1", 300, "memory", slow},
        {"colour", "--mode Color --depth 8", 200, "native", slow},
    };
    for (const Row& r : rows) {
        config.Write(r.settings);
        const std::string what = std::string(r.mode) + " " + std::to_string(r.dpi) + " dpi " + r.transfer +
                                 (r.settings.count("read-limit") != 0 ? " with small slow reads" : "");
        const std::string dpi = std::to_string(r.dpi);
        ASSERT_EQ(config.Scanimage(
                      "-d test:0 " + std::string(r.sane) + " --resolution " + dpi + " -l 2 -t 3 -x 30 -y 20",
                      Out("reference.pnm")),
                  0);
        const Samples reference = ReadPnm(Out("reference.pnm"));
        const auto result = Scan("scan.tif", "--source " + ShellQuote(kTest0) + " --mode " + r.mode +
                                                 " --resolution " + dpi + " --area 2,3,32,23 --transfer " +
                                                 r.transfer);
        ASSERT_EQ(result.status, 0) << what << ": " << result.err;
        const auto pages = ReadTiff(Out("scan.tif"));
        ASSERT_EQ(pages.size(), 1u) << what;
        const Samples& got = pages[0].samples;
        // Grey pages are stored as the scan window saves them: thresholded at 128.
        const Samples expected = std::string(r.mode) == "grey" ? testing::Thresholded(reference) : reference;
        EXPECT_EQ(got.width, expected.width) << what;
        EXPECT_EQ(got.height, expected.height) << what;
        EXPECT_EQ(got.kind, expected.kind) << what;
        EXPECT_TRUE(got == expected) << what << ": the pixels differ";
        EXPECT_EQ(pages[0].dpiX, r.dpi) << what;
        EXPECT_EQ(pages[0].dpiY, r.dpi) << what;
    }
}

// Kept grey, the test scanner's grey page is stored as 8-bit grey: libtiff reads it as
// scanimage wrote it (the paper white on both sides), at both resolutions.
TEST_F(SaneCli, AKeptGreyPageEqualsScanimagesGreyPage) {
    config.Write({{"test-picture", "\"Color pattern\""}});
    for (const int dpi : {200, 300}) {
        SCOPED_TRACE(dpi);
        const std::string resolution = " --resolution " + std::to_string(dpi);
        ASSERT_EQ(config.Scanimage("-d test:0 --mode Gray --depth 8" + resolution + " -l 2 -t 3 -x 30 -y 20",
                                   Out("reference.pnm")),
                  0);
        const auto result = Scan("grey.tif", "--source " + ShellQuote(kTest0) + " --mode grey --keep-grey" +
                                                 resolution + " --area 2,3,32,23");
        ASSERT_EQ(result.status, 0) << result.err;
        const auto pages = testing::LibtiffGreyPages(Out("grey.tif"));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0] == ReadPnm(Out("reference.pnm"))) << "the pixels differ";
    }
}

// The two runs differ only in --feeder. Status 0 after ten pages shows that an emptied feeder ends
// the batch normally. At 50 dpi a 20 mm side is only about 39 pixels, which keeps the pages small.
TEST_F(SaneCli, TheFeederGivesItsTenPagesAndTheFlatbedOne) {
    const std::string small = "--source " + ShellQuote(kTest0) + " --resolution 50 --area 0,0,20,20";
    auto result = Scan("feeder.tif", small + " --feeder");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadTiff(Out("feeder.tif")).size(), 10u);
    result = Scan("flatbed.tif", small);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadTiff(Out("flatbed.tif")).size(), 1u);
}

TEST_F(SaneCli, ADeviceFailingDuringABatchKeepsTheEarlierPagesAndSaysWhy) {
    struct Row {
        int page;
        const char* status;
        const char* message;  // the backend's
        const char* told;     // the command's
    };
    const Row rows[] = {{3, "SANE_STATUS_JAMMED", "Document feeder jammed", "the document feeder is jammed"},
                        {4, "SANE_STATUS_JAMMED", "Document feeder jammed", "the document feeder is jammed"},
                        {10, "SANE_STATUS_JAMMED", "Document feeder jammed", "the document feeder is jammed"},
                        {3, "SANE_STATUS_COVER_OPEN", "Scanner cover is open", ""},
                        {3, "SANE_STATUS_IO_ERROR", "Error during device I/O", ""}};
    const std::string small = "--source " + ShellQuote(kTest0) + " --resolution 50 --area 0,0,20,20 --feeder";
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.page) + " " + r.status);
        // The page's reads fail: the pages scanned before it are written, and the
        // command says it is incomplete.
        const std::string jam = "PAGIMO_TEST_JAM_AT=" + std::to_string(r.page) +
                                " PAGIMO_TEST_JAM_STATUS=" + r.status;
        auto result = Scan("jam.tif", small, jam);
        ASSERT_EQ(result.status, 3) << result.err;
        EXPECT_EQ(ReadTiff(Out("jam.tif")).size(), static_cast<std::size_t>(r.page - 1));
        EXPECT_NE(result.err.find("page " + std::to_string(r.page) + ": " + r.message), std::string::npos)
            << result.err;
        const std::string written = std::to_string(r.page - 1) + " pages written to " + Out("jam.tif");
        EXPECT_NE(result.err.find(written), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(r.told), std::string::npos) << result.err;
    }
    {
        // The scanner's reason in the user's language too.
        const auto german = Scan(
            "jam.tif", small,
            "LANGUAGE=de LANG=C.UTF-8 PAGIMO_TEST_JAM_AT=3 PAGIMO_TEST_JAM_STATUS=SANE_STATUS_JAMMED");
        EXPECT_EQ(german.status, 3);
        EXPECT_NE(german.err.find("Seite 3: Papierstau im Vorlageneinzug; 2 Seiten nach"), std::string::npos)
            << german.err;
    }
    // Failing from the first page, nothing is scanned and the command says so.
    config.Write({{"read-status-code", "\"SANE_STATUS_IO_ERROR\""}});
    const auto result = Scan("none.tif", small);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("page 1: Error during device I/O"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("No page was scanned."), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Out("none.tif")));
}

// SIGINT while a slow feeder batch runs: once the new file holds a page (it is written as
// the pages arrive, so its growing is what the test waits for), the signal stops the
// batch after the page in flight; the pages so far are written and the status is 3.
TEST_F(SaneCli, AnInterruptedBatchKeepsItsFinishedPages) {
    config.Write({{"read-limit", "true"},
                  {"read-limit-size", "4096"},
                  {"read-delay", "true"},
                  {"read-delay-duration", "5000"}});
    std::ofstream(Out("lsan.txt")) << "leak:libsane-test.so\n";
    const std::string dir = config.Dir();
    const std::string run =
        config.Environment() + " LD_PRELOAD=" + ShellQuote(PAGIMO_SANE_TEST_SHIM) +
        " ASAN_OPTIONS=verify_asan_link_order=0 LSAN_OPTIONS=suppressions=" + ShellQuote(Out("lsan.txt")) +
        " " + ShellQuote(PAGIMO_CLI_PATH) + " scan " + ShellQuote(Out("slow.tif")) + " --source " +
        ShellQuote(kTest0) + " --mode grey --resolution 200 --area 0,0,100,100 --feeder 2>" +
        ShellQuote(Out("err.txt")) +
        " & pid=$!\n"
        // The file being written: a descriptor of the program's into the folder, not
        // standard error, with a page in it.
        "written() { for f in /proc/$pid/fd/*; do case $(readlink \"$f\") in " +
        ShellQuote(dir) + "/err.txt) ;; " + ShellQuote(dir) +
        "/*) [ $(stat -L -c %s \"$f\") -gt 1000 ] && return 0;; esac; done;"
        " return 1; }\n"
        "until written; do kill -0 $pid 2>/dev/null || break; sleep 0.02; done\n"
        "kill -INT $pid; wait $pid; echo $?\n";
    const auto r = pagimo::testing::RunTool("sh -c " + ShellQuote(run));
    std::ifstream errFile(Out("err.txt"));
    const std::string err(std::istreambuf_iterator<char>(errFile), {});
    ASSERT_EQ(r.output, "3\n") << err;
    const std::size_t pages = ReadTiff(Out("slow.tif")).size();
    EXPECT_GE(pages, 1u);
    EXPECT_LT(pages, 10u) << "stopped before the feeder ran out";
    EXPECT_NE(err.find("stopped after " + std::to_string(pages) + (pages == 1 ? " page;" : " pages;")),
              std::string::npos)
        << err;
}

TEST_F(SaneCli, TheSourceMayBeNamedByItsDeviceAndTheAreaMustMeetTheSurface) {
    auto result = Scan("one.tif", "--source test:1 --resolution 50 --area 0,0,20,20");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadTiff(Out("one.tif")).size(), 1u);

    // The surface is 300 mm square (geometry_max): an area beyond it is refused, one
    // reaching past it clipped.
    result = Scan("out.tif", "--source test:1 --resolution 50 --area 310,0,320,20");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("wholly outside the scan surface"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Out("out.tif")));
    result = Scan("part.tif", "--source test:1 --resolution 50 --area 280,0,320,20");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: the scan area is clipped"), std::string::npos) << result.err;
    const auto pages = ReadTiff(Out("part.tif"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].samples.width, 39) << "20 mm wide at 50 dpi";
}

}  // namespace
}  // namespace pagimo::scan
