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
#include "tests/scan/libtiff_samples.h"
#include "tests/scan/scan_run.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::scan {
namespace {

using pagimo::testing::ShellQuote;
using testing::ScriptFolder;

// One directory as tiffinfo -D lists it.
struct TiffPage {
    // A value stays 0 when tiffinfo printed no line for it, and the comparison then fails. The dpi
    // is the horizontal one.
    int width = 0, height = 0, bits = 0, dpi = 0;
    std::string compression;
    friend bool operator==(const TiffPage&, const TiffPage&) = default;
};

// Used by the test framework to print both lists when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TiffPage& p) {
    return out << p.width << "x" << p.height << " " << p.bits << " bit " << p.dpi << " dpi " << p.compression;
}

// Turns the text listing into one entry a directory. A missing or unreadable file gives no
// directory lines and so an empty list. Messages on the error stream are thrown away.
std::vector<TiffPage> TiffInfo(const std::string& path) {
    const auto r = pagimo::testing::RunTool("tiffinfo -D " + ShellQuote(path) + " 2>/dev/null");
    std::vector<TiffPage> pages;
    std::istringstream in(r.output);
    const std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
    const std::regex bits(R"(Bits/Sample: (\d+))");
    // Matches whole numbers in pixels per inch only, so a file in centimetres or with a broken
    // resolution leaves dpi at 0.
    const std::regex res(R"(Resolution: (\d+), (\d+) pixels/inch)");
    const std::regex comp(R"(Compression Scheme: (.+))");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        // A directory's heading opens a new page, and the lines after it fill that page until the
        // next heading.
        if (line.rfind("TIFF Directory", 0) == 0) pages.emplace_back();
        // Lines before the first heading belong to no page, and back() needs one.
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

// Every run is a process of its own with its script and its state folder inside a temporary
// folder, so neither the user's settings nor an earlier run has a part in the result.
class CliScan : public ::testing::Test {
protected:
    // Runs "scan <folder>/output arguments" (no output file when output is empty).
    app::CliResult Scan(const std::string& script, const std::string& output,
                        const std::string& arguments = {}) {
        // Each call starts a new folder, and Out() follows it. Files of one run must be examined
        // before the next call.
        folder = std::make_unique<ScriptFolder>(script);
        // With no output name nothing at all is passed; a quoted empty string would still be an
        // argument.
        const std::string out = output.empty() ? std::string{} : ShellQuote(Out(output)) + " ";
        return app::RunCli(PAGIMO_CLI_PATH, "scan " + out + arguments, folder->Dir() + "/err.txt",
                           "PAGIMO_SCAN_SCRIPT=" + ShellQuote(folder->ScriptPath()) +
                               " XDG_STATE_HOME=" + ShellQuote(folder->Dir() + "/state"));
    }
    // Needs a Scan() before it, as the folder is null until then.
    std::string Out(const std::string& name) const { return folder->Dir() + "/" + name; }
    std::unique_ptr<ScriptFolder> folder;
};

// The first page has just black and white, the second many colours, so a colour scan has to choose
// a different coding for each.
constexpr const char* kTwoPages =
    "[source]\nname = Scripted Flatbed\n[page]\ncontent = checker 20\n[page]\ncontent = colour\n";

TEST_F(CliScan, WritesTheTiffPagesSizesResolutionsAndCodingsAskedFor) {
    struct Row {
        const char* arguments;
        std::vector<TiffPage> pages;
    };
    // Pages are 2 x 3 inches: 400 x 600 at 200 dpi, 300 x 450 at 150. Without --mode both become
    // bilevel. In colour mode the checkered page is still stored as 1 bit, and the coloured one as
    // 8 bits a sample with LZW.
    const Row rows[] = {
        {"--resolution 200", {{400, 600, 1, 200, "CCITT Group 4"}, {400, 600, 1, 200, "CCITT Group 4"}}},
        {"--mode colour --resolution 150 --transfer memory",
         {{300, 450, 1, 150, "CCITT Group 4"}, {300, 450, 8, 150, "LZW"}}},
        {"--mode colour --resolution 100 --transfer file",
         {{200, 300, 1, 100, "CCITT Group 4"}, {200, 300, 8, 100, "LZW"}}},
    };
    for (const Row& r : rows) {
        const auto result = Scan(kTwoPages, "a.tif", r.arguments);
        // Stops here on a failed run, since there would be no file worth comparing.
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
    // 300 x 450 pixels at 150 dpi: 2 x 3 inches.
    EXPECT_DOUBLE_EQ(sizes[0].width, 144);
    // 72 points an inch: 450 / 150 x 72 = 216.
    EXPECT_DOUBLE_EQ(sizes[0].height, 216);
    // is_empty() throws if the folder doesn't exist, so this also shows that the store had been in
    // use.
    EXPECT_TRUE(std::filesystem::is_empty(Out("state/Tarnvik/pagimo/scans"))) << "the pages' store is gone";
}

// A feeder of ten pages failing at page N: from page 2 on, the pages before it are
// written and the status is 3 (incomplete); at page 1 nothing is written.
TEST_F(CliScan, AFaultDuringABatchWritesThePagesBeforeIt) {
    for (const char* output : {"f.tif", "f.pdf"}) {
        // The first page, one in the middle and the last, so the file has 0, 3 or 9 pages to hold.
        for (const int failing : {1, 4, 10}) {
            SCOPED_TRACE(std::string(output) + " page " + std::to_string(failing));
            std::string script = "[source]\nname = Feeder\nfeeder = yes\n";
            // Ten [page] sections, with the fault in the one that is to fail.
            for (int page = 1; page <= 10; ++page)
                script += page == failing ? "[page]\nfault = failure\n" : "[page]\n";
            const auto result = Scan(script, output, "--feeder");
            const std::string path = Out(output);
            // With nothing scanned it is a plain failure with status 1, and no empty document may
            // be left behind.
            if (failing == 1) {
                EXPECT_EQ(result.status, 1) << result.err;
                EXPECT_NE(result.err.find("No page was scanned."), std::string::npos) << result.err;
                EXPECT_FALSE(std::filesystem::exists(path));
                continue;
            }
            ASSERT_EQ(result.status, 3) << result.err;
            const std::size_t written = static_cast<std::size_t>(failing - 1);
            // Compared as a string, because two char pointers would compare addresses. Either way
            // the pages are counted by an outside tool.
            EXPECT_EQ(std::string(output) == "f.tif" ? TiffInfo(path).size()
                                                     : pagimo::testing::PdfPageSizes(path).size(),
                      written);
            // Pages are counted from 1 in the message, so a fault at page 4 reads "page 4"
            // followed by "3 pages written".
            EXPECT_NE(result.err.find("pagimo-cli: page " + std::to_string(failing) + ": "), std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find("; " + std::to_string(written) + " pages written to " + path),
                      std::string::npos)
                << result.err;
        }
    }
}

TEST_F(CliScan, TheFeederScansUntilItIsEmpty) {
    const char* feeder = "[source]\nname = Feeder\nfeeder = yes\n[page]\n[page]\n[page]\n";
    ASSERT_EQ(Scan(feeder, "f.tif", "--feeder").status, 0);
    EXPECT_EQ(TiffInfo(Out("f.tif")).size(), 3u);
    // The same source without --feeder, to show that the option and not the source decides.
    ASSERT_EQ(Scan(feeder, "g.tif").status, 0);
    EXPECT_EQ(TiffInfo(Out("g.tif")).size(), 1u) << "the flatbed gives one page";
}

TEST_F(CliScan, ListsOneSourceNameALine) {
    const auto result = Scan("[source]\nname = First One\n[source]\nname = Second wia\n", "", "--list");
    // No output file is named, and the names keep the source's order and their spaces.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "First One\nSecond wia\n");
}

TEST_F(CliScan, BlackPagesFromSourcesNamedLikeWiaAreDropped) {
    // The white page stands between two black ones, so a drop at the start and one at the end are
    // both seen.
    const std::string pages = "[page]\ncontent = black\n[page]\n[page]\ncontent = black\n";
    // The letters count in any case and anywhere in the name. The third name is the control: its
    // black pages are kept.
    for (const char* name : {"Camera WIA", "scanner wIa 2", "Plain Scanner"}) {
        const bool wia = std::string(name) != "Plain Scanner";
        const auto result = Scan("[source]\nname = " + std::string(name) + "\n" + pages, "w.tif");
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(TiffInfo(Out("w.tif")).size(), wia ? 1u : 3u) << name;
    }
}

TEST_F(CliScan, InverseInvertsBilevelPagesOnly) {
    const auto result = Scan("[source]\nname = Inv\n[page]\npixels = 16 16\n", "i.tif", "--inverse");
    ASSERT_EQ(result.status, 0) << result.err;
    formats::TIEBitmap page;
    formats::TIOParamsVals params;
    app::LoadTiffPage(Out("i.tif"), page, params);
    // GetBit() below makes sense only for one bit a pixel. A set bit is white, so false is black.
    ASSERT_EQ(page.PixelFormat(), formats::TIEPixelFormat::ie1g);
    EXPECT_FALSE(page.GetBit(5, 5)) << "the white paper turned black";
}

// A grey photograph with text, made by ImageMagick, as the page a scripted source in
// grey mode delivers pixel for pixel.
class CliScanGrey : public CliScan {
protected:
    // Draws the photograph anew for each test. What the tool printed is kept to explain a failure,
    // and a failed ASSERT here keeps the test body from running.
    void SetUp() override {
        const std::string made =
            pagimo::testing::RunTool(
                "convert -size 300x150 radial-gradient:gray95-gray10 -fill black -pointsize 30 -annotate +40+95 "
                "'Grey 42' -fill white -draw 'rectangle 220,20 280,60' -depth 8 " +
                ShellQuote(m_pictures.file("photo.pgm")))
                .output;
        m_photo = testing::ReadPnm(m_pictures.file("photo.pgm"));
        ASSERT_EQ(m_photo.kind, 8) << made;
    }
    // The page has the picture's own size, 300 x 150, so nothing is scaled and pixels can be
    // compared one to one.
    std::string script() const {
        return "[source]\nname = Grey Flatbed\n[page]\npixels = 300 150\ncontent = image " +
               m_pictures.file("photo.pgm") + "\n";
    }
    // Apart from the folder of the runs, which Scan() replaces, so the picture survives several
    // scans in one test.
    pagimo::test::TempFolder m_pictures;
    testing::Samples m_photo;
};

// Without --keep-grey the grey page is thresholded at 128 as Group 4; with it, it is 8-bit
// grey, LZW with the horizontal predictor, and libtiff reads the photograph's pixels.
TEST_F(CliScanGrey, KeepGreyStoresTheTiffPageAsEightBitGrey) {
    struct Row {
        const char* arguments;
        TiffPage page;
        bool predictor;
    };
    // The expected 200 dpi is the default, as no resolution is given. The last row turns the
    // options round and uses memory transfer, neither of which may change the file.
    const Row rows[] = {{"--mode grey", {300, 150, 1, 200, "CCITT Group 4"}, false},
                        {"--mode grey --keep-grey", {300, 150, 8, 200, "LZW"}, true},
                        {"--keep-grey --mode grey --transfer memory", {300, 150, 8, 200, "LZW"}, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.arguments);
        const auto result = Scan(script(), "g.tif", r.arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(TiffInfo(Out("g.tif")), std::vector<TiffPage>{r.page});
        const std::string listing = pagimo::testing::RunTool("tiffinfo " + ShellQuote(Out("g.tif"))).output;
        // Works both ways: the line must be there for a kept page and must be absent for a
        // thresholded one.
        EXPECT_EQ(listing.find("Predictor: horizontal differencing 2") != std::string::npos, r.predictor)
            << listing;
        EXPECT_EQ(listing.find("Photometric Interpretation: min-is-black") != std::string::npos, r.predictor)
            << listing;
        const auto pages = testing::LibtiffGreyPages(Out("g.tif"));
        ASSERT_EQ(pages.size(), 1u);
        // Both codings are lossless, so the pixels must agree exactly: with the photograph itself,
        // or with its thresholded form spread back to grey values.
        const testing::Samples expected = r.predictor ? m_photo
                                                      : testing::BilevelAsGrey(testing::Thresholded(m_photo));
        EXPECT_TRUE(pages[0] == expected) << "libtiff's pixels differ";
    }
}

// In a PDF the kept page is an 8-bit DeviceGray image that poppler renders with the
// photograph's pixels; without the option it is a bilevel fax image.
TEST_F(CliScanGrey, KeepGreyStoresThePdfPageAsDeviceGray) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "thresholded");
        const auto result = Scan(script(), "g.pdf", keep ? "--mode grey --keep-grey" : "--mode grey");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(pagimo::testing::QpdfProblems(Out("g.pdf")), "");
        const std::string images =
            pagimo::testing::RunTool("pdfimages -list " + ShellQuote(Out("g.pdf"))).output;
        // The columns are width, height, colour, components, bits and encoding. The spacing is
        // matched too, so it has to be the tool's own.
        EXPECT_NE(images.find(keep ? "image     300   150  gray    1   8  image"
                                   : "image     300   150  gray    1   1  ccitt"),
                  std::string::npos)
            << images;
        // The thresholded page no longer has the photograph's pixels, so rendering it would have
        // nothing to be compared with.
        if (!keep) continue;
        // One rendered pixel an image pixel, whatever the page box. Poppler's Cairo
        // renderer gives the photograph exactly; its Splash renderer (pdftoppm) samples
        // images half a pixel off, so its pixels are within a level or two on average.
        const std::string size = " -scale-to-x 300 -scale-to-y 150 " + ShellQuote(Out("g.pdf")) + " ";
        ASSERT_EQ(pagimo::testing::RunTool("pdftocairo -gray -png" + size + ShellQuote(Out("cairo"))).status,
                  0);
        // ReadPnm needs a PNM file, so the rendered PNG is converted. The tool adds the page
        // number to the name it was given, hence cairo-1.
        ASSERT_EQ(pagimo::testing::RunTool("convert " + ShellQuote(Out("cairo-1.png")) + " " +
                                           ShellQuote(Out("cairo.pgm")))
                      .status,
                  0);
        EXPECT_TRUE(testing::ReadPnm(Out("cairo.pgm")) == m_photo) << "the rendered pixels differ";
        ASSERT_EQ(pagimo::testing::RunTool("pdftoppm -gray" + size + ShellQuote(Out("splash"))).status, 0);
        const testing::Samples splash = testing::ReadPnm(Out("splash-1.pgm"));
        // Guards the loop, which indexes both lists with one counter.
        ASSERT_EQ(splash.values.size(), m_photo.values.size());
        double total = 0;
        for (std::size_t i = 0; i < splash.values.size(); ++i)
            total += std::abs(splash.values[i] - m_photo.values[i]);
        // The mean difference a pixel: over 300 x 150 = 45000 pixels the total may reach 112500.
        EXPECT_LE(total / static_cast<double>(splash.values.size()), 2.5);
    }
}

