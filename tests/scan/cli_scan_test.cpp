// pagimo-cli scan run as a process with scripted sources; the files it writes are read
// back by libtiff's tiffinfo and by qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "tests/app/cli_run.h"
#include "tests/scan/scan_run.h"
#include "tests/support/pdf_oracle.h"

namespace pagimo::scan {
namespace {

using pagimo::testing::ShellQuote;
using testing::ScriptFolder;

// One directory as tiffinfo -D lists it.
struct TiffPage {
    int width = 0, height = 0, bits = 0, dpi = 0;
    std::string compression;
    friend bool operator==(const TiffPage&, const TiffPage&) = default;
};

std::ostream& operator<<(std::ostream& out, const TiffPage& p) {
    return out << p.width << "x" << p.height << " " << p.bits << " bit " << p.dpi << " dpi "
               << p.compression;
}

std::vector<TiffPage> TiffInfo(const std::string& path) {
    const auto r = pagimo::testing::RunTool("tiffinfo -D " + ShellQuote(path) + " 2>/dev/null");
    std::vector<TiffPage> pages;
    std::istringstream in(r.output);
    const std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
    const std::regex bits(R"(Bits/Sample: (\d+))");
    const std::regex res(R"(Resolution: (\d+), (\d+) pixels/inch)");
    const std::regex comp(R"(Compression Scheme: (.+))");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TIFF Directory", 0) == 0) pages.emplace_back();
        if (pages.empty()) continue;
        TiffPage& p = pages.back();
        if (std::regex_search(line, m, size)) {
            p.width = std::stoi(m[1]);
            p.height = std::stoi(m[2]);
        } else if (std::regex_search(line, m, bits)) {
            p.bits = std::stoi(m[1]);
        } else if (std::regex_search(line, m, res)) {
            p.dpi = std::stoi(m[1]);
        } else if (std::regex_search(line, m, comp)) {
            p.compression = m[1];
        }
    }
    return pages;
}

class CliScan : public ::testing::Test {
protected:
    // Runs "scan <folder>/output arguments" (no output file when output is empty).
    app::CliResult Scan(const std::string& script, const std::string& output,
                        const std::string& arguments = {}) {
        folder = std::make_unique<ScriptFolder>(script);
        const std::string out = output.empty() ? std::string{} : ShellQuote(Out(output)) + " ";
        return app::RunCli(PAGIMO_CLI_PATH, "scan " + out + arguments, folder->Dir() + "/err.txt",
                           "PAGIMO_SCAN_SCRIPT=" + ShellQuote(folder->ScriptPath()) +
                               " XDG_STATE_HOME=" + ShellQuote(folder->Dir() + "/state"));
    }
    std::string Out(const std::string& name) const { return folder->Dir() + "/" + name; }
    std::unique_ptr<ScriptFolder> folder;
};

constexpr const char* kTwoPages =
    "[source]\nname = Scripted Flatbed\n[page]\ncontent = checker 20\n[page]\ncontent = colour\n";

TEST_F(CliScan, WritesTheTiffPagesSizesResolutionsAndCodingsAskedFor) {
    struct Row {
        const char* arguments;
        std::vector<TiffPage> pages;
    };
    const Row rows[] = {
        {"--resolution 200", {{400, 600, 1, 200, "CCITT Group 4"}, {400, 600, 1, 200, "CCITT Group 4"}}},
        {"--mode colour --resolution 150 --transfer memory",
         {{300, 450, 1, 150, "CCITT Group 4"}, {300, 450, 8, 150, "LZW"}}},
        {"--mode colour --resolution 100 --transfer file",
         {{200, 300, 1, 100, "CCITT Group 4"}, {200, 300, 8, 100, "LZW"}}},
    };
    for (const Row& r : rows) {
        const auto result = Scan(kTwoPages, "a.tif", r.arguments);
        ASSERT_EQ(result.status, 0) << r.arguments << ": " << result.err;
        EXPECT_EQ(TiffInfo(Out("a.tif")), r.pages) << r.arguments;
    }
}

TEST_F(CliScan, WritesAPdfThatQpdfAccepts) {
    const auto result = Scan(kTwoPages, "a.pdf", "--mode colour --resolution 150");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pagimo::testing::QpdfProblems(Out("a.pdf")), "");
    const auto sizes = pagimo::testing::PdfPageSizes(Out("a.pdf"));
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_DOUBLE_EQ(sizes[0].width, 100);  // a third of 300 pixels in points
    EXPECT_TRUE(std::filesystem::is_empty(Out("state/Tarnvik/pagimo/scans"))) << "the pages' store is gone";
}

