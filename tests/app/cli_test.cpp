// pagimo-cli run as a process, its inputs made by ImageMagick and its outputs read by
// libtiff's tools, qpdf and poppler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <sstream>

#include "app/core/document_io.h"
#include "app/core/page_feed.h"
#include "app/core/page_list.h"
#include "ocr/skew.h"
#include "tests/app/cli_run.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

// One temporary folder and one set of input files serve the whole suite. doc.tif, p1.tif and
// photo.png are built once and then only read, so a test that wants to damage or change an input
// must work on a file of its own, as damaged.tif is made from p1.tif. Outputs stay in the folder
// after a test ends, so a new test needs file names that no other test counts on being absent.
class CliTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. s_dir has to be set before
    // the first use of Path, which would otherwise give a name relative to the working directory.
    static void SetUpTestSuite() {
        s_temp.emplace("pagimo_cli");
        s_dir = s_temp->path();
        // Page 1: bilevel text-like strokes, Group 4, 300 dpi. Page 2: a colour gradient,
        // LZW, 150 dpi. Page 3: a neutral grey RGB page, LZW.
        const std::string page1 = Path("p1.tif");
        const std::string page2 = Path("p2.tif");
        const std::string page3 = Path("p3.tif");
        MustRun("/usr/bin/convert -size 200x120 xc:white -fill black -draw 'rectangle 10,10 60,40' "
                "-draw 'rectangle 100,50 190,55' -monochrome -density 300 -units PixelsPerInch "
                "-compress Group4 " +
                ShellQuote(page1));
        MustRun("/usr/bin/convert -size 96x64 gradient:red-blue -type TrueColor -density 150 "
                "-units PixelsPerInch -compress LZW " +
                ShellQuote(page2));
        MustRun("/usr/bin/convert -size 90x60 gradient:white-black -type TrueColor -density 200 "
                "-units PixelsPerInch -compress LZW " +
                ShellQuote(page3));
        // Without a -c option tiffcp keeps the coding of each page, so doc.tif mixes Group 4 with
        // LZW and bilevel with colour. The tests that expect a different result for each page
        // depend on that mixture and on this page order.
        MustRun("tiffcp " + ShellQuote(page1) + " " + ShellQuote(page2) + " " + ShellQuote(page3) + " " +
                ShellQuote(Path("doc.tif")));
        MustRun("/usr/bin/convert -size 80x40 gradient:yellow-green " + ShellQuote(Path("photo.png")));
    }
    // Ends the TempFolder's life with the suite instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { s_temp.reset(); }

    // The path comes back unquoted. It can go straight to filesystem calls and into expected
    // messages, but needs ShellQuote before it becomes part of a command line.
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    // ASSERT_EQ needs a function that returns void, and it leaves this function only: the caller
    // records the failure and goes on to its next statement.
    static void MustRun(const std::string& commandLine) {
        const auto r = RunTool(commandLine);
        ASSERT_EQ(r.status, 0) << commandLine << "\n" << r.output;
    }

    // The arguments are one string in shell syntax, so callers quote the paths and append options
    // as they are. Each run is given the same stderr.txt, so two runs must not overlap.
    static CliResult Cli(const std::string& arguments) {
        return RunCli(PAGIMO_CLI_PATH, arguments, Path("stderr.txt"));
    }

    // The value of one field of every directory as tiffinfo prints it.
    static std::vector<std::string> TiffField(const std::string& path, const std::string& field) {
        const auto r = RunTool("tiffinfo " + ShellQuote(path));
        std::vector<std::string> values;
        // The value is the rest of the line after the field's name, so a line on which tiffinfo
        // prints two fields gives both: "Image Width" yields "1275 Image Length: 1650". The name
        // goes into the pattern unescaped and must hold no characters special to a regular
        // expression.
        const std::regex re("  " + field + ": ([^\n]*)");
        // The iterator refers to both r.output and re, which is why both are named locals that
        // outlive the loop. A directory without the field adds nothing, so the result can be
        // shorter than the page count, or empty.
        for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), re); it != std::sregex_iterator();
             ++it) {
            values.push_back((*it)[1]);
        }
        return values;
    }

    // Empty until SetUpTestSuite fills it, so no folder is made while the program's statics are
    // being initialised.
    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static fs::path s_dir;
};

fs::path CliTest::s_dir;

