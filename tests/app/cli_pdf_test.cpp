// pagimo-cli on PDF files as a process: info from the pages' objects, convert keeping a
// page's image data, clear failures, and batches of documents spread over processes with
// GNU parallel (with a stand-in engine, so that the batch takes seconds).
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "formats/pixel_convert.h"
#include "tests/app/cli_run.h"
#include "tests/formats/mini_pdf.h"
#include "tests/support/fake_engine.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

// The first strip of page `page` of a TIFF file as stored, through libtiff.
std::vector<std::uint8_t> RawStrip(const std::string& path, int page, int* compression = nullptr) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return {};
    if (!TIFFSetDirectory(tiff, static_cast<tdir_t>(page))) {
        TIFFClose(tiff);
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)));
    TIFFReadRawStrip(tiff, 0, bytes.data(), static_cast<tmsize_t>(bytes.size()));
    std::uint16_t value = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &value);
    if (compression != nullptr) *compression = value;
    TIFFClose(tiff);
    return bytes;
}

// In the sanitizer build the leak checker's own tracer now and then crashes at the exit
// of a child that has read a PDF ("Tracer caught signal 11"), failing the run though
// nothing leaked; the children here are checked for memory errors but not for leaks (the
// reader's own tests check it for leaks in process).
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kChildLeakCheck = " ASAN_OPTIONS=detect_leaks=0";
#else
constexpr const char* kChildLeakCheck = "";
#endif