// A feeder of ten pages failing at page N: from page 2 on, the pages before it are
// written and the status is 3 (incomplete); at page 1 nothing is written.
TEST_F(CliScan, AFaultDuringABatchWritesThePagesBeforeIt) {
    for (const char* output : {"f.tif", "f.pdf"}) {
        for (const int failing : {1, 4, 10}) {
            SCOPED_TRACE(std::string(output) + " page " + std::to_string(failing));
            std::string script = "[source]\nname = Feeder\nfeeder = yes\n";
            for (int page = 1; page <= 10; ++page) script += page == failing ? "[page]\nfault = failure\n" : "[page]\n";
            const auto result = Scan(script, output, "--feeder");
            const std::string path = Out(output);
            if (failing == 1) {
                EXPECT_EQ(result.status, 1) << result.err;
                EXPECT_NE(result.err.find("No page was scanned."), std::string::npos) << result.err;
                EXPECT_FALSE(std::filesystem::exists(path));
                continue;
            }
            ASSERT_EQ(result.status, 3) << result.err;
            const std::size_t written = static_cast<std::size_t>(failing - 1);
            EXPECT_EQ(std::string(output) == "f.tif" ? TiffInfo(path).size() : pagimo::testing::PdfPageSizes(path).size(),
                      written);
            EXPECT_NE(result.err.find("pagimo-cli: page " + std::to_string(failing) + ": "), std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find("; " + std::to_string(written) + " pages written to " + path), std::string::npos)
                << result.err;
        }
    }
}

TEST_F(CliScan, TheFeederScansUntilItIsEmpty) {
    const char* feeder = "[source]\nname = Feeder\nfeeder = yes\n[page]\n[page]\n[page]\n";
    ASSERT_EQ(Scan(feeder, "f.tif", "--feeder").status, 0);
    EXPECT_EQ(TiffInfo(Out("f.tif")).size(), 3u);
    ASSERT_EQ(Scan(feeder, "g.tif").status, 0);
    EXPECT_EQ(TiffInfo(Out("g.tif")).size(), 1u) << "the flatbed gives one page";
}

TEST_F(CliScan, ListsOneSourceNameALine) {
    const auto result = Scan("[source]\nname = First One\n[source]\nname = Second wia\n", "", "--list");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "First One\nSecond wia\n");
}

TEST_F(CliScan, BlackPagesFromSourcesNamedLikeWiaAreDropped) {
    const std::string pages = "[page]\ncontent = black\n[page]\n[page]\ncontent = black\n";
    for (const char* name : {"Camera WIA", "scanner wIa 2", "Plain Scanner"}) {
        const bool wia = std::string(name) != "Plain Scanner";
        const auto result = Scan("[source]\nname = " + std::string(name) + "\n" + pages,
                                 "w.tif");
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(TiffInfo(Out("w.tif")).size(), wia ? 1u : 3u) << name;
    }
}

TEST_F(CliScan, InverseInvertsBilevelPagesOnly) {
    const auto result = Scan("[source]\nname = Inv\n[page]\npixels = 16 16\n",
                             "i.tif", "--inverse");
    ASSERT_EQ(result.status, 0) << result.err;
    formats::TIEBitmap page;
    formats::TIOParamsVals params;
    app::LoadTiffPage(Out("i.tif"), page, params);
    ASSERT_EQ(page.PixelFormat(), formats::TIEPixelFormat::ie1g);
    EXPECT_FALSE(page.GetBit(5, 5)) << "the white paper turned black";
}

TEST_F(CliScan, FailuresWriteNoFileAndSayWhy) {
    struct Row {
        const char* script;
        const char* arguments;
        int status;
        const char* message;
    };
    const Row rows[] = {
        {"[source]\nname = Closer\ndialog = close\n", "--show-ui", 1, "No page was scanned."},
        {"[source]\nname = Zero\n[page]\nfault = zero-width\n", "", 1, "No page was scanned."},
        {"[source]\nname = A\n", "--source Nobody", 1, "No scanner source is named \"Nobody\"."},
        {"[source]\nname = A\n", "--mode gray", 2, "--mode is bw, grey or colour"},
        {"[source]\nname = A\n", "--area 0,0,10", 2, "--area needs LEFT,TOP,RIGHT,BOTTOM"},
        {"[source]\nname = A\n", "--area 10,0,5,5", 2, "--area needs RIGHT above LEFT"},
        {"[source]\nname = A\n", "--resolution 0", 2, "--resolution needs dots per inch"},
        {"[source]\nname = A\n", "--transfer fax", 2, "--transfer is native, memory or file"},
    };
    for (const Row& r : rows) {
        const auto result = Scan(r.script, "n.tif", r.arguments);
        EXPECT_EQ(result.status, r.status) << r.arguments;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << r.arguments << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(Out("n.tif"))) << r.arguments;
    }
    EXPECT_EQ(Scan(kTwoPages, "x.bmp").status, 2);
}

// No scanner is a failure to scan but an empty list; a manager that cannot be loaded is a
// broken installation, said as such, whatever was asked.
TEST_F(CliScan, NoScannerAndNoManagerAreToldApart) {
    auto result = Scan("", "n.tif");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("No scanner was found."), std::string::npos) << result.err;
    result = Scan("", "", "--list");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string empty = folder->Dir() + "/no-manager";
    std::filesystem::create_directory(empty);
    for (const char* arguments : {"--list", "n.tif"}) {
        result = app::RunCli(PAGIMO_CLI_PATH, std::string("scan ") + arguments, folder->Dir() + "/err.txt",
                             "PAGIMO_TWAIN_DIR=" + ShellQuote(empty));
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.err.find("The scanner source manager could not be loaded"), std::string::npos)
            << arguments << ": " << result.err;
    }
}

}  // namespace
}  // namespace pagimo::scan