TEST_F(CliTest, InfoPrintsOneLinePerPage) {
    const CliResult r = Cli("info " + ShellQuote(Path("doc.tif")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The columns are page number, width, height, pixel format, coding and the two resolutions.
    // Page 3 looks grey but is stored as RGB, and info reports it as stored: finding out that a
    // page is neutral grey happens in convert, not here.
    EXPECT_EQ(r.out, "1 200 120 ie1g g4 300 300\n"
                     "2 96 64 ie24RGB lzw 150 150\n"
                     "3 90 60 ie24RGB lzw 200 200\n");
}

TEST_F(CliTest, InfoOfAnImageFile) {
    const CliResult r = Cli("info " + ShellQuote(Path("photo.png")));
    EXPECT_EQ(r.status, 0) << r.err;
    // photo.png is made without a density, so the pattern leaves the two resolutions open.
    // regex_match has to cover the whole output, so a second line would fail the test.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("1 80 40 ie24RGB none \\d+ \\d+\n"))) << r.out;
}

// info reads an image's headers only: a compressed file whose pixel data is cut off is
// described all the same (reading it whole fails).
TEST_F(CliTest, InfoReadsOnlyTheHeaders) {
    // Each make string ends in a format prefix such as "PNG24:". The quoted file name is appended
    // without a space, so the shell joins the two into the single word that ImageMagick expects.
    const struct {
        const char* name;
        const char* file;
        const char* make;
        const char* line;
    } cases[] = {
        {"PNG", "cut.png", "-size 300x200 plasma: -depth 8 -density 150 -units PixelsPerInch PNG24:",
         "1 300 200 ie24RGB none 150 150\n"},
        {"JPEG", "cut.jpg",
         "-size 300x200 plasma: -density 96 -units PixelsPerInch JPEG:", "1 300 200 ie24RGB none 96 96\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(c.file);
        MustRun(std::string("/usr/bin/convert ") + c.make + ShellQuote(file));
        // The last third of the file, coded pixels in both, goes.
        fs::resize_file(file, fs::file_size(file) * 2 / 3);
        const CliResult info = Cli("info " + ShellQuote(file));
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(info.out, c.line);
        // Converting the same file must fail. This proves that the cut really reached the pixel
        // data; otherwise info could succeed merely because the file was still complete enough to
        // read.
        EXPECT_EQ(Cli("convert " + ShellQuote(file) + " " + ShellQuote(Path("cut.tif"))).status, 1);
    }
}

TEST_F(CliTest, ConvertToPdfClassifiesAndSizesEveryPage) {
    const std::string out = Path("doc.pdf");
    const CliResult r = Cli("convert " + ShellQuote(Path("doc.tif")) + " " + ShellQuote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::QpdfProblems(out), "");
    EXPECT_EQ(testing::RenderProblems(out, s_dir.string()), "");
    const auto sizes = testing::PdfPageSizes(out);
    ASSERT_EQ(sizes.size(), 3u);
    // Each page at its own resolution, in whole points: 200 x 120 at 300 dpi, 96 wide at
    // 150 dpi, 60 high at 200 dpi.
    EXPECT_EQ(sizes[0].width, 48);
    // Points are pixels * 72 / dpi, rounded to the nearest whole number: 200 * 72 / 300 = 48, 120
    // * 72 / 300 = 28.8 gives 29, 96 * 72 / 150 = 46.08 gives 46 and 60 * 72 / 200 = 21.6 gives
    // 22.
    EXPECT_EQ(sizes[0].height, 29);
    EXPECT_EQ(sizes[1].width, 46);
    EXPECT_EQ(sizes[2].height, 22);
    // pdfimages prints one row per image: page, number, type, width, height, colour, components,
    // bits per component and encoding. The pattern below ties the three rows together by their
    // line ends, so an extra image between them fails it. Column padding is left open with " +".
    const auto list = RunTool("pdfimages -list " + ShellQuote(out)).output;
    // Bilevel and neutral grey pages as fax, the coloured page as JPEG.
    EXPECT_TRUE(std::regex_search(
        list, std::regex("1 +0 image +200 +120 +gray +1 +1 +ccitt[^\n]*\n *2 +1 image +96 +64 +rgb +3 +8 +jpeg"
                         "[^\n]*\n *3 +2 image +90 +60 +gray +1 +1 +ccitt")))
        << list;
}

TEST_F(CliTest, ConvertToTiffKeepsOrSetsTheCoding) {
    // With no option every page keeps its own coding, and --compression puts one coding on all
    // pages. --scanned decides page by page: the coloured page 2 stays LZW, while page 3, RGB but
    // neutral grey, becomes Group 4.
    const struct {
        const char* options;
        std::vector<std::string> compression;
    } cases[] = {
        {"", {"CCITT Group 4", "LZW", "LZW"}},
        {"--compression packbits", {"PackBits", "PackBits", "PackBits"}},
        {"--compression none", {"None", "None", "None"}},
        {"--scanned", {"CCITT Group 4", "LZW", "CCITT Group 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = Path("out.tif");
        const CliResult r =
            Cli("convert " + ShellQuote(Path("doc.tif")) + " " + ShellQuote(out) + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        // tiffinfo gives one value per directory, so comparing whole vectors checks the number of
        // pages and their order along with the coding.
        EXPECT_EQ(TiffField(out, "Compression Scheme"), c.compression);
        EXPECT_EQ(TiffField(out, "Image Width").size(), 3u);
    }
}

// --scanned thresholds a grey photograph (8-bit, written by ImageMagick) as Group 4;
// with --keep-grey it is 8-bit grey, LZW with the horizontal predictor, and ImageMagick
// (reading with libtiff) finds the input's grey levels in it.
TEST_F(CliTest, ConvertScannedKeepsGreyPagesGreyWhenAsked) {
    const std::string in = Path("grey-photo.tif");
    MustRun(
        "/usr/bin/convert -size 150x100 radial-gradient:gray90-gray15 -fill black -pointsize 24 "
        "-annotate +20+60 'Grey 42' -alpha off -colorspace Gray -depth 8 -density 200 -units PixelsPerInch -compress LZW " +
        ShellQuote(in));
    // The predictor is a list because tiffinfo prints no such line for the Group 4 page, and
    // TiffField then returns an empty vector.
    const struct {
        const char* options;
        const char* compression;
        const char* bits;
        std::vector<std::string> predictor;
    } cases[] = {
        {"--scanned", "CCITT Group 4", "1", {}},
        {"--scanned --keep-grey", "LZW", "8", {"horizontal differencing 2 (0x2)"}},
    };
    // Both cases write this one file, and the checks after the loop read what the last case left
    // there. The --keep-grey case must therefore stay last.
    const std::string out = Path("grey-out.tif");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const CliResult r = Cli("convert " + ShellQuote(in) + " " + ShellQuote(out) + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(TiffField(out, "Compression Scheme"), std::vector<std::string>{c.compression});
        EXPECT_EQ(TiffField(out, "Bits/Sample"), std::vector<std::string>{c.bits});
        EXPECT_EQ(TiffField(out, "Predictor"), c.predictor);
    }
    EXPECT_EQ(TiffField(out, "Photometric Interpretation"), std::vector<std::string>{"min-is-black"});
    // The gray: format is bare samples without a header, one byte per pixel at depth 8. Both files
    // are brought to it, so differences in TIFF tags or coding cannot affect the comparison.
    MustRun("/usr/bin/convert " + ShellQuote(in) + " -depth 8 " + ShellQuote("gray:" + Path("in.raw")));
    MustRun("/usr/bin/convert " + ShellQuote(out) + " -depth 8 " + ShellQuote("gray:" + Path("out.raw")));
    const std::string levels = RunTool("cat " + ShellQuote(Path("in.raw"))).output;
    // 150 x 100 pixels make 15000 bytes. Without this check, two commands that both printed
    // nothing would compare as equal.
    EXPECT_EQ(levels.size(), 150u * 100u);
    // A plain true or false comparison keeps a failure from printing 15000 raw bytes twice, as
    // EXPECT_EQ on the strings would.
    EXPECT_TRUE(levels == RunTool("cat " + ShellQuote(Path("out.raw"))).output) << "the grey levels differ";

    // An option used without the one it depends on is a mistake in the command line, so the status
    // is 2 and not the 1 of a file that cannot be read or written.
    const CliResult alone = Cli("convert " + ShellQuote(in) + " " + ShellQuote(out) + " --keep-grey");
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--keep-grey applies with --scanned"), std::string::npos) << alone.err;
    EXPECT_NE(Cli("--help").out.find("--keep-grey"), std::string::npos);
}

TEST_F(CliTest, ConvertToBmpWritesTheChosenPageAsOneBit) {
    const std::string out = Path("page.bmp");
    // Pages are counted from 1 on the command line, so this picks the 96 x 64 colour gradient,
    // which has to be reduced to one bit per pixel for the BMP.
    const CliResult r = Cli("convert " + ShellQuote(Path("doc.tif")) + " " + ShellQuote(out) + " --page 2");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), {});
    // The highest byte read below is 29, the second byte of the field at 28. This has to be an
    // ASSERT, since the lambda indexes the string without a check.
    ASSERT_GE(bmp.size(), 30u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Reads two bytes, low byte first. The casts matter where char is signed: a byte of 0x80 or
    // more would otherwise be extended with one bits and spoil the sum. Width and height are
    // four-byte fields in a BMP, but for 96 and 64 the low two bytes hold the whole value.
    const auto le = [&](std::size_t at) {
        return static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8;
    };
    EXPECT_EQ(le(18), 96);  // width of page 2
    EXPECT_EQ(le(22), 64);
    EXPECT_EQ(le(28), 1);  // bits per pixel
}

// A page of text drawn by ImageMagick and turned clockwise by 3 degrees on white paper,
// then made bilevel, written to path.
std::string TurnedTextPage(const std::string& path) {
    std::string text;
    // The doubled backslash leaves the two characters \n in the argument, which ImageMagick turns
    // into a line break. The text stands between single quotes in the command, so it must not
    // contain one itself.
    for (int line = 0; line < 24; ++line) text += "Paper runs through the feeder a little crooked\\n";
    const auto r = RunTool("/usr/bin/convert -size 1275x1650 xc:white -font DejaVu-Serif -pointsize 30 "
                           "-annotate +120+160 '" +
                           text +
                           "' -virtual-pixel white -distort SRT 3 "
                           "-threshold 50% -monochrome -density 150 -units PixelsPerInch -compress Group4 " +
                           ShellQuote(path));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the path is still returned, and the skew check on it reports further errors.
    EXPECT_EQ(r.status, 0) << r.output;
    return path;
}

double SkewOfFirstPage(const std::string& path) {
    PageList pages;
    LoadDocument(pages, path);
    EXPECT_GE(pages.ImageCount(), 1);
    // An empty page list has already been recorded as a failure above, but EXPECT does not stop
    // the function. The condition keeps Bitmap(0) from being called on a list without pages.
    const ocr::SkewEstimate skew = pages.ImageCount() > 0 ? ocr::findSkew(pages.Bitmap(0))
                                                          : ocr::SkewEstimate{};
    EXPECT_TRUE(skew.found);
    return skew.angle;
}

TEST_F(CliTest, ConvertWithDeskewTurnsEveryPageLevel) {
    const std::string turned = TurnedTextPage(Path("turned.tif"));
    // Establishes that the input is crooked before anything is converted; a level input would make
    // the later checks pass without any deskewing. A clockwise turn of 3 degrees is reported as
    // -3.
    ASSERT_NEAR(SkewOfFirstPage(turned), -3.0, 0.1);
    for (const char* out : {"level.tif", "level.pdf", "level.bmp"}) {
        SCOPED_TRACE(out);
        const CliResult r = Cli("convert " + ShellQuote(turned) + " " + ShellQuote(Path(out)) + " --deskew");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_NEAR(SkewOfFirstPage(Path("level.tif")), 0.0, 0.1);
    EXPECT_NEAR(SkewOfFirstPage(Path("level.bmp")), 0.0, 0.1);
    // Width and length share one line of tiffinfo's output, so this one string checks both:
    // turning the page must leave its size at 1275 x 1650.
    EXPECT_EQ(TiffField(Path("level.tif"), "Image Width"), std::vector<std::string>{"1275 Image Length: 1650"});
    EXPECT_EQ(TiffField(Path("level.tif"), "Compression Scheme"), std::vector<std::string>{"CCITT Group 4"});
    const std::string pdfImage = Path("level-page");
    // pdfimages extracts the stored image itself, not the page as drawn, so the check below shows
    // that the pixels were turned and not just the image's placement on the page. It names its
    // files prefix-000.png, prefix-001.png and so on.
    MustRun("pdfimages -png " + ShellQuote(Path("level.pdf")) + " " + ShellQuote(pdfImage));
    MustRun("/usr/bin/convert " + ShellQuote(pdfImage + "-000.png") + " -compress Group4 " +
            ShellQuote(Path("level-pdf.tif")));
    EXPECT_NEAR(SkewOfFirstPage(Path("level-pdf.tif")), 0.0, 0.1);
}

// Pages without lines of text (strokes drawn level, gradients) are written as they are.
TEST_F(CliTest, ConvertWithDeskewLeavesPagesWithoutSkewAlone) {
    const std::string doc = ShellQuote(Path("doc.tif"));
    // Both conversions are asserted before the files are compared, because two streams that fail
    // to open would count as equal.
    ASSERT_EQ(Cli("convert " + doc + " " + ShellQuote(Path("plain.tif"))).status, 0);
    ASSERT_EQ(Cli("convert " + doc + " " + ShellQuote(Path("deskewed.tif")) + " --deskew").status, 0);
    std::ifstream plain(Path("plain.tif"), std::ios::binary);
    std::ifstream deskewed(Path("deskewed.tif"), std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. With an end given for both ranges
    // std::equal also rejects files of different length. Byte equality further requires that the
    // output does not depend on its own name or on the time it was written.
    EXPECT_TRUE(
        std::equal(std::istreambuf_iterator<char>(plain), {}, std::istreambuf_iterator<char>(deskewed), {}));
}

TEST_F(CliTest, FailuresGiveOneLineNamingTheFile) {
    // A plain file, used below as though it were a folder: "notes.txt/out.tif" must fail because a
    // component of its path is not a directory.
    std::ofstream(Path("notes.txt")) << "x";
    const std::string doc = ShellQuote(Path("doc.tif"));
    // A colour page wider than a JPEG stream may be.
    std::ofstream(Path("wide.ppm"), std::ios::binary) << "P6 70000 1 255\n" << std::string(210000, '\x40');
    // Status 1 means that the command was understood but a file or page let it down; status 2
    // means that the command line itself is wrong. The page numbers show the difference: --page 4
    // fails only because this document has three pages, while --page 0 is wrong for any document.
    const struct {
        std::string arguments;
        int status;
        std::string message;  // part of the one stderr line
    } cases[] = {
        {"info " + ShellQuote(Path("missing.tif")), 1, "Cannot open file \"" + Path("missing.tif") + "\". "},
        {"convert " + doc + " " + ShellQuote(Path("no-folder/out.pdf")), 1,
         "Cannot create file \"" + Path("no-folder/out.pdf") + "\". "},
        {"convert " + doc + " " + ShellQuote(Path("notes.txt/out.tif")), 1,
         "Cannot create file \"" + Path("notes.txt/out.tif") + "\". "},
        {"convert " + doc + " " + ShellQuote(Path("p.bmp")) + " --page 4", 1, "no page 4"},
        {"convert " + ShellQuote(Path("wide.ppm")) + " " + ShellQuote(Path("wide.tif")) + " --compression jpeg",
         1, "Cannot create file \"" + Path("wide.tif") + "\". Page 1 cannot be stored with its coding."},
        {"convert " + doc + " " + ShellQuote(Path("out.gif")), 2, "must end in"},
        {"convert " + doc + " " + ShellQuote(Path("o.tif")) + " --compression zip", 2,
         "unknown compression \"zip\""},
        {"convert " + doc + " " + ShellQuote(Path("o.pdf")) + " --compression mh", 2,
         "PDF pages cannot use mh"},
        {"convert " + doc + " " + ShellQuote(Path("o.bmp")) + " --page 0", 2, "--page"},
        {"convert " + doc + " " + ShellQuote(Path("o.tif")) + " --fast", 2, "unknown option --fast"},
        {"convert " + doc, 2, "an input and an output"},
        {"print", 2, "unknown command \"print\""},
        {"", 2, "no command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliResult r = Cli(c.arguments);
        EXPECT_EQ(r.status, c.status);
        // Exactly one newline: a failure that printed nothing, or a second line such as a usage
        // text, would both be caught here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // rfind with position 0 can only match at the very start, so this asks whether the line
        // begins with the program's name.
        EXPECT_EQ(r.err.rfind("pagimo-cli", 0), 0u) << r.err;
    }
    // A refused or failed conversion must not create the missing folder on its way, nor leave an
    // output file behind.
    EXPECT_FALSE(fs::exists(Path("no-folder")));
    EXPECT_FALSE(fs::exists(Path("out.gif")));
}

TEST_F(CliTest, ConvertToPdfCodesADamagedFaxStripAgainIntoASoundFile) {
    // One strip of Group 4, its data right after the header; bytes inside it are zeroed.
    const std::string tif = Path("damaged.tif");
    // 1000 rows per strip is more than the page's 120, so there is a single strip, starting at
    // byte 8 after the TIFF header. dd overwrites bytes 16 to 27, which is 8 to 19 within the
    // strip, and conv=notrunc keeps the rest of the file after them.
    MustRun("tiffcp -c g4 -r 1000 " + ShellQuote(Path("p1.tif")) + " " + ShellQuote(tif) +
            " && head -c 12 /dev/zero | dd of=" + ShellQuote(tif) + " bs=1 seek=16 conv=notrunc status=none");
    const std::string out = Path("damaged.pdf");
    const CliResult r = Cli("convert " + ShellQuote(tif) + " " + ShellQuote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::QpdfProblems(out), "");
    const auto list = RunTool("pdfimages -list " + ShellQuote(out)).output;
    EXPECT_TRUE(std::regex_search(list, std::regex("1 +0 image +200 +120 +gray +1 +1 +ccitt"))) << list;
}

// The strip of a one-strip fax page: where it is in the file, and where its byte count is.
struct StripPlace {
    // Offset and length stay 0 if the directory lacks their tags; the test asserts a length above
    // 100 before it uses them.
    std::size_t offset = 0;
    std::size_t length = 0;
    // Kept so that a test can change the declared length in place without moving any data.
    std::size_t countEntry = 0;  // file offset of the StripByteCounts value
};

// Reads the first directory of a little-endian classic TIFF as tiffcp writes it.
StripPlace FindStrip(const std::vector<std::uint8_t>& file) {
    // Both readers take the low byte first and do no bounds check, so they suit only files that
    // tiffcp has just written. Working in std::size_t lets the shifted parts combine without sign
    // trouble: bytes 10 27 00 00 give 0x2710, or 10000.
    const auto u16 = [&](std::size_t at) { return std::size_t{file[at]} | std::size_t{file[at + 1]} << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    StripPlace place;
    const std::size_t ifd = u32(4);
    for (std::size_t i = 0, n = u16(ifd); i < n; ++i) {
        // A directory is a two-byte count followed by entries of 12 bytes: the tag at 0, the type
        // at 2, the number of values at 4 and the value at 8. The entry with index 2 thus starts
        // at ifd + 26.
        const std::size_t entry = ifd + 2 + 12 * i;
        // Type 3 is a 16-bit value that fills only the first two bytes of the four-byte field;
        // other types are read as 32 bits. The value sits in the entry itself only because there
        // is one strip. With several strips the field would hold the offset of an array.
        const std::size_t value = u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
        if (u16(entry) == 273) place.offset = value;
        if (u16(entry) == 279) {
            place.length = value;
            place.countEntry = entry + 8;
        }
    }
    return place;
}

// A fax page whose strip is damaged is never passed into the PDF as it stands: the PDF
// shows the page as the reader repairs it, coded again, or the file is refused with the
// reader's reason. Either way qpdf and pdftoppm find nothing wrong.
TEST_F(CliTest, ConvertToPdfNeverPassesADamagedFaxStripOn) {
    const std::string source = Path("fax-source.tif");
    MustRun("/usr/bin/convert -size 640x300 xc:white -fill black -pointsize 36 "
            "-annotate +20+80 'Damaged fax page' -annotate +20+200 'The quick brown fox' "
            "-threshold 50% -type bilevel -depth 1 -compress None " +
            ShellQuote(source));
    using Change = std::function<void(std::vector<std::uint8_t>&, const StripPlace&)>;
    std::vector<std::pair<std::string, Change>> damages = {
        {"as written", [](auto&, const auto&) {}},
        {"garbage",
         [](auto& file, const auto& strip) {
             // The fixed seed makes the garbage the same in every run, since the standard
             // prescribes the output of mt19937. A failing case can therefore be repeated.
             std::mt19937 random(7);
             for (std::size_t i = 0; i < strip.length; ++i)
                 file[strip.offset + i] = static_cast<std::uint8_t>(random());
         }},
        {"truncated",
         [](auto& file, const auto& strip) {
             // Only the declared length shrinks; the data stays where it is. The four bytes are
             // written low byte first, so a third of 500 becomes F4 01 00 00. This also fits a
             // 16-bit count, as the upper two bytes are then unused and receive zeros.
             const std::size_t third = strip.length / 3;
             for (std::size_t b = 0; b < 4; ++b)
                 file[strip.countEntry + b] = static_cast<std::uint8_t>(third >> (8 * b));
         }},
        {"zeroed",
         [](auto& file, const auto& strip) {
             // The 16 bytes from the middle stay inside the strip because its length is asserted
             // to be over 100.
             std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(strip.offset + strip.length / 2), 16, 0);
         }},
    };
    for (int flip = 0; flip < 20; ++flip) {
        // flip is captured by value, as the function is kept in the vector and called after this
        // loop has ended. It also serves as the seed, so each case damages its own repeatable bit.
        damages.emplace_back("bit flip " + std::to_string(flip), [flip](auto& file, const auto& strip) {
            std::mt19937 random(static_cast<unsigned>(flip));
            // Bits are numbered from the high end of each byte: bit 19 is in byte 2, and 0x80 >> 3
            // gives the mask 0x10.
            const std::size_t bit = random() % (strip.length * 8);
            file[strip.offset + bit / 8] ^= static_cast<std::uint8_t>(0x80u >> (bit % 8));
        });
    }
    int refused = 0, coded = 0;
    for (const char* coding : {"g4", "g3", "g3:2d"}) {
        const std::string written = Path("fax-written.tif");
        MustRun(std::string("tiffcp -c ") + coding + " -r 100000 " + ShellQuote(source) + " " +
                ShellQuote(written));
        const std::vector<std::uint8_t> original = formats::test::ReadBytes(written);
        const StripPlace strip = FindStrip(original);
        // The damages rely on this: a strip of length 0 would make the bit flip divide by zero,
        // and a very short one would let the zeroed run pass its end.
        ASSERT_GT(strip.length, 100u) << coding;
        for (const auto& [name, damage] : damages) {
            SCOPED_TRACE(std::string(coding) + ", " + name);
            // Each damage gets a fresh copy, so the damages do not add up.
            std::vector<std::uint8_t> bytes = original;
            damage(bytes, strip);
            const std::string tif = Path("fax-damaged.tif");
            const std::string pdf = Path("fax-damaged.pdf");
            formats::test::WriteBytes(tif, bytes);
            // All cases share this name. Without the removal, the PDF of an earlier case would
            // make a refused one look as if it had written a file, or be checked in place of the
            // new one.
            fs::remove(pdf);
            const CliResult r = Cli("convert " + ShellQuote(tif) + " " + ShellQuote(pdf));
            if (r.status != 0) {
                ++refused;
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find("Cannot open file \"" + tif + "\""), std::string::npos) << r.err;
                EXPECT_FALSE(fs::exists(pdf));
                continue;
            }
            ++coded;
            EXPECT_EQ(testing::QpdfProblems(pdf), "");
            EXPECT_EQ(testing::RenderProblems(pdf, s_dir.string()), "");
            // The PDF holds the page as the reader gives it.
            formats::TIEBitmap page;
            formats::TIOParamsVals params;
            // The program's own reader decodes the same damaged file here, and its result is the
            // reference. A difference of 0 means that the PDF shows exactly the repaired page,
            // whatever the damage did to it.
            LoadTiffPage(tif, page, params);
            const auto images = testing::PdfImages(pdf, s_dir.string());
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(testing::MaxSampleDifference(images[0], page), 0);
        }
    }
    // A program that refused every file would satisfy each case by itself; at least one has to be
    // converted.
    EXPECT_GT(coded, 0);
    // 4 named damages and 20 bit flips over 3 codings make 72 cases, so this fails if a good part
    // of them was never run.
    EXPECT_GT(refused + coded, 60);
}

TEST_F(CliTest, ConvertToPdfRefusesATinyStripDeclaringAHugePage) {
    // 12 bytes of Group 4 for a 65535 x 65535 page.
    formats::test::FileBuilder b;
    // data returns where it placed the bytes, and the directory entries point to that offset.
    // Decoded at one bit per pixel, the declared page would take 65535 rows of 8192 bytes, about
    // 537 million bytes, out of 12 bytes of input.
    const std::uint32_t at = b.data(std::vector<std::uint8_t>(12, 0x5A));
    b.directory(formats::test::PageEntries(65535, 65535, 1, at, 12, 4));
    const std::string tif = Path("tiny-strip.tif");
    const std::string pdf = Path("tiny-strip.pdf");
    formats::test::WriteBytes(tif, b.bytes());
    const CliResult r = Cli("convert " + ShellQuote(tif) + " " + ShellQuote(pdf));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot open file \"" + tif + "\""), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(pdf));
}

// A page with an alpha sample written by ImageMagick keeps it through convert: tiffcmp
// finds the same samples, and tiffinfo the same kind of alpha.
TEST_F(CliTest, ConvertToTiffKeepsAnAlphaChannel) {
    // The alpha value is the column divided by the width, running from 0 at the left edge to 39/40
    // at the right. Because it differs between columns, an alpha channel that is dropped or filled
    // with a constant shows up in the comparison.
    const std::string alpha = " -depth 8 -alpha set -channel A -fx 'i/w' +channel ";
    const struct {
        const char* name;
        std::string make;         // ImageMagick's arguments before the file
        const char* compression;  // for convert, or ""
    } cases[] = {
        {"colour, LZW", "-size 40x30 gradient:red-blue" + alpha + "-compress LZW", ""},
        {"colour, written uncompressed", "-size 40x30 gradient:red-blue" + alpha + "-compress LZW", "none"},
        {"colour, PackBits", "-size 40x30 gradient:red-blue" + alpha + "-compress RLE", ""},
        {"grey", "-size 40x30 gradient:white-black -colorspace Gray" + alpha + "-compress LZW", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Path("alpha.tif");
        const std::string out = Path("alpha-out.tif");
        MustRun("/usr/bin/convert " + c.make + " " + ShellQuote(in));
        // The first character tells whether the text is empty; for "" no option is added and the
        // page keeps its coding.
        const std::string coding = *c.compression ? std::string(" --compression ") + c.compression : "";
        const CliResult r = Cli("convert " + ShellQuote(in) + " " + ShellQuote(out) + coding);
        ASSERT_EQ(r.status, 0) << r.err;
        // tiffcmp exits 0 whatever it finds: each line but a tag's absence is a difference.
        const std::string differences = RunTool("tiffcmp " + ShellQuote(in) + " " + ShellQuote(out)).output;
        std::istringstream lines(differences);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find("tag appears only in"), std::string::npos) << line;
        }
        EXPECT_EQ(TiffField(out, "Extra Samples"), TiffField(in, "Extra Samples"));
        EXPECT_EQ(TiffField(out, "Samples/Pixel"), TiffField(in, "Samples/Pixel"));
    }
}

TEST_F(CliTest, FailedConvertKeepsTheOldTarget) {
    const std::string out = Path("kept.pdf");
    // The temporary stream is destroyed at the end of this statement, so "old" is in the file
    // before the program runs.
    std::ofstream(out) << "old";
    const CliResult r = Cli("convert " + ShellQuote(Path("missing.tif")) + " " + ShellQuote(out));
    EXPECT_EQ(r.status, 1);
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(CliTest, ConvertHoldsAFewPagesNotTheWholeDocument) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
    // 40 blank 12000 x 12000 fax pages: 18 MB each decoded, 720 MB for the document, a few
    // hundred bytes each in the file.
    formats::TIEBitmap blank;
    ASSERT_TRUE(blank.Allocate(12000, 12000, formats::TIEPixelFormat::ie1g));
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.TIFFCompression = 4;
    const std::string input = Path("blank40.tif");
    // The feed hands out the same bitmap for each of the 40 indices, so building the input takes
    // the memory of one decoded page and not of the whole document.
    SaveTiffPages({40, [&](int) { return PageRef{&blank, &params}; }, [](int) {}}, input);
    blank.Clear();
    for (const char* output : {"blank40-out.tif", "blank40-out.pdf"}) {
        SCOPED_TRACE(output);
        // GNU time's %M: the largest resident set in kilobytes, on standard error.
        const CliResult r = RunCli("/usr/bin/time",
                                   "-f %M " + ShellQuote(PAGIMO_CLI_PATH) + " convert " + ShellQuote(input) +
                                       " " + ShellQuote(Path(output)),
                                   Path("stderr.txt"));
        ASSERT_EQ(r.status, 0) << r.err;
        // The limit of 250 MB is less than 14 decoded pages of 18 MB and far below the 720 MB of
        // the document. stol reads the number at the start of the captured error output, so the
        // program must print nothing there before time does.
        EXPECT_LT(std::stol(r.err), 250 * 1024) << "kilobytes";
    }
    // All 40 pages have to arrive in both outputs; otherwise low memory use could simply mean that
    // pages were left out.
    EXPECT_EQ(TiffField(Path("blank40-out.tif"), "Image Width").size(), 40u);
    EXPECT_EQ(testing::PdfPageSizes(Path("blank40-out.pdf")).size(), 40u);
    EXPECT_EQ(testing::QpdfProblems(Path("blank40-out.pdf")), "");
}

TEST_F(CliTest, HelpDescribesEveryCommand) {
    const CliResult r = Cli("--help");
    EXPECT_EQ(r.status, 0);
    // Only the presence of these words is checked, so the help text can be reworded or rearranged
    // as long as they stay in it.
    for (const char* word : {"info FILE", "convert IN OUT", "--compression", "--scanned", "--page", "g3-2d",
                             "deflate", ".bmp", "Exit status"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace pagimo::app