class CliPdfTest : public ::testing::Test {
protected:
    // g4.pdf (img2pdf of a Group 4 page at 300 dpi), jpeg.pdf (img2pdf of a JPEG at 150
    // dpi), vector.pdf (Ghostscript's text) and mixed.pdf, the three after one another.
    static void SetUpTestSuite() {
        s_temp.emplace("pagimo_cli_pdf");
        s_dir = s_temp->path();
        fs::create_directories(s_dir / "temp");
        formats::oracle::writeNetpbm(testing::MakeBilevelPage(1700, 2200, 3), Path("bilevel.pgm"));
        formats::oracle::writeNetpbm(testing::MakeColourPage(1200, 900), Path("colour.ppm"));
        const std::string convert = formats::oracle::kConvert;
        ASSERT_TRUE(Run(convert + " " + Q("bilevel.pgm") +
                        " -threshold 50% -density 300 -units PixelsPerInch"
                        " -compress group4 " +
                        Q("g4.tif")));
        ASSERT_TRUE(Run(convert + " " + Q("colour.ppm") + " -quality 90 -density 150 -units PixelsPerInch " +
                        Q("photo.jpg")));
        ASSERT_TRUE(Run("img2pdf " + Q("g4.tif") + " -o " + Q("g4.pdf")));
        ASSERT_TRUE(Run("img2pdf " + Q("photo.jpg") + " -o " + Q("jpeg.pdf")));
        std::ofstream(Path("text.ps")) << "%!PS\n/Helvetica findfont 30 scalefont setfont 72 700 moveto "
                                          "(Vector text) show showpage\n";
        ASSERT_TRUE(Run("gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -sDEVICE=pdfwrite -sOutputFile=" +
                        Q("vector.pdf") + " " + Q("text.ps")));
        ASSERT_TRUE(Run("qpdf --empty --pages " + Q("g4.pdf") + " " + Q("jpeg.pdf") + " " + Q("vector.pdf") +
                        " -- " + Q("mixed.pdf")));
        ASSERT_TRUE(Run("mkdir -p " + Q("raw") + " && pdfimages -all " + Q("mixed.pdf") + " " + Q("raw/in")));
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    static std::string Path(const std::string& name) { return (s_dir / name).string(); }
    static std::string Q(const std::string& name) { return ShellQuote(Path(name)); }
    static bool Run(const std::string& command) { return RunTool(command).status == 0; }

    static CliResult Cli(const std::string& arguments, const std::string& cli = PAGIMO_CLI_PATH) {
        return RunCli(cli, arguments, Path("stderr.txt"), "TEMP=" + ShellQuote(Path("temp")) + kChildLeakCheck);
    }

    // pagimo-cli with its PDF module beside a stand-in engine that finds one word on every
    // page; made once.
    static fs::path StandInProgram() {
        const fs::path program = s_dir / "program";
        if (fs::exists(program / "ocr/tesseract")) return program;
        fs::create_directories(program / "ocr/tessdata");
        fs::copy_file(PAGIMO_CLI_PATH, program / "pagimo-cli", fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(PAGIMO_CLI_PATH).parent_path() / "pagimo-pdf.so", program / "pagimo-pdf.so",
                      fs::copy_options::overwrite_existing);
        pagimo::test::WriteFakeEngine(
            program / "ocr/tesseract",
            "printf 'batch\\n' > output.txt\n"
            "printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\tword_num\\tleft\\ttop\\twidth\\theight\\t"
            "conf\\ttext\\n4\\t1\\t1\\t1\\t1\\t0\\t100\\t100\\t400\\t80\\t-1\\t\\n5\\t1\\t1\\t1\\t1\\t1\\t100\\t100\\t400\\t80\\t"
            "96\\tbatch\\n' > output.tsv");
        return program;
    }

    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
};

TEST_F(CliPdfTest, InfoDescribesEachPageFromItsObjects) {
    const CliResult r = Cli("info " + Q("mixed.pdf"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 1700 2200 ie1g g4 300 300 408x528 no-text\n"
                     "2 1200 900 ie24RGB jpeg 150 150 576x432 no-text\n"
                     "3 2479 3508 ie24RGB rendered 300 300 595x842 text\n");
}

// A Group 4 page goes to TIFF and to PDF with its fax data as it was; a JPEG page with its
// stream; the PDF's pages keep their size; the rendered page is stored as any page is.
TEST_F(CliPdfTest, ConvertKeepsEachOneImagePagesData) {
    const std::vector<std::uint8_t> fax = formats::oracle::readBytes(Path("raw/in-000.ccitt"));
    const std::vector<std::uint8_t> jpeg = formats::oracle::readBytes(Path("photo.jpg"));
    ASSERT_FALSE(fax.empty());
    ASSERT_EQ(formats::oracle::readBytes(Path("raw/in-001.jpg")), jpeg);

    CliResult r = Cli("convert " + Q("mixed.pdf") + " " + Q("mixed.tif"));
    ASSERT_EQ(r.status, 0) << r.err;
    int compression = 0;
    EXPECT_EQ(RawStrip(Path("mixed.tif"), 0, &compression), fax);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(RawStrip(Path("mixed.tif"), 1, &compression), jpeg);
    EXPECT_EQ(compression, COMPRESSION_JPEG);
    // libtiff decodes the JPEG page as the JPEG itself decodes.
    const std::string convert = formats::oracle::kConvert;
    ASSERT_TRUE(Run(convert + " " + ShellQuote(Path("mixed.tif") + "[1]") + " " + Q("page2.ppm")));
    ASSERT_TRUE(Run(convert + " " + Q("photo.jpg") + " " + Q("photo.ppm")));
    const auto tiffPixels = formats::oracle::readNetpbm(Path("page2.ppm"));
    const auto jpegPixels = formats::oracle::readNetpbm(Path("photo.ppm"));
    ASSERT_TRUE(tiffPixels && jpegPixels);
    EXPECT_EQ(tiffPixels->samples.size(), jpegPixels->samples.size());
    int worst = 0;
    for (std::size_t i = 0; i < jpegPixels->samples.size() && i < tiffPixels->samples.size(); ++i)
        worst = std::max(worst, std::abs(tiffPixels->samples[i] - jpegPixels->samples[i]));
    EXPECT_LE(worst, 2);
    EXPECT_EQ(RunTool("tiffinfo -D " + Q("mixed.tif") + " >/dev/null").status, 0);

    r = Cli("convert " + Q("mixed.pdf") + " " + Q("again.pdf"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::QpdfProblems(Path("again.pdf")), "");
    ASSERT_TRUE(Run("mkdir -p " + Q("again") + " && pdfimages -all " + Q("again.pdf") + " " + Q("again/out")));
    EXPECT_EQ(formats::oracle::readBytes(Path("again/out-000.ccitt")), fax);
    EXPECT_EQ(formats::oracle::readBytes(Path("again/out-001.jpg")), jpeg);
    const auto sizes = testing::PdfPageSizes(Path("again.pdf"));
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].width, 408);
    EXPECT_EQ(sizes[1].height, 432);
    EXPECT_EQ(sizes[2].width, 595);
}

TEST_F(CliPdfTest, FilesThatCannotBeReadAreNamedWithTheReason) {
    ASSERT_TRUE(Run("qpdf --encrypt user owner 256 -- " + Q("g4.pdf") + " " + Q("locked.pdf")));
    ASSERT_TRUE(Run("qpdf --encrypt '' owner 256 -- " + Q("g4.pdf") + " " + Q("open.pdf")));
    formats::oracle::writeBytes(Path("huge.pdf"),
                                testing::MiniPdf::OnePage("[0 0 200000 200000]", "0 0 9 9 re f"));
    const struct {
        const char* file;
        const char* command;
        int status;
        const char* says;
    } cases[] = {
        {"open.pdf", "info", 0, ""},
        {"locked.pdf", "info", 1, "encrypted with a password"},
        {"locked.pdf", "convert %IN% out.tif", 1, "encrypted with a password"},
        {"huge.pdf", "convert %IN% out.tif", 1, "Page 1: The page is too large"},
        {"missing.pdf", "info", 1, "Cannot open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.file);
        std::string command = c.command;
        if (command.find("%IN%") == std::string::npos) command += " %IN%";
        command.replace(command.find("%IN%"), 4, Q(c.file));
        const CliResult r = Cli(command);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Every way to a PDF sizes a page by its resolution: a Group 4 page passed through, a
// colour page coded as JPEG, a PDF's page, and a searchable PDF's page. Pages of 6 x 4
// inches measure 432 x 288 points and pdftoppm at the resolution renders them at their
// pixel size; a page without a resolution gets a third of its pixels.
TEST_F(CliPdfTest, EveryPdfPathSizesThePageByItsResolution) {
    const std::string cli = (StandInProgram() / "pagimo-cli").string();
    const std::string convert = formats::oracle::kConvert;
    for (const int dpi : {100, 200, 300, 600, 0}) {
        SCOPED_TRACE(dpi);
        const int w = dpi > 0 ? 6 * dpi : 600;
        const int h = dpi > 0 ? 4 * dpi : 900;
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::string density = dpi > 0 ? " -density " + std::to_string(dpi) + " -units PixelsPerInch" : "";
        ASSERT_TRUE(Run(convert + " -size " + size + " xc:white -fill black -draw 'rectangle 20,20 90,60'" +
                        density + " -monochrome -compress group4 " + Q("box_g4.tif")));
        ASSERT_TRUE(Run(convert + " -size " + size + " gradient:red-blue -type TrueColor" + density +
                        " -compress lzw " + Q("box_colour.tif")));
        const std::vector<std::string> steps = {
            "convert " + Q("box_g4.tif") + " " + Q("box_a.pdf"),
            "convert " + Q("box_colour.tif") + " " + Q("box_b.pdf"),
            "convert " + Q("box_a.pdf") + " " + Q("box_c.pdf"),
            "ocr " + Q("box_g4.tif") + " --pdf " + Q("box_d.pdf"),
        };
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i]);
            const CliResult r = Cli(steps[i], cli);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string out = Path(std::string("box_") + static_cast<char>('a' + i) + ".pdf");
            EXPECT_EQ(testing::QpdfProblems(out), "");
            const auto sizes = testing::PdfPageSizes(out);
            ASSERT_EQ(sizes.size(), 1u);
            EXPECT_EQ(sizes[0].width, dpi > 0 ? 432 : 200);
            EXPECT_EQ(sizes[0].height, dpi > 0 ? 288 : 300);
            if (dpi == 0) continue;
            const auto pages = testing::RenderedPages(out, dpi, s_dir.string());
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0].substr(0, pages[0].find('\n', 3)),
                      "P5\n" + std::to_string(w) + " " + std::to_string(h));
        }
    }
}