// Status 1 is a scan that gave nothing, status 2 a command line that was not accepted. Either way
// no output file may appear.
TEST_F(CliScan, FailuresWriteNoFileAndSayWhy) {
    struct Row {
        const char* script;
        const char* arguments;
        int status;
        const char* message;
    };
    // The rows for --area show the two checks on it: three numbers are too few, and 10,0,5,5 has
    // its right edge at 5, left of its left edge at 10.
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
    // The output's ending selects the format, and one that is not supported counts as a wrong
    // command line.
    EXPECT_EQ(Scan(kTwoPages, "x.bmp").status, 2);
}

// No scanner is a failure to scan but an empty list; a manager that cannot be loaded is a
// broken installation, said as such, whatever was asked.
TEST_F(CliScan, NoScannerAndNoManagerAreToldApart) {
    // An empty script still has a working manager, just one without sources.
    auto result = Scan("", "n.tif");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("No scanner was found."), std::string::npos) << result.err;
    result = Scan("", "", "--list");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // Lies in the folder of the last Scan() and holds no library, so loading the manager must
    // fail.
    const std::string empty = folder->Dir() + "/no-manager";
    std::filesystem::create_directory(empty);
    for (const char* arguments : {"--list", "n.tif"}) {
        // Runs the program directly, because Scan() has no way to point it at another manager
        // folder. Even --list, which succeeds without a scanner, must fail here.
        result = app::RunCli(PAGIMO_CLI_PATH, std::string("scan ") + arguments, folder->Dir() + "/err.txt",
                             "PAGIMO_TWAIN_DIR=" + ShellQuote(empty));
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.err.find("The scanner source manager could not be loaded"), std::string::npos)
            << arguments << ": " << result.err;
    }
}

}  // namespace
}  // namespace pagimo::scan