// A folder of documents made searchable by GNU parallel, four processes at a time, each
// with its own work folders; run again, every output is up to date and nothing is done.
TEST_F(CliPdfTest, GnuParallelSpreadsABatchAndARunAgainResumes) {
    const fs::path program = StandInProgram();
    fs::create_directories(s_dir / "inbox");
    const std::vector<std::string> names = {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.tif"};
    for (const std::string& name : names)
        fs::copy_file(Path(name == "f.tif" ? "g4.tif"
                           : name < "c"    ? "g4.pdf"
                                           : "jpeg.pdf"),
                      s_dir / "inbox" / name, fs::copy_options::overwrite_existing);
    const std::string recipe = "cd " + Q("inbox") + " && TEMP=" + Q("temp") +
                               " parallel --halt now,fail=1 -j 4 " +
                               ShellQuote((program / "pagimo-cli").string()) +
                               " ocr {} --output-dir ../searchable --jobs 1 ::: *.pdf *.tif";
    const auto first = RunTool(recipe);
    ASSERT_EQ(first.status, 0) << first.output;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string out = (s_dir / "searchable" / fs::path(name).replace_extension(".pdf")).string();
        EXPECT_EQ(testing::QpdfProblems(out), "");
        EXPECT_EQ(test::foldWhitespace(RunTool("pdftotext " + ShellQuote(out) + " -").output), "batch");
        EXPECT_NE(first.output.find(name + ": 1 of 1 pages recognised"), std::string::npos) << first.output;
    }
    EXPECT_TRUE(fs::is_empty(s_dir / "temp/Tarnvik")) << "every run removed its work folders";
    const auto second = RunTool(recipe);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("recognised"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("a.pdf: ../searchable/a.pdf is up to date"), std::string::npos)
        << second.output;
}

// A failed input is reported and the batch goes on; --force does an up-to-date input again;
// two inputs of one name would overwrite each other and are refused before anything runs.
TEST_F(CliPdfTest, ABatchGoesOnPastAFailureAndForceDoesAllAgain) {
    const std::string cli = (StandInProgram() / "pagimo-cli").string();
    fs::create_directories(s_dir / "mixed");
    fs::copy_file(Path("g4.pdf"), s_dir / "mixed/good.pdf", fs::copy_options::overwrite_existing);
    std::ofstream(s_dir / "mixed/bad.pdf") << "not a PDF";
    const std::string inputs = ShellQuote((s_dir / "mixed/bad.pdf").string()) + " " +
                               ShellQuote((s_dir / "mixed/good.pdf").string());
    CliResult r = Cli("ocr " + inputs + " --output-dir " + Q("out"), cli);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.pdf"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(s_dir / "out/good.pdf"));
    EXPECT_FALSE(fs::exists(s_dir / "out/bad.pdf"));

    r = Cli("ocr " + ShellQuote((s_dir / "mixed/good.pdf").string()) + " --output-dir " + Q("out"), cli);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("is up to date"), std::string::npos) << r.out;
    r = Cli("ocr " + ShellQuote((s_dir / "mixed/good.pdf").string()) + " --output-dir " + Q("out") + " --force",
            cli);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 of 1 pages recognised"), std::string::npos) << r.out;

    fs::create_directories(s_dir / "other");
    fs::copy_file(Path("g4.pdf"), s_dir / "other/good.pdf", fs::copy_options::overwrite_existing);
    r = Cli("ocr " + ShellQuote((s_dir / "mixed/good.pdf").string()) + " " + Q("other/good.pdf") +
                " --output-dir " + Q("out2"),
            cli);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(s_dir / "out2"));
    for (const char* args : {"a.pdf b.pdf", "a.pdf --output-dir d --pdf x.pdf", "a.pdf --text-files"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Cli(std::string("ocr ") + args, cli).status, 2);
    }
}

}  // namespace
}  // namespace pagimo::app
